/*
 * Exercises the platform layer that lets later launches of a program hand their argument to a
 * first instance over a local socket, along with its helpers: the auto-reset event, process
 * counting through /proc, the runtime folder choice, the regular-file check, queued termination
 * signals and disconnectchildren. initTestCase points XDG_RUNTIME_DIR and TMPDIR at private
 * temporary folders before anything else runs, so every instanceserver and handtoinstance in later
 * tests meets at a socket inside this run's own folder. Blocking calls run on QThreads from
 * startthread while the main thread's event loop, pumped by QTRY_ macros, QTest::qWait and
 * QSignalSpy::wait, lets the instanceserver accept and answer. Each test builds its servers as
 * locals, so they are gone before the next test starts.
 */
#include "platform/autoresetevent.h"
#include "platform/instances.h"
#include "platform/quitsignals.h"
#include "platform/runtimefolder.h"
#include "platform/teardown.h"
#include "tests/platform/stranger.h"
#include "tests/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Counts calls to oldhandler; it is atomic because it is written from inside a signal handler and
// read by the test afterwards.
std::atomic<int> oldhandlercalls{0};

// A launch's blocking hand-off runs beside the event loop of the test, in a
// thread of Qt's own (its sockets want an event dispatcher).
template <typename F>
std::unique_ptr<QThread> startthread(F body)
{
    // The caller owns the returned thread and must wait() on it before the test returns, because
    // the bodies capture test locals by reference.
    std::unique_ptr<QThread> thread(QThread::create(std::move(body)));
    thread->start();
    return thread;
}

// Installed before quitsignals so the test can see that the earlier handlers are put back once
// quitsignals is gone.
void oldhandler(int)
{
    ++oldhandlercalls;
}

// A local client that records what the server does with it.
struct rawclient
{
    QLocalSocket socket;
    // Set only on disconnect, after the last bytes are drained, so a test polling dropped with
    // QTRY_VERIFY also sees the complete answer.
    bool dropped = false;
    // Filled from both readyRead and disconnected, so a reply that arrives just before the server
    // closes the connection is not lost.
    QByteArray answer;

    rawclient()
    {
        QObject::connect(&socket, &QLocalSocket::disconnected, [this] {
            answer += socket.readAll();
            dropped = true;
        });
        QObject::connect(&socket, &QLocalSocket::readyRead, [this] { answer += socket.readAll(); });
        // Connects asynchronously to the same name that instanceserver::publish listens on;
        // callers wait with waitForConnected or with the event loop.
        socket.connectToServer(instanceservername());
    }
};

// Supplies nothing but a signal that child objects can emit in the disconnectchildren test.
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
    void emptyhandoffasksforthewindow();
    void strangersocketistoldnothing();
    void strangerisnotheard();
    void runtimefolder_data();
    void runtimefolder();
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
    // The instance socket and its claim live in the runtime folder: one of
    // our own keeps other runs of this test out.
    QTemporaryDir sockets;
    // Becomes TMPDIR for the whole run, so fallback runtime folders and other temporary files land
    // in a folder that is removed afterwards.
    QTemporaryDir temporary;
};

void tst_platform::initTestCase()
{
    QVERIFY(sockets.isValid());
    QVERIFY(temporary.isValid());
    // These must be set before the first instanceservername call; the comparison below confirms
    // that the socket name is derived from XDG_RUNTIME_DIR.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sockets.path()));
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    QCOMPARE(QFileInfo(instanceservername()).absolutePath(), sockets.path());
}

