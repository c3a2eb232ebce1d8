/*
 * Runs a flashcontrol widget end to end against a local devhost that serves movie bytes from a
 * temporary folder, covering playback, seeking, looping, failed loads, teardown noise, renderer
 * crashes and page restrictions. initTestCase starts the host, creates special local files and one
 * shown control that most tests reuse. put writes bytes under resource/swf and returns their URL;
 * load sets a movie and waits for a single ready signal. pagevalue evaluates script in the
 * control's web view so tests can read the player page's own state. Tests that change the working
 * folder, the player-directory variable, the message handler or host faults restore them, because
 * the rest of the suite depends on them.
 */
#include "moviefixtures.h"
#include "webtestmain.h"

#include "devhost.h"
#include "web/flashcontrol.h"
#include "web/flashhost.h"
#include "web/swfmovie.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace moviefixtures;

namespace {

// Long enough for a fresh page to compile the player on a busy machine.
constexpr int loadtimeout = 30000;
// Upper bound, in milliseconds, for each wait on playback reaching a frame or a state.
constexpr int frametimeout = 15000;

// Sends one redirect to TARGET for every connection.
class redirector : public QTcpServer
{
public:
    // The reply goes out on the first read whose bytes contain the blank line that ends request
    // headers; earlier reads without it are consumed and ignored.
    explicit redirector(const QString &target) : location(target.toUtf8())
    {
        // One newConnection may stand for several waiting sockets, so the loop drains all of them.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    // A 302 with an empty body and Connection: close, followed by a disconnect;
                    // the disconnected connection then deletes the socket.
                    s->write("HTTP/1.1 302 Found\r\nLocation: " + location
                             + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

private:
    // The redirect target as UTF-8, written unchanged into the Location header.
    QByteArray location;
};

} // namespace

class tst_flashcontrol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void locatesplayer_data();
    void locatesplayer();
    void missingplayer();

    void playstotheend_data();
    void playstotheend();
    void stopholdsandplayresumes();
    void gotoframe_data();
    void gotoframe();
    void derivedseek();
    void loopchanges();
    void geturlopensnothing_data();
    void geturlopensnothing();
    void failsclean_data();
    void failsclean();
    void teardownsquiet_data();
    void teardownsquiet();
    void lateteardowncallsquiet_data();
    void lateteardowncallsquiet();
    void nextmovieonfailure_data();
    void nextmovieonfailure();
    void localfiles_data();
    void localfiles();
    void followsredirect();
    void volume();
    void commandsfromanotherthread();
    void hiddenplays();
    void survivesrenderercrash();
    void failsaftertwocrashes();
    void supersededpreparation();
    void pagepermissions_data();
    void pagepermissions();
    void preloadedfirstmovie();

private:
    // Writes a movie for the host to serve and returns its address.
    QString put(const QString &name, const QByteArray &bytes);
    // Sets a movie on the shared control and reports whether it became ready.
    bool load(const QString &movie, bool loop = false);
    QVariant pagevalue(const QString &expression) { return pagevalue(flash, expression); }
    // Evaluates script in a given control's page; the one-argument overload uses the shared
    // control.
    QVariant pagevalue(flashcontrol *control, const QString &expression);

    // Root folder the host serves; put writes into its resource/swf subfolder.
    QTemporaryDir root;
    // Holds the named pipe, the directory and the oversized file that failsclean rows reach
    // through @local.
    QTemporaryDir local;
    devhost hosts;
    // Every line the host logs. Tests clear it and then search it to prove that a path was, or was
    // not, requested.
    QStringList hostlog;
    // Shared control, created in initTestCase and deleted in cleanupTestCase. Each test inherits
    // whatever movie and state the previous one left behind.
    flashcontrol *flash = nullptr;
    // Working folder at start, restored by every test that changes it.
    QString startdir;
};

QString tst_flashcontrol::put(const QString &name, const QByteArray &bytes)
{
    // The disk path resource/swf/name corresponds to the URL path /swf/name on the resource host.
    QFile f(root.filePath(QStringLiteral("resource/swf/") + name));
    // An empty string comes back when the file cannot be opened or is only partly written.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return hosts.baseurl(devhost::resource) + QStringLiteral("/swf/") + name;
}

// Sets the movie as the player page does and waits for the ready event.
bool tst_flashcontrol::load(const QString &movie, bool loop)
{
    // The spy exists before setMovie, so a ready emitted during the call is still counted. Exactly
    // one ready is required; a second one, for instance from a reload, makes load fail.
    QSignalSpy ready(flash, &flashcontrol::OnReadyStateChange);
    flash->setMovie(movie);
    flash->setLoop(loop);
    return ready.wait(loadtimeout) && ready.size() == 1;
}

// Evaluates a script in the player page.
QVariant tst_flashcontrol::pagevalue(flashcontrol *control, const QString &expression)
{
    // Uses the control's first QWebEngineView child; with none, the result is an invalid QVariant.
    auto *view = control->findChild<QWebEngineView *>();
    if (!view)
        return {};
    QVariant result;
    bool done = false;
    // runJavaScript answers asynchronously; the callback records the value and sets done, which
    // waitfor keeps polling.
    view->page()->runJavaScript(expression, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    // After 10 s without an answer a fixed text is returned instead. Comparisons then fail and
    // print that text.
    if (!webtest::waitfor([&] { return done; }, 10000))
        return QStringLiteral("no answer from the page");
    return result;
}

void tst_flashcontrol::initTestCase()
{
    startdir = QDir::currentPath();
    // Points the player lookup at the test copy; every test that changes this variable sets it
    // back to the same value.
    qputenv("SUNNYLEAF_RUFFLE_DIR", SUNNYLEAF_TEST_RUFFLE_DIR);
    // An empty directory means the player's files were not found, and nothing below can run
    // without them.
    QVERIFY2(!flashcontrol::ruffledirectory().isEmpty(), "run npm ci first: Ruffle is missing");
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("resource/swf")));
    // Collects the host's log lines from the start, so the first requests are recorded too.
    connect(&hosts, &devhost::logged, this, [this](const QString &line) { hostlog << line; });
    // The host serves root.path(); on failure its error string is shown.
    QVERIFY2(hosts.start(root.path()), qPrintable(hosts.errorstring()));

    // Local paths that are not movie files.
    QVERIFY(local.isValid());
    // mkfifo creates a named pipe named pipe.swf; opening it for reading would block until a
    // writer appears.
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {local.filePath(QStringLiteral("pipe.swf"))}), 0);
    // A directory whose name ends in .swf, for the "directory" failure row.
    QVERIFY(QDir(local.path()).mkdir(QStringLiteral("folder.swf")));
    QFile sparse(local.filePath(QStringLiteral("sparse.swf")));
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    // A small real movie at the start gives the file a plausible header.
    QVERIFY(sparse.write(plain(10)) > 0);
    // Extends the file to 2 << 30 bytes, which is 2 GiB, for the row that expects a local file
    // over the size limit.
    QVERIFY(sparse.resize(qint64(2) << 30));
    sparse.close();

    // iscreated must be true here, since every later test that uses flash expects a working
    // player.
    flash = new flashcontrol;
    QVERIFY(flash->iscreated());
    flash->resize(320, 240);
    flash->show();
    // Waits until the window is exposed, so the page exists and is drawn before any movie is set.
    QVERIFY(QTest::qWaitForWindowExposed(flash));
}

