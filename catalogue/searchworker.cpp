#include "catalogue/searchworker.h"

#include "catalogue/catalogue.h"
#include "library/sqlitehandle.h"

#include <QMutexLocker>

#include <algorithm>
#include <atomic>

namespace {

QString nextconnection()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("searchworker%1").arg(++counter);
}

} // namespace

searchhits searchhits::of(const QList<ContentItem> &items)
{
    searchhits hits;
    for (const ContentItem &item : items) {
        if (!hits.append(item))
            break;
    }
    return hits;
}

ContentItem searchhits::at(qsizetype i) const
{
    const row &r = rowat(i);
    const QByteArray &block = text.at(r.at >> textshift);
    qsizetype from = r.at & ((1u << textshift) - 1);
    ContentItem item;
    item.dir = r.dir;
    item.cat = r.cat;
    item.point = r.point;
    QString *fields[] = {&item.name, &item.time, &item.url, &item.pic};
    for (int f = 0; f < 4; ++f) {
        *fields[f] = QString::fromUtf8(block.constData() + from, r.sizes[f]);
        from += r.sizes[f];
    }
    return item;
}

bool searchhits::append(const ContentItem &item)
{
    constexpr qsizetype blockbytes = qsizetype(1) << textshift;
    constexpr qsizetype blockrows = qsizetype(1) << rowshift;
    const QByteArray fields[] = {item.name.toUtf8(), item.time.toUtf8(), item.url.toUtf8(), item.pic.toUtf8()};
    row r{item.dir, item.cat, item.point, 0, {}};
    qsizetype total = 0;
    for (int f = 0; f < 4; ++f) {
        r.sizes[f] = quint16(std::min<qsizetype>(fields[f].size(), 0xffff));
        total += r.sizes[f];
    }
    if (textsize + total > maxtext || count >= maxhits)
        return false;
    // A hit's strings (at most 256 KiB) never straddle two blocks.
    if (text.isEmpty() || text.constLast().size() + total > blockbytes) {
        text.append(QByteArray());
        text.last().reserve(blockbytes);
    }
    QByteArray &block = text.last();
    r.at = quint32((text.size() - 1) << textshift) | quint32(block.size());
    for (int f = 0; f < 4; ++f)
        block.append(fields[f].constData(), r.sizes[f]);
    textsize += total;
    if (rows.isEmpty() || rows.constLast().size() == blockrows) {
        rows.append(QList<row>());
        rows.last().reserve(blockrows);
    }
    rows.last().append(r);
    if (isplayable(r.cat))
        bykind[storedkind(r.cat)].append(quint32(count));
    ++count;
    return true;
}

void searchhits::append(const searchhits &other)
{
    if (isEmpty()) {
        *this = other;
        return;
    }
    for (qsizetype i = 0; i < other.size(); ++i) {
        if (!append(other.at(i)))
            return;
    }
}

void searchhits::clear()
{
    *this = searchhits();
}

qsizetype searchhits::bytes() const
{
    qsizetype total = 0;
    for (const QList<row> &block : rows)
        total += block.capacity() * qsizetype(sizeof(row));
    for (const QByteArray &block : text)
        total += block.capacity();
    return total;
}

searchworker::searchworker(mode kind, QObject *parent)
    : QObject(parent)
    , kind(kind)
    , connection(nextconnection())
    , worker(this)
    , statement(kind == suggestions ? catalogue::suggeststatement : catalogue::searchstatement)
{
    worker.start();
}

searchworker::~searchworker()
{
    {
        QMutexLocker locker(&lock);
        stopping = true;
        wake.wakeAll();
    }
    worker.wait();
}

void searchworker::setstatement(const QString &text)
{
    QMutexLocker locker(&lock);
    statement = text;
}

quint64 searchworker::request(const QString &text)
{
    QMutexLocker locker(&lock);
    pendingid = ++newest;
    pendingtext = text;
    wake.wakeAll();
    return pendingid;
}

void searchworker::cancel()
{
    QMutexLocker locker(&lock);
    ++newest;
    pendingid = 0;
}

quint64 searchworker::latest() const
{
    return newest.load();
}

int searchworker::progress(void *self)
{
    // Non-zero ends the statement with SQLITE_INTERRUPT. Unlike
    // sqlite3_interrupt from another thread, this cannot be lost when it
    // comes just before the statement starts.
    auto *worker = static_cast<searchworker *>(self);
    return worker->stopping.load() || worker->newest.load() != worker->runningid ? 1 : 0;
}

void searchworker::run()
{
    for (;;) {
        QString text;
        QString sql;
        quint64 id = 0;
        {
            QMutexLocker locker(&lock);
            while (!stopping && pendingid == 0)
                wake.wait(&lock);
            if (stopping)
                return;
            id = pendingid;
            text = pendingtext;
            sql = statement;
            pendingid = 0;
        }
        runningid = id;

        bool opened = false;
        QStringList found;
        searchhits rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(QStringLiteral("Data.db"));
            // Never creates a missing catalogue, never writes one.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            opened = db.open();
            if (opened) {
                sqlite3 *handle = samelibraryhandle(db);
                if (handle)
                    sqlite3_progress_handler(handle, 1000, &searchworker::progress, this);
                if (!progress(this)) {
                    emit started(id);
                    QSqlQuery query(db);
                    query.setForwardOnly(true);
                    // A statement that does not prepare, or is stopped, yields
                    // no rows.
                    if (query.prepare(sql)) {
                        query.addBindValue(QLatin1Char('%') + text + QLatin1Char('%'));
                        if (query.exec()) {
                            while (query.next()) {
                                if (kind == suggestions) {
                                    found.append(query.value(0).toString());
                                } else {
                                    // Past the bound the hits so far are shown.
                                    if (!rows.append(catalogue::readitem(query)))
                                        break;
                                }
                            }
                        }
                    }
                    if (progress(this))
                        ++stopped;
                    query.clear();
                }
                if (handle)
                    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);

        if (progress(this))
            continue;
        if (kind == suggestions)
            emit names(id, text, found);
        else
            emit items(id, text, opened, rows);
    }
}
