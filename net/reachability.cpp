#include "net/reachability.h"

#include "net/netfetch.h"
#include "net/netpolicy.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QTimer>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(netlog)

namespace {

QMutex listenerlock;
QPointer<reachability> listener;

class timerclock : public reachability::clock
{
public:
    explicit timerclock(reachability *owner)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, owner, &reachability::due);
        elapsed.start();
    }
    qint64 nowms() const override { return elapsed.elapsed(); }
    void arm(int ms) override { timer.start(ms); }
    void disarm() override { timer.stop(); }

private:
    QTimer timer;
    QElapsedTimer elapsed;
};

} // namespace

reachability::reachability(prober probe, std::unique_ptr<clock> given, QObject *parent)
    : QObject(parent)
    , prober_(std::move(probe))
    , ticker(std::move(given))
{
    if (!ticker)
        ticker = std::make_unique<timerclock>(this);
}

reachability::~reachability()
{
    const QMutexLocker lock(&listenerlock);
    if (listener == this)
        listener = nullptr;
}

int reachability::retryms(int failures)
{
    // Soon after the first failure (a host restarting comes back in
    // seconds), then never more than one probe a minute.
    static constexpr int steps[] = {5000, 10000, 20000, 40000};
    if (failures < 1)
        return steps[0];
    if (failures <= int(std::size(steps)))
        return steps[failures - 1];
    return 60000;
}

reachability::prober reachability::httpprobe(const QUrl &address, int deadlinems)
{
    return [address, deadlinems](std::function<void(bool)> done) {
        netfetch *fetch = netpolicy::shared()->get(netkind::update, address);
        fetch->setdeadline(deadlinems);
        fetch->setmaxbody(64 << 10);
        QObject::connect(fetch, &netfetch::finished, fetch, [fetch, done = std::move(done)] {
            // Any status is a host that answers; a body over the limit too.
            done(fetch->status() > 0);
        });
    };
}

void reachability::listen()
{
    const QMutexLocker lock(&listenerlock);
    listener = this;
}

void reachability::report(bool answered)
{
    const QMutexLocker lock(&listenerlock);
    if (!listener)
        return;
    // Posted: a request of another thread, or one ending inside a caller.
    reachability *to = listener;
    QMetaObject::invokeMethod(to, answered ? &reachability::answered : &reachability::unreached,
                              Qt::QueuedConnection);
}

void reachability::start()
{
    if (started == 0)
        probe();
}

void reachability::answered()
{
    // A probe still out was sent before this answer: its word is older.
    ++generation;
    inflight = false;
    failures = 0;
    ticker->disarm();
    setdown(false);
}

void reachability::unreached()
{
    // Offline, the back-off decides; a probe under way will tell. Nothing
    // is probed before start().
    if (down || inflight || started == 0)
        return;
    // A burst of failures (a page of thumbnails) makes one probe; one that
    // comes too soon after the last probe has the next one wait its turn.
    const qint64 since = laststart >= 0 ? ticker->nowms() - laststart : recheckspacingms;
    if (since < recheckspacingms) {
        ticker->arm(int(recheckspacingms - since));
        return;
    }
    probe();
}

void reachability::due()
{
    if (!inflight && started > 0)
        probe();
}

void reachability::probe()
{
    inflight = true;
    ++started;
    laststart = ticker->nowms();
    const int asked = generation;
    qCInfo(netlog) << "probing the hosts" << (down ? "(offline)" : "");
    prober_([self = QPointer<reachability>(this), asked](bool answered) {
        if (self)
            self->probed(asked, answered);
    });
}

void reachability::probed(int asked, bool hostanswered)
{
    if (asked != generation)
        return;
    inflight = false;
    if (hostanswered) {
        answered();
        return;
    }
    ++failures;
    setdown(true);
    ticker->arm(retryms(failures));
}

void reachability::setdown(bool offline)
{
    if (down == offline)
        return;
    down = offline;
    qCInfo(netlog) << (offline ? "the hosts cannot be reached: offline" : "a host answers: online");
    emit offlinechanged(offline);
}