void tst_platform::eventstayssignalleduntilwaited()
{
    autoresetevent e;
    // wait(0) only polls, so these checks never block: a set stays pending until one wait consumes
    // it, and reset drops a pending set.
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
    // Both threads wait on the same event with a 10 s bound, so the joins below return even if a
    // set never reaches them.
    std::unique_ptr<QThread> a = startthread([&] { if (e.wait(10000)) ++woken; });
    std::unique_ptr<QThread> b = startthread([&] { if (e.wait(10000)) ++woken; });
    e.set();
    QTRY_COMPARE(woken.load(), 1);
    // If the second thread was not yet waiting, this set stays pending until it waits, as the
    // previous test shows.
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
    // A copy of sleep under a chosen name gives processes whose name the test controls; an
    // argument of "30" keeps them alive through the counts.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    QList<QProcess *> running;
    for (int i = 0; i < 2; ++i) {
        auto *p = new QProcess(this);
        p->start(copy, {QStringLiteral("30")});
        QVERIFY(p->waitForStarted());
        running << p;
    }
    QCOMPARE(countinstances("slcountme"), 2);
    // A prefix and a different letter case both count zero, so the match is exact and
    // case-sensitive.
    QCOMPARE(countinstances("slcountm"), 0);
    QCOMPARE(countinstances("SLCOUNTME"), 0);
    for (QProcess *p : running) {
        p->kill();
        p->waitForFinished();
    }
    QCOMPARE(countinstances("slcountme"), 0);

    // One that has exited and is not reaped yet runs no more.
    const QByteArray program = QFile::encodeName(copy);
    // The child runs the copy with "0", so it exits at once; it stays a zombie until the waitpid
    // below reaps it. _exit(127) keeps a child whose execl failed from running the test process's
    // cleanup.
    const pid_t zombie = ::fork();
    if (zombie == 0) {
        ::execl(program.constData(), program.constData(), "0", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    QVERIFY(zombie > 0);
    const auto state = [zombie] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(zombie));
        const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        // The state follows the last ')' plus a space, because the name in parentheses may itself
        // contain ')'; for "1234 (slcountme) Z 1 ..." this returns "Z".
        return line.mid(line.lastIndexOf(')') + 2, 1);
    };
    QTRY_COMPARE(state(), QByteArray("Z"));
    QFile comm(QStringLiteral("/proc/%1/comm").arg(zombie));
    QVERIFY(comm.open(QIODevice::ReadOnly));
    // The zombie still shows the chosen name, so a count of 0 here depends only on it having
    // exited.
    QCOMPARE(comm.readAll().trimmed(), QByteArray("slcountme"));
    QCOMPARE(countinstances("slcountme"), 0);
    int status = 0;
    // Reaping the child here keeps it from lingering after the test.
    QCOMPARE(::waitpid(zombie, &status, 0), zombie);
}

void tst_platform::handoffdeliversbytesintact_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::newRow("ascii path") << QByteArray("/home/kid/movie.swf");
    // toLocal8Bit makes the bytes depend on the locale; the test only checks that whatever bytes
    // are sent arrive unchanged.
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
    // handtoinstance blocks until the server has handled the bytes, so it has to run off the main
    // thread while QTRY_COMPARE turns the event loop.
    std::unique_ptr<QThread> sender = startthread([&] { result = int(handtoinstance(argument)); });
    QTRY_COMPARE(spy.count(), 1);
    QTRY_COMPARE(result.load(), int(handoffresult::handled));
    sender->wait();
    // The first argument of received is the argument exactly as sent.
    QCOMPARE(spy.at(0).at(0).toByteArray(), argument);
}

void tst_platform::handoffwithoutaninstancefails()
{
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(handtoinstance("/tmp/x.swf", 500), handoffresult::unreachable);
    // An empty argument fails the same way when no server is listening.
    QCOMPARE(handtoinstance(QByteArray(), 500), handoffresult::unreachable);
    // It kept retrying for the time it was given.
    QVERIFY(clock.elapsed() >= 800);
}

void tst_platform::emptyhandoffasksforthewindow()
{
    // A launch without argument still tells the first instance, which
    // brings its window back.
    instanceserver server;
    QVERIFY(server.publish());
    QSignalSpy spy(&server, &instanceserver::received);
    std::atomic<int> result{-1};
    std::unique_ptr<QThread> sender = startthread([&] { result = int(handtoinstance(QByteArray())); });
    QTRY_COMPARE(result.load(), int(handoffresult::handled));
    sender->wait();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray());
    // The per-connection sockets are children of the server, so an empty list shows that the
    // server closed and deleted the connection after answering.
    QTRY_VERIFY(server.findChildren<QLocalSocket *>().isEmpty());
}

