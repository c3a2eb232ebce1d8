#include "library/playlistsaver.h"

#include "library/userlibrary.h"
#include "platform/freememory.h"
#include "platform/offthread.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <optional>
#include <utility>

namespace {

// A quit waits this long for a long list that is being written.
constexpr int destroywaitms = 10000;

} // namespace

struct playlistsaver::state
{
    struct snapshot
    {
        playlisttable rows;
        QList<int> userrows;
    };

    explicit state(writer w) : write(std::move(w)) {}

    writer write;
    QMutex lock;
    QWaitCondition idle;
    std::optional<snapshot> waiting;
    bool running = false;
    bool lastok = true;
};

playlistsaver::playlistsaver(QObject *parent)
    : playlistsaver([](const playlisttable &rows) { return userlibrary::saveplaylisttable(rows); }, parent)
{
}

playlistsaver::playlistsaver(writer write, QObject *parent)
    : QObject(parent)
    , shared(std::make_shared<state>(std::move(write)))
    , worker(std::make_unique<offthread::pool>(QStringLiteral("playlistsaver")))
{
}

playlistsaver::~playlistsaver()
{
    finish(destroywaitms);
    // The pool waits for a write still under way as it goes.
    worker.reset();
}

void playlistsaver::save(const playlisttable &rows, const QList<int> &userrows)
{
    QMutexLocker hold(&shared->lock);
    // A list that waits is older than this one: it need never be written.
    shared->waiting = state::snapshot{rows, userrows};
    if (shared->running)
        return;
    shared->running = true;
    hold.unlock();
    // The work holds the state; it reaches this object only through the
    // job's posts, which are dropped once this object is gone.
    std::shared_ptr<state> s = shared;
    worker->run(
        this,
        [s, this](offthread::job &j) {
            for (;;) {
                QMutexLocker held(&s->lock);
                if (!s->waiting) {
                    s->running = false;
                    s->idle.wakeAll();
                    return;
                }
                std::optional<state::snapshot> taken = std::exchange(s->waiting, std::nullopt);
                held.unlock();
                bool ok = false;
                bool big = false;
                {
                    const playlisttable rows = playlisttable::savedform(taken->rows, taken->userrows);
                    taken.reset();
                    ok = s->write(rows);
                    big = rows.bytes() >= (1 << 20);
                }
                // SQLite's pages of a long write stay in this thread's arena.
                if (big)
                    releasefreememory();
                held.relock();
                s->lastok = ok;
                held.unlock();
                j.post([this, ok] { emit saved(ok); });
            }
        },
        [] {});
}

bool playlistsaver::finish(int timeoutms)
{
    QMutexLocker hold(&shared->lock);
    const QDeadlineTimer deadline(timeoutms);
    while (shared->running) {
        if (!shared->idle.wait(&shared->lock, deadline))
            return false;
    }
    return shared->lastok;
}

bool playlistsaver::busy() const
{
    QMutexLocker hold(&shared->lock);
    return shared->running;
}
