// When the client counts as offline, and how often it asks again: the probe
// schedule driven by a clock of the test's own, then real requests against
// loopback ports that answer and ports that refuse.

#include "net/netfetch.h"
#include "net/netpolicy.h"
#include "net/reachability.h"
#include "tests/testmain.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>

namespace {

class fakeclock : public reachability::clock
{
public:
    qint64 nowms() const override { return now; }
    void arm(int ms) override { armed = ms; }
    void disarm() override { armed = -1; }

    qint64 now = 0;
    int armed = -1;
};

// A prober whose answers the test gives.
struct fakeprober
{
    reachability::prober get()
    {
        return [this](std::function<void(bool)> done) { waiting.append(std::move(done)); };
    }
    void answer(bool answered)
    {
        QVERIFY(!waiting.isEmpty());
        waiting.takeFirst()(answered);
    }
    QList<std::function<void(bool)>> waiting;
};

struct rig
{
    rig()
    {
        auto owned = std::make_unique<fakeclock>();
        clock = owned.get();
        reach = std::make_unique<reachability>(probes.get(), std::move(owned));
    }
    fakeprober probes;
    fakeclock *clock = nullptr;
    std::unique_ptr<reachability> reach;
};

// Answers every connection with a 404, as a host that is up does.
class answeringhost : public QTcpServer
{
public:
    answeringhost()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++requests;
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    int requests = 0;
};

// A loopback port nobody listens on: connections are refused.
quint16 refusingport()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

class tst_reachability : public QObject
{
    Q_OBJECT

private slots:
    void retryschedule_data();
    void retryschedule();
    void offlineandbackbyprobes();
    void anansweringrequestendsofflineatonce();
    void failedrequestsrechecksparingly();
    void realprobes();
    void requestsreporttothelistener();
};

void tst_reachability::retryschedule_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("waitms");
    QTest::newRow("first") << 1 << 5000;
    QTest::newRow("second") << 2 << 10000;
    QTest::newRow("third") << 3 << 20000;
    QTest::newRow("fourth") << 4 << 40000;
    QTest::newRow("fifth: a minute") << 5 << 60000;
    QTest::newRow("for ever a minute") << 1000 << 60000;
}

void tst_reachability::retryschedule()
{
    QFETCH(int, failures);
    QFETCH(int, waitms);
    QCOMPARE(reachability::retryms(failures), waitms);
}

void tst_reachability::offlineandbackbyprobes()
{
    rig r;
    QSignalSpy changes(r.reach.get(), &reachability::offlinechanged);
    r.reach->start();
    // Nothing waits for the first answer: online meanwhile.
    QCOMPARE(r.reach->probes(), 1);
    QVERIFY(!r.reach->offline());
    QCOMPARE(r.clock->armed, -1);

    r.probes.answer(false);
    QVERIFY(r.reach->offline());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), true);

    // The back-off, then a probe a minute, each one only when due.
    QList<int> waits;
    for (int round = 0; round < 7; ++round) {
        waits << r.clock->armed;
        QCOMPARE(r.reach->probes(), round + 1);
        r.reach->due();
        QCOMPARE(r.reach->probes(), round + 2);
        r.probes.answer(false);
    }
    QCOMPARE(waits, (QList<int>{5000, 10000, 20000, 40000, 60000, 60000, 60000}));
    QCOMPARE(changes.size(), 1);

    // A host answers again: online, and no more probes.
    r.reach->due();
    r.probes.answer(true);
    QVERIFY(!r.reach->offline());
    QCOMPARE(r.clock->armed, -1);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(1).at(0).toBool(), false);

    // Down again later: the back-off starts over.
    r.clock->now = 1000000;
    r.reach->unreached();
    r.probes.answer(false);
    QCOMPARE(r.clock->armed, 5000);
}