void tst_flashcontrol::cleanupTestCase()
{
    // The control is deleted before the host stops, while its page can still reach the host.
    delete flash;
    hosts.stop();
    QDir::setCurrent(startdir);
}

void tst_flashcontrol::locatesplayer_data()
{
    QTest::addColumn<bool>("override");
    QTest::addColumn<bool>("incurrent");
    QTest::addColumn<bool>("found");

    // Three sources for the player: the environment variable, a ruffle entry in the working
    // folder, or neither.
    QTest::newRow("override") << true << false << true;
    QTest::newRow("working folder") << false << true << true;
    QTest::newRow("nowhere") << false << false << false;
}

void tst_flashcontrol::locatesplayer()
{
    QFETCH(bool, override);
    QFETCH(bool, incurrent);
    QFETCH(bool, found);

    QTemporaryDir dir;
    // A symlink named ruffle in a fresh working folder points at the test copy of the player.
    if (incurrent)
        QVERIFY(QFile::link(QStringLiteral(SUNNYLEAF_TEST_RUFFLE_DIR), dir.filePath(QStringLiteral("ruffle"))));
    QDir::setCurrent(dir.path());
    // Without the variable, the lookup has only the working folder to go on. The variable and the
    // folder are restored before any check, so a failing comparison cannot leave them changed.
    if (!override)
        qunsetenv("SUNNYLEAF_RUFFLE_DIR");
    const QString where = flashcontrol::ruffledirectory();
    qputenv("SUNNYLEAF_RUFFLE_DIR", SUNNYLEAF_TEST_RUFFLE_DIR);
    QDir::setCurrent(startdir);

    QCOMPARE(!where.isEmpty(), found);
    // The expected path is the symlink's own path inside the folder, not its resolved target.
    if (incurrent)
        QCOMPARE(where, dir.filePath(QStringLiteral("ruffle")));
}

void tst_flashcontrol::missingplayer()
{
    QTemporaryDir empty;
    // An empty folder as the player directory makes construction fail; the variable is restored at
    // once.
    qputenv("SUNNYLEAF_RUFFLE_DIR", empty.path().toUtf8());
    flashcontrol broken;
    qputenv("SUNNYLEAF_RUFFLE_DIR", SUNNYLEAF_TEST_RUFFLE_DIR);
    QVERIFY(!broken.iscreated());

    // Every command below must be a no-op on a control without a player. No signal is sent, every
    // getter stays at its default, including loop and volume that were just set, and the host
    // never sees a request for the movie.
    QSignalSpy ready(&broken, &flashcontrol::OnReadyStateChange);
    QSignalSpy failed(&broken, &flashcontrol::moviefailed);
    broken.setMovie(put(QStringLiteral("unplayed.swf"), plain(10)));
    broken.setLoop(true);
    broken.play();
    broken.gotoframe(3);
    broken.setvolumelevel(1000);
    broken.stop();
    // Lets any queued signal arrive before the spies are read.
    QCoreApplication::processEvents();
    QCOMPARE(broken.movie(), QString());
    QCOMPARE(broken.loop(), false);
    QCOMPARE(broken.PercentLoaded(), 0);
    QCOMPARE(broken.totalframes(), 0);
    QCOMPARE(broken.currentframe(), 0);
    QCOMPARE(broken.isplaying(), false);
    QCOMPARE(broken.volumelevel(), 0);
    QCOMPARE(ready.size(), 0);
    QCOMPARE(failed.size(), 0);
    QVERIFY(!hostlog.join(u'\n').contains(QLatin1String("/swf/unplayed.swf")));
}

void tst_flashcontrol::playstotheend_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<bool>("realframes");

    // Each row is a 20-frame movie. realframes is what hasrealframes must report, and the
    // ActionScript 3 row is the only false one.
    const QByteArray twenty = plain(20);
    QTest::newRow("uncompressed") << twenty << true;
    QTest::newRow("zlib") << zlib(twenty) << true;
    QTest::newRow("lzma") << lzma(twenty) << true;
    QTest::newRow("version 6 without scripts") << plain(20, 6) << true;
    QTest::newRow("version 6 with a script") << intoframe1(plain(20, 6), doaction(setvariable())) << true;
    QTest::newRow("actionscript 3") << as3(twenty) << false;
}

void tst_flashcontrol::playstotheend()
{
    QFETCH(QByteArray, movie);
    QFETCH(bool, realframes);
    // lzma returns empty bytes when xz is unavailable, which is the case this skip covers.
    if (movie.isEmpty())
        QSKIP("xz is not installed");

    // The file is named after the data tag with spaces turned into underscores, so each row has
    // its own URL, e.g. "version 6 with a script" becomes version_6_with_a_script.swf.
    const QString url = put(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + ".swf", movie);
    QVERIFY(load(url));
    QCOMPARE(flash->movie(), url);
    QCOMPARE(flash->PercentLoaded(), 100);
    QCOMPARE(flash->totalframes(), 20);
    QCOMPARE(flash->hasrealframes(), realframes);

    // Frames advance while it plays, then it halts on the last one.
    WAIT_VERIFY(flash->currentframe() >= 3 && flash->isplaying(), frametimeout);
    // Frames are counted from zero: the last of 20 frames is 19.
    WAIT_COMPARE(flash->currentframe(), 19, frametimeout);
    WAIT_VERIFY(!flash->isplaying(), frametimeout);
    WAIT_VERIFY(flash->ishalted(), frametimeout);
    // ... and the player itself is paused, so an ended movie costs nothing.
    WAIT_COMPARE(pagevalue(QStringLiteral("document.querySelector('#stage > *').isPlaying")),
                              QVariant(false), frametimeout);
    // Read again after the page check, to show that the halt did not wrap back to an earlier
    // frame.
    QCOMPARE(flash->currentframe(), 19);
}

