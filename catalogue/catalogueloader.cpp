#include "catalogue/catalogueloader.h"

#include "platform/freememory.h"

#include <optional>

struct catalogueloader::lastlist
{
    int dir = -1;
    playlisttable rows;
};

catalogueloader::catalogueloader(QObject *parent)
    : QObject(parent)
    , last(std::make_shared<lastlist>())
    , reads(QStringLiteral("catalogueloader"))
{
}

catalogueloader::~catalogueloader() = default;

void catalogueloader::summarise(const QList<directoryentry> &entries, int pagesize)
{
    reads.run(
        this,
        [this, entries, pagesize](offthread::job &job) {
            catalogue::summarise(
                entries, pagesize,
                [this, &job](int index, const categorysummary &s) {
                    job.post([this, index, s] { emit summary(index, s); });
                },
                job.stopflag());
            return !job.stopped();
        },
        [this](bool whole) {
            if (whole)
                emit summariesdone();
        });
}

quint64 catalogueloader::requestplaylist(int dir, const QString &key)
{
    const quint64 id = ++lastid;
    struct read
    {
        bool opened = false;
        playlisttable rows;
        qsizetype keyrow = -1;
    };
    // Keyed by the loader: a newer click replaces this one before it runs.
    reads.run(
        &lastid, this,
        [dir, key, last = last] {
            read r;
            if (last->dir == dir) {
                r = {true, last->rows};
            } else {
                // The list kept goes first, so two are never held here.
                *last = lastlist();
                std::optional<playlisttable> rows = catalogue::categoryplaylist(dir);
                r = {rows.has_value(), rows ? std::move(*rows) : playlisttable()};
                if (r.opened)
                    *last = {dir, r.rows};
                // What the read left in this thread's allocator goes back
                // now, not when the next long list is built beside it.
                if (r.rows.bytes() >= (1 << 20))
                    releasefreememory();
            }
            if (!key.isEmpty())
                r.keyrow = r.rows.lastindexof(key);
            return r;
        },
        [this, id, dir](read &&r) { emit playlist(id, dir, r.opened, r.rows, r.keyrow); });
    return id;
}
