#include "platform/autoresetevent.h"
#include "platform/instances.h"
#include "platform/quitsignals.h"
#include "platform/teardown.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>

namespace {

std::atomic<int> oldhandlercalls{0};

// A launch's blocking hand-off runs beside the event loop of the test, in a
// thread of Qt's own (its sockets want an event dispatcher).
template <typename F>
std::unique_ptr<QThread> startthread(F body)
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(body)));
    thread->start();
    return thread;
}

void oldhandler(int)
{
    ++oldhandlercalls;
}

// A local client that records what the server does with it.
struct rawclient
{
    QLocalSocket socket;
    bool dropped = false;
    QByteArray answer;

    rawclient()
    {
        QObject::connect(&socket, &QLocalSocket::disconnected, [this] {
            answer += socket.readAll();
            dropped = true;
        });
        QObject::connect(&socket, &QLocalSocket::readyRead, [this] { answer += socket.readAll(); });
        socket.connectToServer(instanceservername());
    }
};

class talker : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void said();
};

} // namespace

class tst_platform : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eventstayssignalleduntilwaited();
    void eventreleasesonewaitperset();
    void countsprocessesbyexactname();
    void handoffdeliversbytesintact_data();
    void handoffdeliversbytesintact();
    void handoffwithoutaninstancefails();
    void emptyhandofflooksonly();
    void handofflimits_data();
    void handofflimits();
    void idleandtricklingconnectionsaredropped();
    void laterlaunchtakesoverwhennobodylistens();
    void launchwaitsforaclaimedfirstinstance();
    void twolaunchesatoncekeepone();
    void readableregularfiles_data();
    void readableregularfiles();
    void terminationsignalsarrivequeued_data();
    void terminationsignalsarrivequeued();
    void terminationsignalsgobackwhendone();
    void disconnectchildrencutsonlywhatreachestheowner();

private:
    QTemporaryDir sockets;
};

void tst_platform::initTestCase()
{
    // The instance name and its claim live in the temporary folder: one of
    // our own keeps other runs of this test out.
    QVERIFY(sockets.isValid());
    qputenv("TMPDIR", QFile::encodeName(sockets.path()));
    QCOMPARE(QDir::tempPath(), sockets.path());
}

void tst_platform::eventstayssignalleduntilwaited()
{
    autoresetevent e;
    QVERIFY(!e.wait(0));
    e.set();
    QVERIFY(e.wait(0));
    QVERIFY(!e.wait(0)); // auto-reset: consumed by the first wait
    e.set();
    e.reset();
    QVERIFY(!e.wait(0));
}

void tst_platform::eventreleasesonewaitperset()
{
    autoresetevent e;
    std::atomic<int> woken{0};
    std::unique_ptr<QThread> a = startthread([&] { if (e.wait(10000)) ++woken; });
    std::unique_ptr<QThread> b = startthread([&] { if (e.wait(10000)) ++woken; });
    e.set();
    QTRY_COMPARE(woken.load(), 1);
    e.set();
    a->wait();
    b->wait();
    QCOMPARE(woken.load(), 2);
}

void tst_platform::countsprocessesbyexactname()
{
    // Our own process counts under its own name.
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath()).split('/').last();
    QCOMPARE(countinstances(self), 1);

    // Copies of a program under a chosen name count by that exact name only.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("slcountme"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    QList<QProcess *> running;
    for (int i = 0; i < 2; ++i) {
        auto *p = new QProcess(this);
        p->start(copy, {QStringLiteral("30")});
        QVERIFY(p->waitForStarted());
        running << p;
    }
    QCOMPARE(countinstances("slcountme"), 2);
    QCOMPARE(countinstances("slcountm"), 0);
    QCOMPARE(countinstances("SLCOUNTME"), 0);
    for (QProcess *p : running) {
        p->kill();
        p->waitForFinished();
    }
    QCOMPARE(countinstances("slcountme"), 0);
}

void tst_platform::handoffdeliversbytesintact_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::newRow("ascii path") << QByteArray("/home/kid/movie.swf");
    QTest::newRow("chinese path") << QString::fromUtf8("/home/kid/下载/儿歌/小星星.swf").toLocal8Bit();
    QTest::newRow("spaces") << QByteArray("/tmp/a b/c d.swf");
}

void tst_platform::handoffdeliversbytesintact()
{
    QFETCH(QByteArray, argument);
    instanceserver server;
    QVERIFY(server.publish());
    QSignalSpy spy(&server, &instanceserver::received);

    // The sender blocks until the receiver has handled the bytes, so it runs beside the event loop.
    std::atomic<int> result{-1};
    std::unique_ptr<QThread> sender = startthread([&] { result = int(handtoinstance(argument)); });
    QTRY_COMPARE(spy.count(), 1);
    QTRY_COMPARE(result.load(), int(handoffresult::handled));
    sender->wait();
    QCOMPARE(spy.at(0).at(0).toByteArray(), argument);
}