void tst_flashcontrol::stopholdsandplayresumes()
{
    // 300 frames, so the movie cannot end during the test.
    QVERIFY(load(put(QStringLiteral("long.swf"), plain(300))));
    WAIT_VERIFY(flash->currentframe() >= 5, frametimeout);

    QVERIFY(!flash->ishalted());
    // Spied just before stop, so any state change it records comes from stopping.
    QSignalSpy changes(flash, &flashcontrol::statechanged);
    flash->stop();
    WAIT_VERIFY(!flash->isplaying(), frametimeout);
    WAIT_VERIFY(flash->ishalted(), frametimeout);
    QVERIFY(!changes.isEmpty());
    // The frame at which playback is held.
    const int held = flash->currentframe();
    // Nothing to wait for here: the point is that time passes.
    webtest::run(700);
    QCOMPARE(flash->currentframe(), held);
    QCOMPARE(flash->isplaying(), false);

    // A paused movie costs nothing: the page draws no frames, so a frame
    // asked for now comes only once the movie plays again.
    const QString asked = QStringLiteral("window.framesseen");
    // Zeroes a counter and requests one animation frame that would increment it. The script ends
    // in true so that the evaluation has an answer.
    QCOMPARE(pagevalue(QStringLiteral("window.framesseen = 0; "
                                      "requestAnimationFrame(function () { ++window.framesseen; }); true")),
             QVariant(true));
    // 300 ms of events: a page still drawing would have run the callback by now.
    webtest::run(300);
    QCOMPARE(pagevalue(asked).toInt(), 0);

    changes.clear();
    flash->play();
    // Resuming shows as playing past the held frame.
    WAIT_VERIFY(flash->isplaying() && flash->currentframe() > held, frametimeout);
    QVERIFY(!flash->ishalted());
    QVERIFY(!changes.isEmpty());
    // The pending request fires once drawing restarts, so the counter reaches exactly 1.
    WAIT_COMPARE(pagevalue(asked).toInt(), 1, frametimeout);
    // Resumed where it stood, not from the start.
    QVERIFY2(flash->currentframe() < held + 15, qPrintable(QString::number(flash->currentframe())));
}

void tst_flashcontrol::gotoframe_data()
{
    QTest::addColumn<QByteArray>("movie");
    QTest::addColumn<bool>("playing");

    // A version 6 movie with an action in frame 1 for the two "wrapped" rows; both kinds must
    // report real frames.
    const QByteArray long6 = intoframe1(plain(300, 6), doaction(setvariable()));
    QTest::newRow("playing") << plain(300) << true;
    QTest::newRow("halted") << plain(300) << false;
    QTest::newRow("wrapped old movie, playing") << long6 << true;
    QTest::newRow("wrapped old movie, halted") << long6 << false;
}

void tst_flashcontrol::gotoframe()
{
    QFETCH(QByteArray, movie);
    QFETCH(bool, playing);

    QVERIFY(load(put(QStringLiteral("seek.swf"), movie)));
    QVERIFY(flash->hasrealframes());
    // Waits until the movie is playing before it may be halted.
    WAIT_VERIFY(flash->currentframe() >= 2, frametimeout);
    if (!playing) {
        flash->stop();
        WAIT_VERIFY(!flash->isplaying(), frametimeout);
    }

    // Forward, then back: each lands on the frame asked for.
    for (const int target : {200, 40}) {
        // While playing, the frame is accepted anywhere from the target up to 14 past it, because
        // playback moves on before the check. Halted, it must be exactly the target.
        flash->gotoframe(target);
        if (playing) {
            WAIT_VERIFY(flash->currentframe() >= target && flash->currentframe() < target + 15,
                                     frametimeout);
            QVERIFY(flash->isplaying());
        } else {
            WAIT_COMPARE(flash->currentframe(), target, frametimeout);
            QCOMPARE(flash->isplaying(), false);
        }
    }
    if (!playing) {
        // Half a second of events must not move a halted movie off frame 40.
        webtest::run(500);
        QCOMPARE(flash->currentframe(), 40);
        // Past the end is the last frame.
        flash->gotoframe(5000);
        // 5000 is past the end of 300 frames, so it lands on 299, the last zero-based frame.
        WAIT_COMPARE(flash->currentframe(), 299, frametimeout);
    }
}

void tst_flashcontrol::derivedseek()
{
    // An ActionScript 3 timeline cannot be moved; the start can be reached
    // by loading the movie again, any other frame only by playing on.
    QVERIFY(load(put(QStringLiteral("as3seek.swf"), as3(plain(300)))));
    // An ActionScript 3 movie reports no real frames.
    QVERIFY(!flash->hasrealframes());
    WAIT_VERIFY(flash->currentframe() >= 20, frametimeout);

    // Going to frame 3 must bring the movie back near the start, below frame 15, still playing.
    flash->gotoframe(3);
    WAIT_VERIFY(flash->currentframe() < 15, frametimeout);
    QVERIFY(flash->isplaying());

    const int before = flash->currentframe();
    // A forward jump to 250 must not happen: 300 ms later the frame is within 20 of where it was.
    flash->gotoframe(250);
    webtest::run(300);
    QVERIFY(flash->currentframe() < before + 20);

    // Stop and play still hold and resume frames for this kind of movie.
    flash->stop();
    WAIT_VERIFY(!flash->isplaying(), frametimeout);
    const int held = flash->currentframe();
    webtest::run(500);
    QCOMPARE(flash->currentframe(), held);
    flash->play();
    WAIT_VERIFY(flash->currentframe() > held, frametimeout);
}

void tst_flashcontrol::loopchanges()
{
    // The second argument of load turns looping on before the ready wait.
    QVERIFY(load(put(QStringLiteral("loop.swf"), plain(12)), true));
    QVERIFY(flash->loop());
    // Looping: it passes the last frame and starts again, still playing.
    WAIT_VERIFY(flash->currentframe() >= 8, frametimeout);
    // Reaching frame 8 and then dropping below 4 shows that it wrapped past the last frame, 11.
    WAIT_VERIFY(flash->currentframe() < 4, frametimeout);
    QVERIFY(flash->isplaying());

    // Loop off while it runs: the next end is final.
    flash->setLoop(false);
    QVERIFY(!flash->loop());
    // 11 is the last zero-based frame of 12.
    WAIT_COMPARE(flash->currentframe(), 11, frametimeout);
    WAIT_VERIFY(!flash->isplaying(), frametimeout);

    // Play on an ended movie starts it again.
    flash->play();
    // Playing from below 11 again shows it started over rather than staying on the last frame.
    WAIT_VERIFY(flash->isplaying() && flash->currentframe() < 11, frametimeout);
}

void tst_flashcontrol::geturlopensnothing_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("script");

    // Two link targets, plus a javascript: address with an empty target that tries both
    // window.open and navigation.
    QTest::newRow("new window") << QByteArray("_blank") << false;
    QTest::newRow("same window") << QByteArray("_self") << false;
    QTest::newRow("script address") << QByteArray("") << true;
}

