#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

// Whether the client's hosts can be reached. Nothing waits for it: the start
// sends one probe and goes on as if online. A probe that gets no HTTP answer
// (refused, no such host, nothing within its deadline) makes the client
// offline; from then on a probe goes out on a back-off (retryms) until one is
// answered. Any request of the client that gets an HTTP answer ends the
// offline state at once, and one that reaches no host while online has the
// state checked again by a probe.
class reachability : public QObject
{
    Q_OBJECT

public:
    // Starts one probe and calls `done` exactly once, from the event loop,
    // with whether a host answered.
    using prober = std::function<void(std::function<void(bool answered)> done)>;

    // The time and the one timer the schedule needs; tests drive their own.
    class clock
    {
    public:
        virtual ~clock() = default;
        virtual qint64 nowms() const = 0;
        // due() is to run `ms` from now, in place of any earlier arming.
        virtual void arm(int ms) = 0;
        virtual void disarm() = 0;
    };

    // Without a clock, the event loop's timer and the monotonic clock.
    explicit reachability(prober probe, std::unique_ptr<clock> ticker = {}, QObject *parent = nullptr);
    ~reachability() override;

    // The wait before the probe after `failures` failed probes in a row:
    // 5 s, 10 s, 20 s, 40 s, then once a minute.
    static int retryms(int failures);
    // While online, a request that reaches no host starts a probe, no sooner
    // than this after the last one started (until then it waits).
    static constexpr int recheckspacingms = 5000;

    // A probe of `address` through the network policy: a GET of at most
    // 64 KiB that gives up after `deadlinems`; any HTTP status is an answer.
    static prober httpprobe(const QUrl &address, int deadlinems = 5000);

    // Whether the hosts are known to be down (false until a probe says so).
    bool offline() const { return down; }
    bool probing() const { return inflight; }
    // Probes started so far.
    int probes() const { return started; }

    // Makes this the instance that requests of the network policy report to
    // (answered and unreached below), from any thread.
    void listen();
    // A request of any thread got an HTTP answer (true) or reached no host.
    static void report(bool answered);

public slots:
    // Sends the first probe; until then nothing is probed.
    void start();
    // Some request got an HTTP answer.
    void answered();
    // Some request reached no host.
    void unreached();
    // The clock's timer ran out.
    void due();

signals:
    void offlinechanged(bool offline);

private:
    void probe();
    void probed(int generation, bool answered);
    void setdown(bool offline);

    prober prober_;
    std::unique_ptr<clock> ticker;
    bool down = false;
    bool inflight = false;
    int started = 0;
    int failures = 0;
    qint64 laststart = -1;
    // A probe's answer counts only if nothing newer was learnt meanwhile.
    int generation = 0;
};