void tst_reachability::anansweringrequestendsofflineatonce()
{
    rig r;
    r.reach->start();
    r.probes.answer(false);
    r.reach->due();
    QVERIFY(r.reach->probing());

    QSignalSpy changes(r.reach.get(), &reachability::offlinechanged);
    r.reach->answered();
    QVERIFY(!r.reach->offline());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(r.clock->armed, -1);
    // The probe sent before that answer says nothing any more.
    r.probes.answer(false);
    QVERIFY(!r.reach->offline());
    QCOMPARE(changes.size(), 1);
}

void tst_reachability::failedrequestsrechecksparingly()
{
    rig r;
    // Nothing is probed before the start (a window in a test, say).
    r.reach->unreached();
    r.reach->due();
    QCOMPARE(r.reach->probes(), 0);
    r.reach->start();
    r.probes.answer(true);
    QCOMPARE(r.reach->probes(), 1);

    // A request that reaches no host while online has the hosts probed,
    // but a burst of them (a page of thumbnails) makes one probe.
    r.clock->now = 10000;
    r.reach->unreached();
    QCOMPARE(r.reach->probes(), 2);
    r.reach->unreached();
    QCOMPARE(r.reach->probes(), 2);
    r.probes.answer(true);
    QCOMPARE(r.clock->armed, -1);
    // Too soon after the last probe: the next one waits for its turn.
    r.clock->now = 10000 + reachability::recheckspacingms - 1000;
    r.reach->unreached();
    r.reach->unreached();
    QCOMPARE(r.reach->probes(), 2);
    QCOMPARE(r.clock->armed, 1000);
    r.clock->now = 10000 + reachability::recheckspacingms;
    r.reach->due();
    QCOMPARE(r.reach->probes(), 3);
    r.probes.answer(false);
    QVERIFY(r.reach->offline());

    // Offline, failures change nothing: only the schedule probes.
    r.clock->now += 100000;
    r.reach->unreached();
    QCOMPARE(r.reach->probes(), 3);
}

void tst_reachability::realprobes()
{
    answeringhost host;
    QVERIFY(host.listen(QHostAddress::LocalHost));
    const QUrl up(QStringLiteral("http://127.0.0.1:%1/soft.html").arg(host.serverPort()));
    const QUrl down(QStringLiteral("http://127.0.0.1:%1/soft.html").arg(refusingport()));

    for (const auto &[address, expected] : {std::pair{up, true}, std::pair{down, false}}) {
        int answers = 0;
        bool answered = !expected;
        reachability::httpprobe(address)([&](bool a) {
            ++answers;
            answered = a;
        });
        QTRY_COMPARE(answers, 1);
        QCOMPARE(answered, expected);
    }
    QCOMPARE(host.requests, 1);

    // A host that takes the connection and never answers: the deadline.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    int answers = 0;
    bool answered = true;
    reachability::httpprobe(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())), 300)(
        [&](bool a) {
            ++answers;
            answered = a;
        });
    QTRY_COMPARE(answers, 1);
    QVERIFY(!answered);
}

void tst_reachability::requestsreporttothelistener()
{
    answeringhost host;
    QVERIFY(host.listen(QHostAddress::LocalHost));
    rig r;
    r.reach->listen();
    r.reach->start();
    r.probes.answer(false);
    QVERIFY(r.reach->offline());

    // Some request of the client gets an answer: online at once.
    netfetch *fetch = netpolicy::shared()->get(
        netkind::thumbnail, QUrl(QStringLiteral("http://127.0.0.1:%1/p.png").arg(host.serverPort())));
    QSignalSpy ended(fetch, &netfetch::finished);
    QTRY_VERIFY(!r.reach->offline());
    QTRY_COMPARE(ended.size(), 1);

    // One that is refused has the hosts probed.
    r.clock->now = 100000;
    const int before = r.reach->probes();
    netpolicy::shared()->get(netkind::thumbnail,
                             QUrl(QStringLiteral("http://127.0.0.1:%1/p.png").arg(refusingport())));
    QTRY_COMPARE(r.reach->probes(), before + 1);
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_reachability)
#include "tst_reachability.moc"
