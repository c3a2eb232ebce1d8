#include "platform/offthread.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>

namespace offthread {

// Lives on the receiver's thread as its child, so it goes with the receiver;
// the queued calls that hand results over are made to it, and dropped with it.
class relay : public QObject
{
public:
    relay(const std::shared_ptr<job> &owner, QObject *receiver) : QObject(receiver), owner(owner) {}
    ~relay() override
    {
        if (const std::shared_ptr<job> j = owner.lock())
            j->relaygone(this);
    }

private:
    std::weak_ptr<job> owner;
};

job::job(QObject *receiver)
{
    Q_ASSERT(receiver && receiver->thread() == QThread::currentThread());
    Q_UNUSED(receiver);
}

job::~job() = default;

std::shared_ptr<job> job::make(QObject *receiver)
{
    auto j = std::make_shared<job>(receiver);
    j->towards = new relay(j, receiver);
    return j;
}

void job::post(std::function<void()> what)
{
    QMutexLocker locker(&lock);
    if (!towards || dropped.load())
        return;
    // Under the lock the relay cannot be destroyed; once posted, the call
    // goes with it if it is.
    QMetaObject::invokeMethod(
        towards,
        [self = shared_from_this(), what = std::move(what)] {
            if (!self->dropped.load())
                what();
        },
        Qt::QueuedConnection);
}

void job::onstop(QObject *context, std::function<void()> what)
{
    QMutexLocker locker(&lock);
    stopcontext = context;
    stopaction = std::move(what);
    // Runs on the context's own thread as it goes, before any call posted to
    // it is thrown away: after this nothing more is posted to it.
    QObject::connect(context, &QObject::destroyed, [this](QObject *gone) {
        QMutexLocker locker(&lock);
        if (stopcontext == gone) {
            stopcontext = nullptr;
            stopaction = nullptr;
        }
    });
    if (stopping.load())
        poststoplocked();
}

void job::poststoplocked()
{
    if (stopcontext && stopaction)
        QMetaObject::invokeMethod(stopcontext, stopaction, Qt::QueuedConnection);
}

void job::stop()
{
    QMutexLocker locker(&lock);
    if (stopping.exchange(true))
        return;
    if (now == phase::running)
        poststoplocked();
}

void job::drop()
{
    QMutexLocker locker(&lock);
    dropped = true;
    const bool first = !stopping.exchange(true);
    if (now == phase::waiting)
        finishlocked();
    else if (now == phase::running && first)
        poststoplocked();
}

void job::finishlocked()
{
    now = phase::over;
    stopcontext = nullptr;
    stopaction = nullptr;
    // After whatever was posted to it: a queued call keeps the order, where
    // a deferred delete may be taken out of turn.
    if (relay *r = std::exchange(towards, nullptr))
        QMetaObject::invokeMethod(r, [r] { r->deleteLater(); }, Qt::QueuedConnection);
    ended.wakeAll();
}

void job::wait()
{
    QMutexLocker locker(&lock);
    while (now != phase::over)
        ended.wait(&lock);
}

bool job::isover()
{
    QMutexLocker locker(&lock);
    return now == phase::over;
}

void job::relaygone(relay *gone)
{
    {
        QMutexLocker locker(&lock);
        if (towards != gone)
            return;
        towards = nullptr;
    }
    // The receiver is gone: nobody wants the result.
    drop();
}

void execute(const std::shared_ptr<job> &j, const std::function<void(job &)> &body)
{
    {
        QMutexLocker locker(&j->lock);
        if (j->now != job::phase::waiting)
            return;
        j->now = job::phase::running;
    }
    body(*j);
    // What the work left for deletion goes now, not whenever the pool's
    // thread next runs an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QMutexLocker locker(&j->lock);
    j->finishlocked();
}

// ---------------------------------------------------------------- handle

void handle::stop()
{
    if (state)
        state->stop();
}

void handle::drop()
{
    if (state)
        state->drop();
}

void handle::wait()
{
    if (state)
        state->wait();
}

bool handle::finished() const
{
    return !state || state->isover();
}

handle submit(QThreadPool *threads, QObject *receiver, std::function<void(job &)> body)
{
    std::shared_ptr<job> j = job::make(receiver);
    (threads ? threads : QThreadPool::globalInstance())->start([j, body = std::move(body)] { execute(j, body); });
    return handle(j);
}

// ---------------------------------------------------------------- pool

struct pool::turn
{
    const void *key = nullptr;
    std::shared_ptr<job> j;
    std::function<void(job &)> body;
};

pool::pool(const QString &name, int count) : threads(new QThreadPool)
{
    threads->setObjectName(name);
    threads->setMaxThreadCount(count);
}

pool::~pool()
{
    QList<std::shared_ptr<job>> all;
    {
        QMutexLocker locker(&lock);
        all = live;
    }
    for (const std::shared_ptr<job> &j : std::as_const(all))
        j->drop();
    // Turns not yet taken return at once.
    threads->waitForDone();
    delete threads;
}

handle pool::add(const void *key, QObject *receiver, std::function<void(job &)> body)
{
    std::shared_ptr<job> j = job::make(receiver);
    QMutexLocker locker(&lock);
    live.append(j);
    if (key) {
        if (const std::shared_ptr<turn> t = waiting.value(key)) {
            // Its place in the order is kept for the newer job.
            t->j->drop();
            live.removeOne(t->j);
            t->j = j;
            t->body = std::move(body);
            return handle(j);
        }
        if (const std::shared_ptr<job> under = running.value(key))
            under->drop();
    }
    auto t = std::make_shared<turn>(turn{key, j, std::move(body)});
    if (key)
        waiting.insert(key, t);
    threads->start([this, t] { take(t); });
    return handle(j);
}

void pool::take(const std::shared_ptr<turn> &t)
{
    std::shared_ptr<job> j;
    std::function<void(job &)> body;
    {
        QMutexLocker locker(&lock);
        j = t->j;
        body = std::move(t->body);
        if (t->key && waiting.value(t->key) == t) {
            waiting.remove(t->key);
            running.insert(t->key, j);
        }
    }
    execute(j, body);
    QMutexLocker locker(&lock);
    if (t->key && running.value(t->key) == j)
        running.remove(t->key);
    live.removeOne(j);
}

void pool::drop(const void *key)
{
    QList<std::shared_ptr<job>> gone;
    {
        QMutexLocker locker(&lock);
        if (const std::shared_ptr<turn> t = waiting.take(key))
            gone.append(t->j);
        if (const std::shared_ptr<job> under = running.value(key))
            gone.append(under);
    }
    for (const std::shared_ptr<job> &j : std::as_const(gone))
        j->drop();
}

} // namespace offthread