void tst_flashcontrol::geturlopensnothing()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, script);

    // A page on the portal host named after the data tag, e.g. /opened-new_window.html. Any
    // request for it would show up in hostlog.
    const QByteArray page = (hosts.baseurl(devhost::portal) + QStringLiteral("/opened-%1.html")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')))
                                .toUtf8();
    // For the script row, the address opens the page and also navigates to it.
    const QByteArray url = script ? "javascript:window.open('" + page + "');location.href='" + page + "';" : page;
    // Top-level widgets before the load; a link that opened a window would raise this count.
    const int windows = int(QApplication::topLevelWidgets().size());
    // Cleared so that only requests made after this point are searched.
    hostlog.clear();

    // A 30-frame movie with a link action in frame 1.
    QVERIFY(load(put(QStringLiteral("link.swf"), intoframe1(plain(30), doaction(geturl(url, target))))));
    // The link runs in frame 1; let the movie get well past it.
    WAIT_VERIFY(flash->currentframe() >= 10, frametimeout);
    // The movie is still the one set; the link did not replace it.
    QCOMPARE(flash->movie().section(u'/', -1), QStringLiteral("link.swf"));
    QVERIFY(flash->isplaying());
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windows);
    for (const QString &line : std::as_const(hostlog))
        QVERIFY2(!line.contains(QLatin1String("/opened-")), qPrintable(line));
    // The control's page is still the player page, not the linked one.
    QCOMPARE(pagevalue(QStringLiteral("location.pathname")).toString(), QStringLiteral("/player.html"));
}

void tst_flashcontrol::failsclean_data()
{
    QTest::addColumn<QString>("movie");
    QTest::addColumn<QString>("fault");

    // Placeholders resolved in failsclean: @resource is the host's resource base, @local the local
    // temp folder, and @closed a free port that nobody listens on. A non-empty fault is registered
    // with the host for that path.
    QTest::newRow("not on the host") << QStringLiteral("@resource/swf/nothere.swf") << QString();
    QTest::newRow("connection reset") << QStringLiteral("@resource/swf/reset.swf")
                                      << QStringLiteral("resource:/swf/reset.swf=reset");
    QTest::newRow("server error") << QStringLiteral("@resource/swf/broken.swf")
                                  << QStringLiteral("resource:/swf/broken.swf=500");
    QTest::newRow("nobody listening") << QStringLiteral("http://127.0.0.1:@closed/swf/a.swf") << QString();
    QTest::newRow("missing local file") << QStringLiteral("/nonexistent/folder/movie.swf") << QString();
    QTest::newRow("not a movie") << QStringLiteral("@resource/swf/garbage.swf") << QString();
    QTest::newRow("endless device") << QStringLiteral("/dev/zero") << QString();
    QTest::newRow("named pipe") << QStringLiteral("@local/pipe.swf") << QString();
    QTest::newRow("directory") << QStringLiteral("@local/folder.swf") << QString();
    QTest::newRow("local file over the limit") << QStringLiteral("@local/sparse.swf") << QString();
    QTest::newRow("zlib bomb") << QStringLiteral("@resource/swf/zbomb.swf") << QString();
    QTest::newRow("lzma bomb") << QStringLiteral("@resource/swf/xzbomb.swf") << QString();
    QTest::newRow("deeply nested") << QStringLiteral("@resource/swf/nested.swf") << QString();
}

void tst_flashcontrol::failsclean()
{
    QFETCH(QString, movie);
    QFETCH(QString, fault);

    // Written for every row, so the reset and error rows name existing files; the host fault
    // decides the outcome for them.
    put(QStringLiteral("reset.swf"), plain(10));
    put(QStringLiteral("broken.swf"), plain(10));
    // Four header bytes followed by 400 filler bytes, which is not a playable movie.
    put(QStringLiteral("garbage.swf"), QByteArray("FWS\x0a") + QByteArray(400, '\x7f'));
    if (movie.contains(QLatin1String("nested")))
        put(QStringLiteral("nested.swf"), zlib(nested(30000)));
    if (movie.contains(QLatin1String("zbomb")))
        put(QStringLiteral("zbomb.swf"), moviepack::zlibbomb(quint32(swfmovie::largestmovie), 1024));
    if (movie.contains(QLatin1String("xzbomb"))) {
        const QByteArray bomb = moviepack::lzmabomb(quint32(swfmovie::largestmovie));
        // An empty bomb means xz is unavailable, so the row is skipped.
        if (bomb.isEmpty())
            QSKIP("xz is not installed");
        put(QStringLiteral("xzbomb.swf"), bomb);
    }
    if (!fault.isEmpty())
        QVERIFY(hosts.addfault(fault));
    if (movie.contains(QLatin1String("@closed"))) {
        QTcpServer probe;
        // The OS picks a free localhost port; once the probe closes, the URL points at a port with
        // no listener.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        movie.replace(QLatin1String("@closed"), QString::number(port));
    }
    // Resolved after @closed, and only in the row's own copy of movie.
    movie.replace(QLatin1String("@resource"), hosts.baseurl(devhost::resource));
    movie.replace(QLatin1String("@local"), local.path());

    // A good movie first, so the failure has something to replace.
    QVERIFY(load(put(QStringLiteral("before.swf"), plain(300))));
    QSignalSpy ready(flash, &flashcontrol::OnReadyStateChange);
    QSignalSpy failed(flash, &flashcontrol::moviefailed);
    flash->setMovie(movie);
    flash->setLoop(false);
    // The failure itself must be reported within the load timeout.
    QVERIFY(failed.wait(loadtimeout));
    // Faults are removed right away, before any check could return early with them still set.
    hosts.clearfaults();

    QCOMPARE(failed.size(), 1);
    // The signal carries the movie string exactly as it was set.
    QCOMPARE(failed.first().first().toString(), movie);
    QCOMPARE(ready.size(), 0);
    // The failed address stays as the current movie, while every other getter reads zero or false.
    QCOMPARE(flash->movie(), movie);
    QCOMPARE(flash->PercentLoaded(), 0);
    QCOMPARE(flash->totalframes(), 0);
    QCOMPARE(flash->currentframe(), 0);
    QCOMPARE(flash->isplaying(), false);
    // Nothing will load: whoever polls it can wait for the next movie.
    QVERIFY(flash->ishalted());
    // Commands on a failed movie must change nothing during the next 300 ms.
    flash->play();
    flash->gotoframe(4);
    webtest::run(300);
    QCOMPARE(flash->PercentLoaded(), 0);
    QCOMPARE(flash->isplaying(), false);
    // The player's own error panel is not left on screen.
    QCOMPARE(pagevalue(QStringLiteral("document.querySelector('#stage > *') === null")), QVariant(true));

    // The control stays usable.
    QVERIFY(load(put(QStringLiteral("after.swf"), plain(30))));
    // Frames advance on the new movie.
    WAIT_VERIFY(flash->currentframe() >= 2, frametimeout);
}

void tst_flashcontrol::localfiles_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("relative to the working folder") << QStringLiteral("waitlogo.swf");
    QTest::newRow("absolute path") << QStringLiteral("@dir/waitlogo.swf");
    QTest::newRow("file address") << QStringLiteral("file://@dir/waitlogo.swf");
}

