/*
 * Packs search hits into blocks and runs the search or suggestion statement on a pool worker. A
 * hit's four strings go back to back as UTF-8 into 1 MiB text blocks, and its numbers go into row
 * blocks of 32,768. at() rebuilds an item from a row's block-and-offset word and field sizes, and
 * playable hits are indexed by kind as they are appended. request() binds the text between %
 * wildcards and emits names() or items() when the read is delivered.
 */
#include "catalogue/searchworker.h"

#include "catalogue/catalogue.h"
#include "library/database.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>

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
    // The high bits of `at` pick the text block and the low 20 bits the byte offset: 0x00300010 is
    // block 3, offset 16.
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
        // Each field is cut to 65,535 bytes so that its length fits the 16-bit size.
        r.sizes[f] = quint16(std::min<qsizetype>(fields[f].size(), 0xffff));
        total += r.sizes[f];
    }
    // Bounds are checked before anything is written, so a refused hit leaves no trace.
    if (textsize + total > maxtext || count >= maxhits)
        return false;
    // A hit's strings (at most 256 KiB) never straddle two blocks.
    if (text.isEmpty() || text.constLast().size() + total > blockbytes) {
        // A whole 1 MiB block is reserved up front, so appending to it never reallocates.
        text.append(QByteArray());
        text.last().reserve(blockbytes);
    }
    QByteArray &block = text.last();
    // The block index is the last block's position. block.size() before appending is where this
    // hit's strings start.
    r.at = quint32((text.size() - 1) << textshift) | quint32(block.size());
    for (int f = 0; f < 4; ++f)
        block.append(fields[f].constData(), r.sizes[f]);
    textsize += total;
    // Rows grow in blocks of 32,768, and rowat() splits an index the same way: hit 40,000 is block
    // 1, slot 7,232.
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
    // An empty set takes the other set whole, without unpacking. Otherwise each hit is re-appended
    // until a bound refuses one.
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
    , statement(kind == suggestions ? catalogue::suggeststatement : catalogue::searchstatement)
    , reads(QStringLiteral("searchworker"))
{
}

searchworker::~searchworker() = default;

void searchworker::setstatement(const QString &text)
{
    statement = text;
}

namespace {

struct searchresult
{
    bool opened = false;
    QStringList names;
    searchhits hits;
};

} // namespace

quint64 searchworker::request(const QString &text)
{
    // Incrementing first makes ids start at 1 and lets latest() name this request at once.
    const quint64 id = ++newest;
    reads.run(
        this, this,
        [this, id, text, sql = statement, suggesting = kind == suggestions](offthread::job &job) {
            searchresult result;
            bool began = false;
            const catalogue::readoutcome outcome = catalogue::readrows(
                sql, {QLatin1Char('%') + text + QLatin1Char('%')}, job.stopflag(),
                [&] {
                    began = true;
                    job.post([this, id] { emit started(id); });
                },
                [&](const QSqlQuery &query) {
                    if (suggesting) {
                        result.names.append(query.value(0).toString());
                        return true;
                    }
                    // Past the bound the hits so far are shown.
                    return result.hits.append(database::readitem(query));
                });
            // Only a statement that had begun counts as interrupted.
            if (began && job.stopped())
                ++stopped;
            // A statement that does not prepare, or is stopped, yields no
            // rows: what came before the stop is never delivered.
            result.opened = outcome.opened;
            return result;
        },
        [this, id, text](const searchresult &result) {
            if (kind == suggestions)
                emit names(id, text, result.names);
            else
                emit items(id, text, result.opened, result.hits);
        });
    return id;
}

void searchworker::cancel()
{
    // Raising newest makes every outstanding id stale to a receiver that compares it with
    // latest().
    ++newest;
    reads.drop(this);
}

quint64 searchworker::latest() const
{
    return newest;
}
