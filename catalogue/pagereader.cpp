#include "catalogue/pagereader.h"

#include "catalogue/catalogue.h"
#include "library/sqlitehandle.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

Q_LOGGING_CATEGORY(pagelog, "sunnyleaf.catalogue", QtWarningMsg)

pagereader::pagereader(QObject *parent)
    : QObject(parent)
    , connection(catalogue::ownconnection(QStringLiteral("pagereader")))
    , worker(this)
    , statement(catalogue::pagestatement)
{
    worker.setObjectName(QStringLiteral("pagereader"));
    worker.start();
}

pagereader::~pagereader()
{
    {
        QMutexLocker locker(&lock);
        stopping = true;
        wake.wakeAll();
    }
    worker.wait();
}

pagereader *pagereader::shared()
{
    // Dies with the application object; the pointer then reads null.
    static QPointer<pagereader> reader;
    if (!reader && QCoreApplication::instance())
        reader = new pagereader(QCoreApplication::instance());
    return reader;
}

void pagereader::setstatement(const QString &text)
{
    QMutexLocker locker(&lock);
    statement = text;
}

quint64 pagereader::request(const QObject *asker, int dir, int page, int size)
{
    QMutexLocker locker(&lock);
    const pending next{++lastid, asker, dir, page, size};
    bool replaced = false;
    for (pending &waiting : queue) {
        if (waiting.asker == asker) {
            waiting = next;
            replaced = true;
        }
    }
    if (!replaced)
        queue.append(next);
    if (running == asker)
        supersede = true;
    wake.wakeAll();
    return next.id;
}

void pagereader::forget(const QObject *asker)
{
    QMutexLocker locker(&lock);
    queue.removeIf([asker](const pending &waiting) { return waiting.asker == asker; });
    if (running == asker)
        supersede = true;
}

int pagereader::progress(void *self)
{
    // Non-zero ends the statement with SQLITE_INTERRUPT.
    auto *reader = static_cast<pagereader *>(self);
    return reader->stopping.load() || reader->supersede.load() ? 1 : 0;
}

void pagereader::run()
{
    for (;;) {
        pending asked{};
        QString sql;
        {
            QMutexLocker locker(&lock);
            while (!stopping && queue.isEmpty())
                wake.wait(&lock);
            if (stopping)
                return;
            asked = queue.takeFirst();
            sql = statement;
            running = asked.asker;
            supersede = false;
        }

        bool read = false;
        QList<ContentItem> items;
        catalogue::withcatalogue(connection, false, [&](QSqlQuery &query) {
            sqlite3 *handle = samelibraryhandle(QSqlDatabase::database(connection, false));
            if (handle)
                sqlite3_progress_handler(handle, 1000, &pagereader::progress, this);
            emit started(asked.id);
            read = query.prepare(sql);
            if (read) {
                query.addBindValue(QString::number(asked.dir));
                query.addBindValue((qint64(asked.page) - 1) * asked.size);
                query.addBindValue(qint64(asked.size));
                read = query.exec();
                // A page is at most `size` rows, whatever the statement.
                while (read && items.size() < asked.size && query.next())
                    items.append(catalogue::readitem(query));
            }
            // An error while stepping ends next() like the last row.
            read = read && !query.lastError().isValid();
            if (!read && !progress(this))
                qCWarning(pagelog) << "page" << asked.page << "of category" << asked.dir
                                   << "unread:" << query.lastError().text();
            query.finish();
            if (handle)
                sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        });

        bool superseded = false;
        {
            QMutexLocker locker(&lock);
            superseded = stopping || supersede;
            running = nullptr;
        }
        if (superseded) {
            ++stopped;
            continue;
        }
        if (!read)
            items.clear();
        emit page(asked.id, read, items);
    }
}