void tst_flashcontrol::localfiles()
{
    QFETCH(QString, form);

    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("waitlogo.swf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Zlib-compressed 30-frame movie.
    f.write(zlib(plain(30)));
    f.close();
    // Relative names resolve against the working folder, which is set back before the check can
    // fail.
    QDir::setCurrent(dir.path());
    // replace edits the fetched copy and returns it, so the absolute forms get the real folder
    // path.
    const bool loaded = load(form.replace(QLatin1String("@dir"), dir.path()));
    QDir::setCurrent(startdir);
    QVERIFY(loaded);
    QCOMPARE(flash->totalframes(), 30);
    WAIT_VERIFY(flash->currentframe() >= 2, frametimeout);
}

namespace {

// What the player pages write to the terminal (their warnings and errors),
// and, where `closedsound` is on, a player's code running on after it was
// let go: sound made on its closed context (a debug line, but the same
// code throws "closure invoked ... after being dropped" or fails to resume
// the closed context when the timing differs).
QStringList pagewarnings;
// When set, debug lines that mention a closed sound context are collected as well.
bool closedsound = false;
// Handler that was installed before catchpagewarnings; everything except debug output is forwarded
// to it.
QtMessageHandler passedon = nullptr;

void catchpagewarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only messages in the flash category that begin with "page " are considered. Any level above
    // info is kept; a debug or info message is kept only with closedsound set and the
    // closed-context text present.
    if (qstrcmp(context.category, "sunnyleaf.flash") == 0 && message.startsWith(QLatin1String("page "))) {
        if ((type != QtDebugMsg && type != QtInfoMsg)
            || (closedsound && message.contains(QLatin1String("context is closed"))))
            pagewarnings << message;
    }
    // Debug messages stop here, so turning on the category's debug output does not reach the
    // terminal.
    if (type != QtDebugMsg)
        passedon(type, context, message);
}

} // namespace

void tst_flashcontrol::teardownsquiet_data()
{
    // Ways a player is let go of or replaced: after warming up, halted,
    // replaced while it loads, hidden and shown. A movie the player cannot
    // fetch makes it tear itself down, sound and all: there only what
    // reaches the terminal counts.
    QTest::addColumn<QStringList>("steps");
    // strict becomes closedsound: rows whose player is torn down after a failed fetch only check
    // warnings and errors.
    QTest::addColumn<bool>("strict");
    // Steps: warm preloads and waits, warming preloads without waiting, good loads and plays, halt
    // stops, gone and slowgone fail, slow is replaced mid-load, hide and show toggle visibility,
    // click sends input, and q- steps switch movies quickly.
    QTest::newRow("warmed, then a movie and a click") << QStringList{"warm", "good", "click"} << true;
    QTest::newRow("a movie while warming up") << QStringList{"warming", "good", "click"} << true;
    QTest::newRow("halted, then another movie") << QStringList{"good", "halt", "good", "click"} << true;
    QTest::newRow("replaced while loading") << QStringList{"slow", "good", "click"} << true;
    QTest::newRow("hidden and shown") << QStringList{"warm", "hide", "show", "good", "hide", "show", "halt", "hide",
                                                     "show", "good", "hide", "show"}
                                      << true;
    QTest::newRow("halted movie, then a failing one") << QStringList{"good", "halt", "gone", "good", "click"}
                                                      << false;
    QTest::newRow("fails while loading, after a halt") << QStringList{"good", "halt", "slowgone", "good", "click"}
                                                       << false;
    QTest::newRow("a failing movie while warming up") << QStringList{"warming", "gone", "good", "click"} << false;
    QTest::newRow("rapid switches") << QStringList{"warming", "q-good", "q-slow", "q-gone", "q-good", "q-empty",
                                                   "q-good", "good", "halt", "q-gone", "q-empty", "good", "halt",
                                                   "q-slow", "q-good", "good", "click"}
                                    << false;
}

void tst_flashcontrol::teardownsquiet()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, strict);
    // The 300-frame movie every good step loads; gone names a file the host does not have.
    const QString good = put(QStringLiteral("quiet.swf"), plain(300));
    const QString gone = hosts.baseurl(devhost::resource) + QStringLiteral("/swf/notthere.swf");
    // Both slow addresses answer after a 1500 ms delay. slowgone.swf is never written, so after
    // the delay it fails.
    QVERIFY(hosts.addfault(QStringLiteral("resource:/swf/slow.swf=delay:1500")));
    QVERIFY(hosts.addfault(QStringLiteral("resource:/swf/slowgone.swf=delay:1500")));
    put(QStringLiteral("slow.swf"), plain(300));
    // Guards run in reverse order at exit: first the handler and filter rules are restored, then
    // the control is deleted, and last the faults are cleared.
    const auto clear = qScopeGuard([this] { hosts.clearfaults(); });

    // Its own control, so the teardowns under test leave the shared one alone.
    auto *control = new flashcontrol;
    const auto drop = qScopeGuard([control] { delete control; });
    control->resize(320, 240);
    control->show();
    QVERIFY(QTest::qWaitForWindowExposed(control));
    pagewarnings.clear();
    closedsound = strict;
    // Turns on the category's debug output, so closed-context debug lines reach the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("sunnyleaf.flash.debug=true"));
    passedon = qInstallMessageHandler(catchpagewarnings);
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(passedon);
        QLoggingCategory::setFilterRules(QString());
    });

    for (const QString &step : std::as_const(steps)) {
        // Fresh spies on every step, so a wait sees only that step's signals.
        QSignalSpy ready(control, &flashcontrol::OnReadyStateChange);
        QSignalSpy failed(control, &flashcontrol::moviefailed);
        if (step == "warm") {
            QSignalSpy warmed(control, &flashcontrol::preloaded);
            control->preload();
            QVERIFY(warmed.wait(loadtimeout));
        } else if (step == "good") {
            control->setMovie(good);
            QVERIFY(ready.wait(loadtimeout));
            WAIT_VERIFY(control->currentframe() >= 2, frametimeout);
        } else if (step == "halt") {
            control->stop();
            WAIT_VERIFY(control->ishalted(), frametimeout);
            // Long enough for the page to stop drawing.
            webtest::run(500);
        } else if (step == "gone") {
            control->setMovie(gone);
            QVERIFY(failed.wait(loadtimeout));
        } else if (step == "slow" || step == "slowgone") {
            // The URL is built from the step name. 300 ms later the next step replaces the movie
            // while the delayed fetch is still pending.
            control->setMovie(hosts.baseurl(devhost::resource) + QStringLiteral("/swf/") + step + ".swf");
            webtest::run(300);
        } else if (step.startsWith("q-")) {
            const QString what = step.mid(2);
            // Quick switches: good, gone, an empty movie, or anything else meaning slow. Each
            // waits 150 ms for good and 40 ms otherwise, without waiting for any signal.
            control->setMovie(what == "good" ? good : what == "gone" ? gone : what == "empty" ? QString()
                              : hosts.baseurl(devhost::resource) + QStringLiteral("/swf/slow.swf"));
            webtest::run(what == "good" ? 150 : 40);
        } else if (step == "warming") {
            // Preload starts, and the next step runs while it is still under way.
            control->preload();
        } else if (step == "hide") {
            control->hide();
            webtest::run(700);
        } else if (step == "show") {
            control->show();
            webtest::run(700);
        } else if (step == "click") {
            auto *view = control->findChild<QWebEngineView *>();
            // Input goes to the view's focus proxy, which must exist.
            QVERIFY(view && view->focusProxy());
            QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
            QTest::keyClick(view->focusProxy(), Qt::Key_Space);
            // Leaves 1.5 s for any late message from a player that was let go.
            webtest::run(1500);
        }
    }
    QVERIFY2(pagewarnings.isEmpty(), qPrintable(pagewarnings.join(u'\n')));
}