void tst_platform::handoffwithoutaninstancefails()
{
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(handtoinstance("/tmp/x.swf", 500), handoffresult::unreachable);
    QCOMPARE(handtoinstance(QByteArray(), 500), handoffresult::unreachable);
    // It kept retrying for the time it was given.
    QVERIFY(clock.elapsed() >= 800);
}

void tst_platform::emptyhandofflooksonly()
{
    instanceserver server;
    QVERIFY(server.publish());
    QSignalSpy spy(&server, &instanceserver::received);
    std::atomic<int> result{-1};
    std::unique_ptr<QThread> sender = startthread([&] { result = int(handtoinstance(QByteArray())); });
    QTRY_COMPARE(result.load(), int(handoffresult::handled));
    sender->wait();
    // The look leaves nothing behind on either side.
    QTRY_VERIFY(server.findChildren<QLocalSocket *>().isEmpty());
    QCOMPARE(spy.count(), 0);
}

void tst_platform::handofflimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("handled");
    const qsizetype limit = instanceserver::maxbytes;
    QTest::newRow("longest argument") << QByteArray(limit - 1, 'a') + '\0' << true;
    QTest::newRow("one byte over") << QByteArray(limit, 'a') + '\0' << false;
    QTest::newRow("no end in a flood") << QByteArray(4 * 1024 * 1024, 'a') << false;
    QTest::newRow("zero byte past the limit") << QByteArray(limit + 10, 'a') + '\0' << false;
}

void tst_platform::handofflimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, handled);
    instanceserver server;
    QVERIFY(server.publish());
    QSignalSpy spy(&server, &instanceserver::received);

    rawclient client;
    QVERIFY(client.socket.waitForConnected(5000));
    client.socket.write(bytes);
    QTRY_VERIFY(client.dropped);
    QCOMPARE(client.answer, handled ? QByteArray("\1") : QByteArray());
    QCOMPARE(spy.count(), handled ? 1 : 0);
    if (handled)
        QCOMPARE(spy.at(0).at(0).toByteArray(), bytes.chopped(1));
    QTRY_VERIFY(server.findChildren<QLocalSocket *>().isEmpty());
}

void tst_platform::idleandtricklingconnectionsaredropped()
{
    instanceserver server;
    server.setdeadline(2000);
    QVERIFY(server.publish());
    QSignalSpy spy(&server, &instanceserver::received);

    // Each one has to be connected and then dropped to count as dropped.
    std::vector<std::unique_ptr<rawclient>> idle;
    for (int i = 0; i < 200; ++i)
        idle.push_back(std::make_unique<rawclient>());
    rawclient trickler;
    QTimer drip;
    connect(&drip, &QTimer::timeout, &trickler.socket, [&trickler] {
        if (trickler.socket.state() == QLocalSocket::ConnectedState)
            trickler.socket.write("a");
    });
    drip.start(50);

    // Meanwhile a real hand-off still gets through.
    std::atomic<int> result{-1};
    std::unique_ptr<QThread> sender = startthread([&] { result = int(handtoinstance("/tmp/through.swf")); });
    QTRY_COMPARE(result.load(), int(handoffresult::handled));
    sender->wait();
    QCOMPARE(spy.count(), 1);

    // At the deadline every one of them is gone, the busy one too.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.end(), [](const auto &c) { return c->dropped; }), 10000);
    QTRY_VERIFY(trickler.dropped);
    QTRY_VERIFY(server.findChildren<QLocalSocket *>().isEmpty());
    QCOMPARE(spy.count(), 1);
}

void tst_platform::laterlaunchtakesoverwhennobodylistens()
{
    instanceserver later;
    QVERIFY(takeoverifunreachable(later, "/tmp/mine.swf", 300));
    // It holds the claim now: nobody else takes it.
    instanceserver another;
    QVERIFY(!another.claim());
}

void tst_platform::launchwaitsforaclaimedfirstinstance()
{
    // A first instance still building its window holds the claim before it
    // listens: a later launch keeps handing over instead of taking over.
    instanceserver first;
    QVERIFY(first.claim());
    QSignalSpy spy(&first, &instanceserver::received);
    instanceserver later;
    std::atomic<int> tookover{-1};
    std::unique_ptr<QThread> launch = startthread([&] { tookover = takeoverifunreachable(later, "/tmp/later.swf", 400) ? 1 : 0; });
    // Listening after the launch's first round found nobody; whichever round
    // reaches it, the launch must not take over.
    QTest::qWait(500);
    QVERIFY(first.publish());
    QTRY_COMPARE(tookover.load(), 0);
    launch->wait();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray("/tmp/later.swf"));
}