void tst_platform::strangersocketistoldnothing()
{
    // Another user listens under our instance name: a launch tells it
    // nothing, and takes the name as the first instance.
    QString why;
    // startstranger returns null and fills why when it cannot run the peer as another user; the
    // test then skips. In listen mode the peer listens under our instance name.
    QProcess *stranger = startstranger(QStringLiteral(STRANGERPEER_EXE), {QStringLiteral("listen"), instanceservername()},
                                       this, &why);
    if (!stranger)
        QSKIP(qPrintable(why));
    QByteArray said;
    // The output is accumulated across polls, so a line that arrives split over two reads still
    // matches.
    const auto output = [&] { return said += stranger->readAll(); };
    QTRY_VERIFY(output().contains("ready\n"));

    // ignoreMessage has to be registered before the warning is raised; the regular expression
    // allows any socket path in the middle.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ignored the instance socket .* of uid 65534$")));
    // The hand-off reports stranger instead of handled or unreachable, and sends nothing to the
    // foreign listener.
    QCOMPARE(handtoinstance("/home/kid/secret.swf", 2000), handoffresult::stranger);
    // It saw a connection come and go, with nothing in it.
    QTRY_VERIFY(output().contains("closed:"));
    QVERIFY(!said.contains("secret"));
    // The test expects "closed:" followed directly by a newline, meaning the peer received no
    // bytes at all.
    QVERIFY(said.contains("closed:\n"));

    instanceserver later;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ignored the instance socket")));
    // The foreign socket counts as no instance, so the later launch gets to take over the name.
    QVERIFY(takeoverifunreachable(later, "/home/kid/secret.swf", 2000));
    QVERIFY(later.publish());
    QSignalSpy spy(&later, &instanceserver::received);
    std::atomic<int> result{-1};
    std::unique_ptr<QThread> sender = startthread([&] { result = int(handtoinstance("/home/kid/next.swf")); });
    QTRY_COMPARE(result.load(), int(handoffresult::handled));
    sender->wait();
    QCOMPARE(spy.count(), 1);
    // The next hand-off reached later, which now owns the name, and the stranger never saw it.
    QVERIFY(!output().contains("next"));
    stranger->kill();
    stranger->waitForFinished();
}

void tst_platform::strangerisnotheard()
{
    // Another user who reaches our socket is dropped unread and unanswered.
    instanceserver server;
    QVERIFY(server.publish());
    QSignalSpy spy(&server, &instanceserver::received);
    QString why;
    QProcess *stranger = startstranger(QStringLiteral(STRANGERPEER_EXE),
                                       {QStringLiteral("send"), instanceservername(), QStringLiteral("/tmp/theirs.swf")},
                                       this, &why);
    if (!stranger)
        QSKIP(qPrintable(why));
    // Its connection is taken in this thread's event loop, below.
    QTest::ignoreMessage(QtWarningMsg, "ignored a connection to the instance socket from uid 65534");
    QByteArray said;
    QTRY_VERIFY((said += stranger->readAll()).contains("answer:"));
    // An empty reply after "answer:" shows that the server closed the connection without writing
    // anything back.
    QCOMPARE(said, QByteArray("answer:\n"));
    QTRY_COMPARE(stranger->state(), QProcess::NotRunning);
    QCOMPARE(spy.count(), 0);
    QTRY_VERIFY(server.findChildren<QLocalSocket *>().isEmpty());
}

void tst_platform::runtimefolder_data()
{
    // given: what XDG_RUNTIME_DIR names ("private", "open", or none);
    // fallback: what is at <tmp>/sunnyleaf-runtime-<uid> before ("", "ours open",
    // "link", "other user's"); used: "given", "fallback" or "unique".
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("used");
    QTest::newRow("private runtime folder") << "private" << "" << "given";
    QTest::newRow("none: made") << "" << "" << "fallback";
    QTest::newRow("open to others: not used") << "open" << "" << "fallback";
    QTest::newRow("ours but open: closed") << "" << "ours open" << "fallback";
    // A symbolic link or a folder owned by another user at the fixed path both lead to a unique
    // folder named after that path.
    QTest::newRow("a link in its place") << "" << "link" << "unique";
    QTest::newRow("another user's") << "" << "other user's" << "unique";
}