void tst_flashcontrol::lateteardowncallsquiet_data()
{
    // What a dropped Ruffle instance may still do when its timing differs,
    // and, to show the catch works, a page error that is no such thing.
    QTest::addColumn<QString>("script");
    // Whether any message other than the marker must be caught.
    QTest::addColumn<bool>("heard");
    // Each script reports the marker after its own effects, so the marker's arrival means the
    // other messages have already been seen.
    QTest::newRow("a freed closure called")
        << QStringLiteral("setTimeout(function () { throw new Error("
                          "'closure invoked recursively or after being dropped'); }, 0);"
                          "setTimeout(function () { console.error('sunnyleaf-marker'); }, 0);")
        << false;
    QTest::newRow("a closed sound output resumed")
        << QStringLiteral("const c = new AudioContext();"
                          "c.close().then(function () { c.resume(); return new Promise(function (r) {"
                          "setTimeout(r, 0); }); }).then(function () { console.error('sunnyleaf-marker'); });")
        << false;
    // An unrelated rejection must still be heard, which shows that the filter is not swallowing
    // everything.
    QTest::newRow("another rejection")
        << QStringLiteral("Promise.reject(new TypeError('not a teardown'));"
                          "setTimeout(function () { console.error('sunnyleaf-marker'); }, 0);")
        << true;
}

void tst_flashcontrol::lateteardowncallsquiet()
{
    QFETCH(QString, script);
    QFETCH(bool, heard);
    QVERIFY(load(put(QStringLiteral("late.swf"), plain(300))));
    QSignalSpy failed(flash, &flashcontrol::moviefailed);

    pagewarnings.clear();
    // Only warnings and errors count here.
    closedsound = false;
    passedon = qInstallMessageHandler(catchpagewarnings);
    // The guard restores the handler on any exit. Below, the script is JSON-encoded as a
    // one-element array and the brackets are sliced off, which leaves a quoted, escaped string
    // literal to pass into the page.
    const auto restore = qScopeGuard([] { qInstallMessageHandler(passedon); });
    // Run as the page's own script: the engine keeps what a script from
    // elsewhere throws from the page's handlers.
    QCOMPARE(pagevalue(QStringLiteral("(function (text) { const s = document.createElement('script');"
                                      "s.textContent = text; document.body.appendChild(s); return true; })(%1)")
                           .arg(QString::fromUtf8(QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact)
                                                      .sliced(1).chopped(1)))),
             QVariant(true));
    // The marker comes after whatever the script made the page say.
    const auto marker = [] {
        // Finds the first collected line that carries the marker.
        return std::find_if(pagewarnings.cbegin(), pagewarnings.cend(), [](const QString &line) {
            return line.contains(QLatin1String("sunnyleaf-marker"));
        });
    };
    // Waits for the marker, then removes that one line.
    WAIT_VERIFY(marker() != pagewarnings.cend(), frametimeout);
    pagewarnings.erase(marker());
    // With heard true something else must remain; with heard false nothing may.
    QVERIFY2(pagewarnings.isEmpty() != heard, qPrintable(pagewarnings.join(u'\n')));
    // No message here may count as a movie failure.
    QCOMPARE(failed.size(), 0);
}

void tst_flashcontrol::nextmovieonfailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: the host has no such file
    QTest::newRow("not found") << QStringLiteral("gone.swf") << QByteArray();
    QTest::newRow("not a movie") << QStringLiteral("notamovie.swf") << QByteArray("<html>404</html>");
}

void tst_flashcontrol::nextmovieonfailure()
{
    // The player answers a failure by setting the next movie there and
    // then, which ends the failing load and its request under it.
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // With no bytes the URL names a file that was never written; otherwise the written file's URL
    // is used.
    const QString failing = bytes.isEmpty() ? hosts.baseurl(devhost::resource) + QStringLiteral("/swf/") + name
                                            : put(name, bytes);
    const QString next = put(QStringLiteral("afterfailure.swf"), plain(30));
    // The connection is tied to this local object, so it ends with the test and cannot act on
    // later failures.
    QObject receiver;
    QStringList failures;
    // The next movie is set from inside the failure signal itself.
    connect(flash, &flashcontrol::moviefailed, &receiver, [&](const QString &movie) {
        failures << movie;
        flash->setMovie(next);
    });
    QSignalSpy ready(flash, &flashcontrol::OnReadyStateChange);

    flash->setMovie(failing);

    // Only the next movie's ready arrives, and just one failure is recorded.
    QVERIFY(ready.wait(loadtimeout));
    QCOMPARE(failures, QStringList{failing});
    QCOMPARE(flash->movie(), next);
    QCOMPARE(flash->totalframes(), 30);
}

void tst_flashcontrol::followsredirect()
{
    // On the host the movie was asked of, a redirect is followed.
    const QString real = put(QStringLiteral("moved.swf"), plain(30));
    // The host answers old.swf with a redirect to moved.swf on the same host.
    QVERIFY(hosts.addfault(QStringLiteral("resource:/swf/old.swf=redirect:/swf/moved.swf")));
    const auto clear = qScopeGuard([this] { hosts.clearfaults(); });
    QVERIFY(load(hosts.baseurl(devhost::resource) + QStringLiteral("/swf/old.swf")));
    QCOMPARE(flash->totalframes(), 30);

    // To another port it is not: the movie fails and the host is not asked.
    redirector elsewhere(real);
    QVERIFY(elsewhere.listen(QHostAddress::LocalHost));
    hostlog.clear();
    QSignalSpy failed(flash, &flashcontrol::moviefailed);
    // Names a port other than the host's.
    flash->setMovie(QStringLiteral("http://127.0.0.1:%1/old.swf").arg(elsewhere.serverPort()));
    QVERIFY(failed.wait(loadtimeout));
    // The redirect was not followed: the host never saw a request for moved.swf.
    QVERIFY(!hostlog.join(u'\n').contains(QLatin1String("/swf/moved.swf")));
}

