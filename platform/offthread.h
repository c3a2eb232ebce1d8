#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QThreadPool;

// Work off the GUI thread, the one way the program has of doing it (the
// progress, scheduler and thumbnail threads aside, which run for as long as
// what they follow):
//
//     offthread::run(receiver, work, then);
//
// `work` runs on a thread pool; its result goes to `then` on the receiver's
// thread through a queued call. Once the receiver is gone the result is
// dropped and work that has not started never runs, so `work` must not touch
// the receiver: it gets copies, and `then` puts the result in place.
//
// `work` may take an `offthread::job &`: whether its result is still wanted
// (long loops and SQLite's progress handler look), a way to hand partial
// results over on the same road, and a stop hook for work that runs an event
// loop of its own.
//
// The shared pool suits short jobs whose order does not matter. An
// offthread::pool of one thread runs its jobs one at a time in the order
// given, and its keyed jobs replace one another: a newer job of the same key
// takes the place of one still waiting and stops the one running (page turns
// of a category, keystrokes of the search box). A pool of more threads holds
// work that waits a long time, such as ten downloads each in an event loop of
// its own, away from the shared one.
namespace offthread {

class relay;

// One piece of work: what the work sees of it while it runs.
class job : public std::enable_shared_from_this<job>
{
public:
    // The result is no longer wanted (a newer job, a drop, the receiver's
    // end) or the work was asked to end early: it should return soon.
    bool stopped() const { return stopping.load(); }
    // The same as a flag, for code that polls one.
    const std::atomic<bool> *stopflag() const { return &stopping; }

    // Runs `what` on the receiver's thread, in order with whatever was posted
    // before and with the result, and like it not once the job is dropped.
    void post(std::function<void()> what);

    // For work that runs an event loop of its own: when the work is asked to
    // stop, `what` runs on `context`'s thread through that loop (at once when
    // it was asked before), for as long as `context` lives.
    void onstop(QObject *context, std::function<void()> what);

    // Internal: made by run(), with the relay its results travel through.
    static std::shared_ptr<job> make(QObject *receiver);
    explicit job(QObject *receiver);
    ~job();
    job(const job &) = delete;
    job &operator=(const job &) = delete;

private:
    friend class handle;
    friend class relay;
    friend class pool;
    friend void execute(const std::shared_ptr<job> &j, const std::function<void(job &)> &body);

    enum class phase { waiting, running, over };

    void stop();
    void drop();
    void wait();
    bool isover();
    void relaygone(relay *gone);
    // With the lock held.
    void finishlocked();
    void poststoplocked();

    std::atomic<bool> stopping{false};
    std::atomic<bool> dropped{false};
    QMutex lock;
    QWaitCondition ended;
    phase now = phase::waiting;
    relay *towards = nullptr; // lives on the receiver's thread; null once gone
    QObject *stopcontext = nullptr;
    std::function<void()> stopaction;
};

// What the caller keeps of a job.
class handle
{
public:
    handle() = default;
    explicit operator bool() const { return bool(state); }

    // Asks the work to end early: stopped() turns true and its stop hook
    // runs. Its result still comes.
    void stop();
    // The result is no longer wanted: stopped, and never handed over. Work
    // that has not started never runs.
    void drop();
    // Blocks until the work has returned, or never will run. The work must
    // not be waiting for this thread.
    void wait();
    // The work has returned, or never will run.
    bool finished() const;

private:
    friend class pool;
    friend handle submit(QThreadPool *threads, QObject *receiver, std::function<void(job &)> body);
    explicit handle(std::shared_ptr<job> state) : state(std::move(state)) {}
    std::shared_ptr<job> state;
};

namespace detail {

template <typename Work>
decltype(auto) call(Work &work, job &j)
{
    if constexpr (std::is_invocable_v<Work &, job &>)
        return work(j);
    else
        return work();
}

// The work and the hand-over of its result as one function of the job.
template <typename Work, typename Then>
std::function<void(job &)> body(Work &&work, Then &&then)
{
    auto thenonce = std::make_shared<std::decay_t<Then>>(std::forward<Then>(then));
    return [work = std::forward<Work>(work), thenonce](job &j) mutable {
        using result = decltype(call(work, j));
        if constexpr (std::is_void_v<result>) {
            call(work, j);
            j.post([thenonce] { (*thenonce)(); });
        } else {
            j.post([thenonce, r = call(work, j)]() mutable { (*thenonce)(std::move(r)); });
        }
    };
}

} // namespace detail

// Starts `body` on `threads` for `receiver`; called on the receiver's thread.
handle submit(QThreadPool *threads, QObject *receiver, std::function<void(job &)> body);

// On the shared pool.
template <typename Work, typename Then>
handle run(QObject *receiver, Work &&work, Then &&then)
{
    return submit(nullptr, receiver, detail::body(std::forward<Work>(work), std::forward<Then>(then)));
}

// Threads of their own, at most `threads` at once; `name` is the pool's object
// name. Jobs start in the order given; with one thread they run one at a time
// in that order. Ending the pool drops every job and waits for the ones
// running.
class pool
{
public:
    explicit pool(const QString &name, int threads = 1);
    ~pool();
    pool(const pool &) = delete;
    pool &operator=(const pool &) = delete;

    template <typename Work, typename Then>
    handle run(QObject *receiver, Work &&work, Then &&then)
    {
        return add(nullptr, receiver, detail::body(std::forward<Work>(work), std::forward<Then>(then)));
    }
    // At most one job of `key` waits and one runs: a newer one takes the
    // place of the one waiting, keeping its turn, and drops the one running.
    template <typename Work, typename Then>
    handle run(const void *key, QObject *receiver, Work &&work, Then &&then)
    {
        return add(key, receiver, detail::body(std::forward<Work>(work), std::forward<Then>(then)));
    }
    // Drops the jobs of `key`, waiting or running.
    void drop(const void *key);

private:
    struct turn;
    handle add(const void *key, QObject *receiver, std::function<void(job &)> body);
    void take(const std::shared_ptr<turn> &t);

    QThreadPool *threads;
    QMutex lock;
    QHash<const void *, std::shared_ptr<turn>> waiting; // keyed turns not yet taken
    QHash<const void *, std::shared_ptr<job>> running;  // keyed jobs under way
    QList<std::shared_ptr<job>> live;                   // every job not yet over
};

} // namespace offthread