void tst_platform::twolaunchesatoncekeepone()
{
    // Both counted the other and neither listens yet: exactly one takes over,
    // and the other hands its argument to it once it listens.
    instanceserver servers[2];
    const QByteArray arguments[2] = {"/tmp/one.swf", "/tmp/two.swf"};
    std::atomic<int> results[2] = {-1, -1};
    std::vector<std::unique_ptr<QThread>> launches;
    for (int i = 0; i < 2; ++i)
        launches.push_back(startthread([&, i] { results[i] = takeoverifunreachable(servers[i], arguments[i], 1000) ? 1 : 0; }));
    QTRY_VERIFY(results[0] == 1 || results[1] == 1);
    const int winner = results[0] == 1 ? 0 : 1;
    QSignalSpy spy(&servers[winner], &instanceserver::received);
    QVERIFY(servers[winner].publish());
    QTRY_COMPARE(results[1 - winner].load(), 0);
    for (const auto &t : launches)
        t->wait();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), arguments[1 - winner]);
}

void tst_platform::readableregularfiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("regular file") << "movie.swf" << true;
    QTest::newRow("empty regular file") << "empty.swf" << true;
    QTest::newRow("link to a file") << "link.swf" << true;
    QTest::newRow("directory") << "folder.swf" << false;
    QTest::newRow("link to a directory") << "folderlink.swf" << false;
    QTest::newRow("named pipe") << "pipe.swf" << false;
    QTest::newRow("missing") << "missing.swf" << false;
    QTest::newRow("dangling link") << "dangling.swf" << false;
    QTest::newRow("device") << "/dev/zero" << false;
    QTest::newRow("empty path") << "" << false;
}

void tst_platform::readableregularfiles()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QDir d(dir.path());
    QFile movie(d.filePath("movie.swf"));
    QVERIFY(movie.open(QIODevice::WriteOnly));
    movie.write("FWS");
    movie.close();
    QFile(d.filePath("empty.swf")).open(QIODevice::WriteOnly);
    QVERIFY(d.mkdir("folder.swf"));
    QVERIFY(QFile::link(d.filePath("movie.swf"), d.filePath("link.swf")));
    QVERIFY(QFile::link(d.filePath("folder.swf"), d.filePath("folderlink.swf")));
    QVERIFY(QFile::link(d.filePath("gone.swf"), d.filePath("dangling.swf")));
    QCOMPARE(QProcess::execute("mkfifo", {d.filePath("pipe.swf")}), 0);

    const QString path = name.isEmpty() || name.startsWith('/') ? name : d.filePath(name);
    QCOMPARE(isreadableregularfile(path), accepted);
}

void tst_platform::terminationsignalsarrivequeued_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_platform::terminationsignalsarrivequeued()
{
    QFETCH(int, number);
    quitsignals handler;
    QVERIFY(handler.install());
    QSignalSpy spy(&handler, &quitsignals::received);
    // The handler itself does nothing but note it: the news comes from the event loop.
    QCOMPARE(std::raise(number), 0);
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), number);

    // Several at once are all told.
    QCOMPARE(std::raise(number), 0);
    QCOMPARE(std::raise(number), 0);
    QTRY_COMPARE(spy.count(), 3);

    // Only one handler at a time.
    quitsignals second;
    QVERIFY(!second.install());
}

void tst_platform::terminationsignalsgobackwhendone()
{
    const int numbers[] = {SIGTERM, SIGHUP, SIGINT};
    for (int number : numbers)
        QVERIFY(std::signal(number, oldhandler) != SIG_ERR);
    oldhandlercalls = 0;
    {
        quitsignals handler;
        QVERIFY(handler.install());
        QSignalSpy spy(&handler, &quitsignals::received);
        QCOMPARE(std::raise(SIGTERM), 0);
        QVERIFY(spy.wait(5000));
        QCOMPARE(oldhandlercalls.load(), 0);
    }
    for (int number : numbers)
        QCOMPARE(std::raise(number), 0);
    QCOMPARE(oldhandlercalls.load(), 3);
    for (int number : numbers)
        std::signal(number, SIG_DFL);

    // And a new one can be installed after it.
    quitsignals again;
    QVERIFY(again.install());
}

void tst_platform::disconnectchildrencutsonlywhatreachestheowner()
{
    QObject owner;
    auto *child = new talker(&owner);
    auto *grandchild = new talker(child);
    QObject bystander;
    int toowner = 0;
    int tobystander = 0;
    int fromowner = 0;
    connect(child, &talker::said, &owner, [&toowner] { ++toowner; });
    connect(grandchild, &talker::said, &owner, [&toowner] { ++toowner; });
    connect(grandchild, &talker::said, &bystander, [&tobystander] { ++tobystander; });
    connect(&owner, &QObject::objectNameChanged, child, [&fromowner] { ++fromowner; });

    disconnectchildren(&owner);
    emit child->said();
    emit grandchild->said();
    owner.setObjectName("still talking");
    QCOMPARE(toowner, 0);
    QCOMPARE(tobystander, 1);
    QCOMPARE(fromowner, 1);
}

QTEST_GUILESS_MAIN(tst_platform)
#include "tst_platform.moc"