void tst_flashcontrol::volume()
{
    const QString url = put(QStringLiteral("quiet.swf"), plain(300));
    const QString volume = QStringLiteral("document.querySelector('#stage > *').volume");

    // Set before the movie: the load resets the player, the level comes back.
    flash->setvolumelevel(32750);
    QVERIFY(load(url));
    QCOMPARE(flash->volumelevel(), 32750);
    WAIT_COMPARE(pagevalue(volume).toDouble(), 0.5, 5000);

    // And while it plays.
    flash->setvolumelevel(0);
    // A level of 0 reaches the page as 0.0 while the movie plays.
    WAIT_COMPARE(pagevalue(volume).toDouble(), 0.0, 5000);
    // 70000 reads back as 65500, and the page shows 1.0.
    flash->setvolumelevel(70000);
    QCOMPARE(flash->volumelevel(), 65500);
    WAIT_COMPARE(pagevalue(volume).toDouble(), 1.0, 5000);
}

void tst_flashcontrol::commandsfromanotherthread()
{
    // The progress thread polls the getters and may stop the movie itself.
    QVERIFY(load(put(QStringLiteral("threaded.swf"), plain(300))));
    WAIT_VERIFY(flash->currentframe() >= 2, frametimeout);

    // Largest sum seen by the poller thread.
    int seen = -1;
    // Reads all four getters 1000 times from another thread, then stops the movie from that
    // thread.
    QThread *poller = QThread::create([this, &seen] {
        for (int i = 0; i < 1000; ++i)
            seen = std::max(seen, flash->currentframe() + flash->totalframes() + flash->PercentLoaded()
                                      + int(flash->isplaying()));
        flash->stop();
    });
    poller->start();
    // Waits up to 10 s for the thread to finish before it is deleted.
    WAIT_VERIFY(poller->isFinished(), 10000);
    delete poller;
    // totalframes 300 plus PercentLoaded 100 already gives 400, so the bound holds only if the
    // other thread read real values.
    QVERIFY(seen >= 400);
    // The stop issued from the other thread takes effect.
    WAIT_VERIFY(!flash->isplaying(), frametimeout);

    // A seek and a play, both issued from another thread.
    QThread *seeker = QThread::create([this] {
        flash->gotoframe(150);
        flash->play();
    });
    seeker->start();
    WAIT_VERIFY(seeker->isFinished(), 10000);
    delete seeker;
    // Playing again at frame 150 or later.
    WAIT_VERIFY(flash->isplaying() && flash->currentframe() >= 150, frametimeout);
}