void tst_platform::runtimefolder()
{
    QFETCH(QString, given);
    QFETCH(QString, fallback);
    QFETCH(QString, used);
    const QByteArray savedruntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedtmp = qgetenv("TMPDIR");
    // XDG_RUNTIME_DIR and TMPDIR are restored on every exit, including QSKIP and failures, because
    // later tests rely on the socket name under sockets.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", savedruntime);
        qputenv("TMPDIR", savedtmp);
    });

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    // The owner of a folder just made is the effective uid, the same number that appears in the
    // fixed folder name.
    const uint me = QFileInfo(tmp.path()).ownerId();
    const QString fixed = tmp.filePath(QStringLiteral("sunnyleaf-runtime-%1").arg(me));
    // The User flags are part of this set so that comparisons against QFileInfo::permissions,
    // which also reports them, line up.
    const QFile::Permissions owneronly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                         | QFile::WriteUser | QFile::ExeUser;

    const QString runtime = tmp.filePath(QStringLiteral("runtime"));
    if (given.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        QVERIFY(QDir().mkdir(runtime));
        // "open" adds read and search for others, which is enough for the given folder to be
        // refused.
        QVERIFY(QFile::setPermissions(runtime, given == QLatin1String("private") ? owneronly
                                                                                  : owneronly | QFile::ReadOther | QFile::ExeOther));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    if (fallback == QLatin1String("ours open")) {
        QVERIFY(QDir().mkdir(fixed));
        // A world-writable fallback that we own is still used, but only after it has been narrowed
        // to owner-only, as the permission check below requires.
        QVERIFY(QFile::setPermissions(fixed, owneronly | QFile::WriteOther | QFile::ReadOther | QFile::ExeOther));
    } else if (fallback == QLatin1String("link")) {
        QVERIFY(QDir().mkdir(tmp.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("elsewhere")), fixed));
    } else if (fallback == QLatin1String("other user's")) {
        if (me != 0)
            QSKIP("only root can give a folder to another user");
        QVERIFY(QDir().mkdir(fixed));
        QCOMPARE(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("65534"), fixed}), 0);
    }

    if (used == QLatin1String("unique"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not ours: using")));
    const QString folder = userruntimefolder();
    if (used == QLatin1String("given")) {
        QCOMPARE(folder, runtime);
    } else if (used == QLatin1String("fallback")) {
        QCOMPARE(folder, fixed);
    } else {
        // The unique folder is the fixed path with a '-' and a suffix.
        QVERIFY2(folder.startsWith(fixed + QLatin1Char('-')), qPrintable(folder));
        // The same one on every call, not a new one each time.
        QCOMPARE(userruntimefolder(), folder);
    }
    const QFileInfo made(folder);
    QVERIFY(made.isDir() && !made.isSymLink());
    QCOMPARE(made.ownerId(), me);
    // Masking out the User flags leaves only the owner bits, so this requires exactly read, write
    // and search for the owner and nothing for group or others.
    QCOMPARE(made.permissions() & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), 
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(QFileInfo(instanceservername()).absolutePath(), folder);

    // A process without a runtime folder is given this one; one with a folder
    // keeps it, even one not private enough.
    ensureruntimefolder();
    // When XDG_RUNTIME_DIR was set, even to an open folder, ensureruntimefolder leaves it alone;
    // only an unset variable is filled with the chosen folder.
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR"), given.isEmpty() ? QFile::encodeName(folder) : QFile::encodeName(runtime));
}

void tst_platform::handofflimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("handled");
    const qsizetype limit = instanceserver::maxbytes;
    // limit - 1 bytes plus the terminating zero make exactly maxbytes bytes; for a limit of N this
    // is N - 1 'a' characters and one zero byte.
    QTest::newRow("longest argument") << QByteArray(limit - 1, 'a') + '\0' << true;
    // limit + 1 bytes with the zero last: one byte more than allowed.
    QTest::newRow("one byte over") << QByteArray(limit, 'a') + '\0' << false;
    QTest::newRow("no end in a flood") << QByteArray(4 * 1024 * 1024, 'a') << false;
    // The zero does exist, but only beyond the limit, so the server must give up before it reaches
    // the terminator.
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
    // An accepted argument is answered with one 0x01 byte before the close; a refused one gets a
    // close with no reply at all.
    QCOMPARE(client.answer, handled ? QByteArray("\1") : QByteArray());
    QCOMPARE(spy.count(), handled ? 1 : 0);
    if (handled)
        QCOMPARE(spy.at(0).at(0).toByteArray(), bytes.chopped(1));
    QTRY_VERIFY(server.findChildren<QLocalSocket *>().isEmpty());
}

