#pragma once

#include "library/playlisttable.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace offthread {
class pool;
}

// Keeps the saved playlist up to date as the list changes, off the window's
// thread, so a quit has nothing left to write and a killed process loses at
// most the change whose save was under way (the previous list then stays
// whole: each save is one transaction). save() takes a copy of the rows,
// which shares their blocks; while one save runs, newer lists wait, and only
// the newest of them is written next.
class playlistsaver : public QObject
{
    Q_OBJECT

public:
    // Writes one whole list; whether it was stored. Runs on the saver's thread.
    using writer = std::function<bool(const playlisttable &rows)>;

    // Writes into userinfo.db (userlibrary::saveplaylisttable).
    explicit playlistsaver(QObject *parent = nullptr);
    playlistsaver(writer write, QObject *parent = nullptr);
    // Waits (bounded) for the save under way and whatever waits for one.
    ~playlistsaver() override;

    // Saves `rows`, the user's files at `userrows` (ascending), in their
    // saved form (playlisttable::savedform), after whatever is being written.
    void save(const playlisttable &rows, const QList<int> &userrows = {});
    // Blocks until every list handed to save() has been written, at most
    // `timeoutms`: whether they were, and the last write succeeded.
    bool finish(int timeoutms);
    // A save runs or waits.
    bool busy() const;

signals:
    // After each write, on this object's thread.
    void saved(bool ok);

private:
    struct state;
    std::shared_ptr<state> shared;
    // Its own thread: one save at a time, beside the shared pool's work.
    std::unique_ptr<offthread::pool> worker;
};