void tst_flashcontrol::hiddenplays()
{
    // The player page is hidden whenever another page of the main window is
    // shown; the movie plays on meanwhile.
    QVERIFY(load(put(QStringLiteral("hidden.swf"), plain(300))));
    WAIT_VERIFY(flash->currentframe() >= 2, frametimeout);
    // A 50 ms interval that counts beats while the page is hidden.
    QVERIFY(pagevalue(QStringLiteral("window.beats = 0; window.beat = setInterval(function () { "
                                     "window.beats++; }, 50); true"))
                .toBool());
    // Hiding the widget hides the page, as a switch to another page of the main window would.
    flash->hide();
    const int before = flash->currentframe();
    webtest::run(2000);
    // 2 s at 50 ms is about 40 beats; a throttled page would get about 2. The interval is cleared
    // in the same evaluation.
    const int beats = pagevalue(QStringLiteral("clearInterval(window.beat); window.beats")).toInt();
    const int after = flash->currentframe();
    flash->show();
    QVERIFY(QTest::qWaitForWindowExposed(flash));
    // A throttled page gets about one beat a second.
    QVERIFY2(beats >= 15, qPrintable(QString::number(beats)));
    // Frames still advance by at least 10 while hidden.
    QVERIFY2(after >= before + 10, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    QVERIFY(flash->isplaying());
}

void tst_flashcontrol::survivesrenderercrash()
{
    QVERIFY(load(put(QStringLiteral("crash.swf"), plain(300))));
    WAIT_VERIFY(flash->currentframe() >= 2, frametimeout);
    auto *view = flash->findChild<QWebEngineView *>();
    QVERIFY(view);
    // Renderer process of the player page; it must be a real pid.
    const qint64 pid = view->page()->renderProcessPid();
    QVERIFY(pid > 0);

    QSignalSpy ready(flash, &flashcontrol::OnReadyStateChange);
    // Killed with signal 9; the spy exists beforehand, so the reload's ready is caught.
    QCOMPARE(QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-9"), QString::number(pid)}), 0);
    // The movie comes back on a new page and plays from the start.
    QVERIFY(ready.wait(loadtimeout));
    // The page now runs in a new renderer process.
    QVERIFY(view->page()->renderProcessPid() != pid);
    WAIT_VERIFY(flash->isplaying() && flash->currentframe() >= 2, frametimeout);
    // Playing from the start on the restarted page, with the full frame count.
    QCOMPARE(flash->totalframes(), 300);
}

void tst_flashcontrol::failsaftertwocrashes()
{
    // A movie that takes the page's process down would do it again after
    // every restart: the second time, it has failed.
    QVERIFY(load(put(QStringLiteral("crashes.swf"), plain(300))));
    auto *view = flash->findChild<QWebEngineView *>();
    QVERIFY(view);
    QSignalSpy ready(flash, &flashcontrol::OnReadyStateChange);
    QSignalSpy failed(flash, &flashcontrol::moviefailed);

    const qint64 first = view->page()->renderProcessPid();
    QCOMPARE(QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-9"), QString::number(first)}), 0);
    QVERIFY(ready.wait(loadtimeout));
    // The first crash only restarts the page.
    QCOMPARE(failed.size(), 0);

    const qint64 second = view->page()->renderProcessPid();
    QVERIFY(second > 0 && second != first);
    QCOMPARE(QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-9"), QString::number(second)}), 0);
    // The second crash is reported as a failure of the current movie.
    QVERIFY(failed.wait(loadtimeout));
    QCOMPARE(failed.first().first().toString(), flash->movie());
    // Only the ready from the first restart; none follows the second crash.
    QCOMPARE(ready.size(), 1);
    QCOMPARE(flash->PercentLoaded(), 0);
    QCOMPARE(flash->isplaying(), false);

    // The page comes back empty, and the next movie plays.
    QVERIFY(load(put(QStringLiteral("aftercrashes.swf"), plain(30))));
    // The next load starts a fresh renderer process.
    QVERIFY(view->page()->renderProcessPid() != second);
    WAIT_VERIFY(flash->currentframe() >= 2, frametimeout);
    // The new movie adds no failure.
    QCOMPARE(failed.size(), 1);
}

void tst_flashcontrol::supersededpreparation()
{
    // A movie replaced while it is being prepared: the preparation runs on
    // after its load is gone, and what it brings back is dropped.
    QSignalSpy ready(flash, &flashcontrol::OnReadyStateChange);
    QSignalSpy failed(flash, &flashcontrol::moviefailed);
    // A zlib-compressed 300-frame movie with a 40 << 20 byte (40 MiB) tag in frame 1, so preparing
    // it takes a while.
    flash->setMovie(put(QStringLiteral("heavy.swf"), zlib(intoframe1(plain(300), swfwriter::tag(87, QByteArray(40 << 20, '\x11'))))));
    // The load object for this movie, a child of the control, found right after setMovie.
    movieload *first = flash->findChild<movieload *>();
    QVERIFY(first);
    // The guarded pointer shows when the superseded load object has been destroyed.
    const QPointer<movieload> alive(first);
    QSignalSpy prepared(first, &movieload::prepared);
    // The replacement movie is set from a queued connection, so it arrives while the first load is
    // preparing.
    const QString next = put(QStringLiteral("next.swf"), plain(40));
    // Queued before the preparation starts, so it runs while it works.
    connect(first, &movieload::preparing, flash, [this, next] { flash->setMovie(next); }, Qt::QueuedConnection);

    // The first load object has to be destroyed, which is why only one ready is expected.
    WAIT_VERIFY(!alive, loadtimeout);
    QVERIFY(ready.wait(loadtimeout));
    QCOMPARE(flash->movie(), next);
    QCOMPARE(flash->totalframes(), 40);
    WAIT_VERIFY(flash->currentframe() >= 2, frametimeout);
    // Whatever the discarded preparation produced is dropped without a signal.
    QCOMPARE(prepared.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(ready.size(), 1);
}

void tst_flashcontrol::pagepermissions_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QVariant>("expected");

    // Each row sets window.probe from a page action that must be refused. The result column is
    // polled until it equals the expected value.
    QTest::newRow("no new windows") << QStringLiteral("window.probe = window.open('about:blank') === null;")
                                    << QStringLiteral("window.probe") << QVariant(true);
    QTest::newRow("no local files") << QStringLiteral(
        "window.probe = 'pending'; const x = new XMLHttpRequest();"
        "x.onload = function () { window.probe = 'read'; };"
        "x.onerror = function () { window.probe = 'refused'; };"
        "try { x.open('GET', 'file:///etc/hostname'); x.send(); } catch (e) { window.probe = 'refused'; }")
                                    << QStringLiteral("window.probe") << QVariant(QStringLiteral("refused"));
    QTest::newRow("no dialogs") << QStringLiteral("alert('x'); window.probe = confirm('y') || prompt('z') !== null;")
                                << QStringLiteral("window.probe") << QVariant(false);
    QTest::newRow("no location") << QStringLiteral(
        "window.probe = 'pending'; navigator.geolocation.getCurrentPosition("
        "function () { window.probe = 'granted'; }, function () { window.probe = 'denied'; });")
                                 << QStringLiteral("window.probe") << QVariant(QStringLiteral("denied"));
    QTest::newRow("no notifications") << QStringLiteral(
        "window.probe = 'pending'; Notification.requestPermission().then("
        "function (p) { window.probe = p; });")
                                      << QStringLiteral("window.probe") << QVariant(QStringLiteral("denied"));
}

void tst_flashcontrol::pagepermissions()
{
    QFETCH(QString, script);
    QFETCH(QString, result);
    QFETCH(QVariant, expected);

    QVERIFY(load(put(QStringLiteral("probe.swf"), plain(300))));
    // A trailing true gives the evaluation an answer to return; that answer is ignored.
    pagevalue(script + QStringLiteral(" true"));
    WAIT_COMPARE(pagevalue(result), expected, 10000);
}

void tst_flashcontrol::preloadedfirstmovie()
{
    // A control preloaded before its first movie fetches and compiles the
    // player's core out of sight, reports nothing, and then plays its first
    // movie as usual.
    flashcontrol fresh;
    // A new control, separate from the shared one, so its page has never loaded anything.
    fresh.resize(320, 240);
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    auto *view = fresh.findChild<QWebEngineView *>();
    QVERIFY(view);
    // Nothing is loaded while the window is being built.
    webtest::run(200);
    // 200 ms after showing, the view still has no address.
    QVERIFY(view->url().isEmpty());

    QSignalSpy preloaded(&fresh, &flashcontrol::preloaded);
    QSignalSpy ready(&fresh, &flashcontrol::OnReadyStateChange);
    QSignalSpy changed(&fresh, &flashcontrol::statechanged);
    fresh.preload();
    // Preload reports completion through its own signal.
    QVERIFY(preloaded.wait(loadtimeout));
    // One player, out of sight, kept for the first movie.
    QCOMPARE(pagevalue(&fresh, QStringLiteral("document.getElementById('stage').children.length")).toInt(), 1);
    // The single player element stays hidden until a movie is set.
    QCOMPARE(pagevalue(&fresh, QStringLiteral("document.getElementById('stage').children[0].style.visibility"))
                 .toString(),
             QStringLiteral("hidden"));
    // Preload emits neither ready nor a state change, and the getters stay at zero and false.
    QCOMPARE(ready.size(), 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(fresh.PercentLoaded(), 0);
    QCOMPARE(fresh.isplaying(), false);
    // Its sound output is suspended until a movie comes: a running one wakes
    // the engine's audio threads hundreds of times a second.
    const QString soundrunning = QStringLiteral("window.sunnyleafsoundrunning()");
    // The page's helper reports the sound output as not running after preload.
    WAIT_COMPARE(pagevalue(&fresh, soundrunning).toBool(), false, 10000);

    // From here on the player's files cannot be had: the movie plays on
    // what the preload brought in.
    const auto restore = qScopeGuard([] { qputenv("SUNNYLEAF_RUFFLE_DIR", SUNNYLEAF_TEST_RUFFLE_DIR); });
    // local.path() holds no player files, so the lookup fails for the rest of the test; the guard
    // restores the variable.
    qputenv("SUNNYLEAF_RUFFLE_DIR", local.path().toLocal8Bit());
    QVERIFY(flashcontrol::ruffledirectory().isEmpty());
    // The movie must play on the player that preload already loaded.
    fresh.setMovie(put(QStringLiteral("preloaded.swf"), plain(300)));
    fresh.setLoop(false);
    QVERIFY(ready.wait(loadtimeout));
    WAIT_VERIFY(fresh.isplaying() && fresh.currentframe() >= 2, frametimeout);
    QCOMPARE(fresh.totalframes(), 300);
    // A playing movie resumes the sound output.
    QCOMPARE(pagevalue(&fresh, soundrunning).toBool(), true);
    // The same player, now shown.
    QCOMPARE(pagevalue(&fresh, QStringLiteral("document.getElementById('stage').children.length")).toInt(), 1);
    // The same single element, now with its visibility style removed.
    QCOMPARE(pagevalue(&fresh, QStringLiteral("document.getElementById('stage').children[0].style.visibility"))
                 .toString(),
             QString());

    // Asked again with a movie there, it leaves the movie alone.
    fresh.preload();
    // A second preload still signals, but leaves the playing movie as it was.
    QVERIFY(preloaded.wait(loadtimeout));
    QVERIFY(fresh.isplaying());
    // The ready count is still the single one from the movie load.
    QCOMPARE(ready.size(), 1);
}

SUNNYLEAF_WEBTEST_MAIN(tst_flashcontrol)

#include "tst_flashcontrol.moc"