void tst_platform::idleandtricklingconnectionsaredropped()
{
    instanceserver server;
    // With a 2000 ms deadline, every connection that has not delivered a complete argument by then
    // is closed.
    server.setdeadline(2000);
    QVERIFY(server.publish());
    QSignalSpy spy(&server, &instanceserver::received);

    // Each one has to be connected and then dropped to count as dropped.
    std::vector<std::unique_ptr<rawclient>> idle;
    for (int i = 0; i < 200; ++i)
        idle.push_back(std::make_unique<rawclient>());
    rawclient trickler;
    QTimer drip;
    // Using the socket as context disconnects this lambda if the socket is destroyed first; one
    // byte every 50 ms and never a zero keeps the trickler busy without ever finishing.
    connect(&drip, &QTimer::timeout, &trickler.socket, [&trickler] {
        if (trickler.socket.state() == QLocalSocket::ConnectedState)
            trickler.socket.write("a");
    });
    drip.start(50);

    // Meanwhile a real hand-off still gets through.
    std::atomic<int> result{-1};
    std::unique_ptr<QThread> sender = startthread([&] { result = int(handtoinstance("/tmp/through.swf")); });
    // The hand-off completes even with 201 other connections open, so open connections do not
    // block new ones.
    QTRY_COMPARE(result.load(), int(handoffresult::handled));
    sender->wait();
    QCOMPARE(spy.count(), 1);

    // At the deadline every one of them is gone, the busy one too.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.end(), [](const auto &c) { return c->dropped; }), 10000);
    QTRY_VERIFY(trickler.dropped);
    QTRY_VERIFY(server.findChildren<QLocalSocket *>().isEmpty());
    // Still one: connections that were dropped emitted nothing.
    QCOMPARE(spy.count(), 1);
}

void tst_platform::laterlaunchtakesoverwhennobodylistens()
{
    instanceserver later;
    // Nobody listens for the whole 300 ms, so the later launch takes over and keeps the claim.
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
    // The first instance holds the claim but does not listen yet, as it would while its window is
    // still being built.
    QVERIFY(first.claim());
    QSignalSpy spy(&first, &instanceserver::received);
    instanceserver later;
    std::atomic<int> tookover{-1};
    std::unique_ptr<QThread> launch = startthread([&] { tookover = takeoverifunreachable(later, "/tmp/later.swf", 400) ? 1 : 0; });
    // Listening after the launch's first round found nobody; whichever round
    // reaches it, the launch must not take over.
    QTest::qWait(500);
    QVERIFY(first.publish());
    // 0 means the launch handed its argument over rather than taking over.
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
    // The spy is attached before publish so that the loser's hand-off, which can arrive as soon as
    // the winner listens, is not missed.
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
    // Opening for writing creates the file empty; the temporary QFile closes it at the end of the
    // statement.
    QFile(d.filePath("empty.swf")).open(QIODevice::WriteOnly);
    QVERIFY(d.mkdir("folder.swf"));
    QVERIFY(QFile::link(d.filePath("movie.swf"), d.filePath("link.swf")));
    QVERIFY(QFile::link(d.filePath("folder.swf"), d.filePath("folderlink.swf")));
    // gone.swf is never created, so this link points at nothing.
    QVERIFY(QFile::link(d.filePath("gone.swf"), d.filePath("dangling.swf")));
    QCOMPARE(QProcess::execute("mkfifo", {d.filePath("pipe.swf")}), 0);

    // Empty and absolute names such as /dev/zero are passed unchanged; all others are resolved
    // inside the temporary folder.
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
    // raise returns after the handler has run, yet received has not been emitted, because it is
    // delivered through the event loop.
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), number);

    // Several at once are all told.
    QCOMPARE(std::raise(number), 0);
    QCOMPARE(std::raise(number), 0);
    // Two signals raised back to back give two more emissions; none are merged.
    QTRY_COMPARE(spy.count(), 3);

    // Only one handler at a time.
    quitsignals second;
    // install fails while another quitsignals is installed.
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
        // While quitsignals is installed, the earlier handler is not called.
        QCOMPARE(oldhandlercalls.load(), 0);
    }
    for (int number : numbers)
        QCOMPARE(std::raise(number), 0);
    // 3, one per signal, shows that leaving the scope above restored the earlier handler for each
    // of the three signals.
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

    // Only connections that run from the owner's descendants, child and grandchild, to the owner
    // are cut; the grandchild's connection to the bystander and the owner's connection to the
    // child remain.
    disconnectchildren(&owner);
    emit child->said();
    emit grandchild->said();
    owner.setObjectName("still talking");
    QCOMPARE(toowner, 0);
    QCOMPARE(tobystander, 1);
    // Each of these three counts follows one of the cases above: the owner hears nothing, while
    // the bystander and the child still hear once.
    QCOMPARE(fromowner, 1);
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_platform)
#include "tst_platform.moc"
