// The player's hand-over from one playlist row to the next, end to end: the
// real window, Flash control, audio player and progress thread, with the
// media served by the loopback hosts; and where a track's own requests go.

#include "app/widget.h"
#include "devhost.h"
#include "platform/processwide.h"
#include "playback/playercontroller.h"
#include "playback/threadslider.h"
#include "playback/playlistmodel.h"
#include "playback/uiaudio.h"
#include "playback/uivideo.h"
#include "res/resources.h"
#include "tests/catalogue/testcatalogue.h"
#include "tests/hostlog.h"
#include "tests/web/moviefixtures.h"
#include "tests/web/webtestmain.h"
#include "web/flashcontrol.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QItemSelectionModel>
#include <QListView>
#include <QMediaPlayer>
#include <QModelIndex>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// A fresh page compiles the player first, which is slow on a busy machine.
constexpr int loadtimeout = 30000;

// 30 frames at 15 per second: two seconds. The long one (40 s) cannot end
// while a test runs.
constexpr int shortframes = 30;
constexpr int longframes = 600;

const QString shortmovie = QStringLiteral("/swf/9/1.swf");
const QString longmovie = QStringLiteral("/swf/9/2.swf");
const QString lastmovie = QStringLiteral("/swf/9/3.swf");
const QString track = QStringLiteral("/mp3/101.mp3");
// Twenty seconds: long enough that where it stands comes from a seek, not
// from playing.
const QString longtrack = QStringLiteral("/mp3/102.mp3");
// Tracks whose host answers with a pointer to another port.
const QStringList awayanswers = {QStringLiteral("redirect"), QStringLiteral("hls"), QStringLiteral("dash")};
QString awaytrack(const QString &answer)
{
    return QStringLiteral("/mp3/away-%1.mp3").arg(answer);
}

ContentItem catalogueitem(itemkind cat, const QString &name, const QString &url)
{
    ContentItem item;
    item.dir = 9;
    item.cat = cat;
    item.name = name;
    item.point = 9000 + int(url.size());
    item.time = QStringLiteral("2020-01-01 000001");
    item.url = url;
    item.pic = QStringLiteral("/pic/9/1.png");
    return item;
}

bool runtool(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)
        || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

void addrow(uivideo *list, const QString &name, const QString &key)
{
    list->listmodel()->append(name, key);
}

// What the Flash control holds, for failure messages.
QString flashstate(const flashcontrol *flash)
{
    return QStringLiteral("movie %1, loaded %2, frame %3 of %4, playing %5")
        .arg(flash->movie())
        .arg(flash->PercentLoaded())
        .arg(flash->currentframe())
        .arg(flash->totalframes())
        .arg(flash->isplaying());
}

// Another port on this machine that a hostile host might point a track at:
// it answers every request with a 404 and counts the connections it gets. A
// client that came here waits for that answer before its track can fail, so
// the count is complete by then.
class bystander : public QObject
{
public:
    bool listen()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
        return server.listen(QHostAddress::LocalHost);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }

    int connections = 0;

private:
    QTcpServer server;
};

// A track's body that names where its media lies, as adaptive streams do
// (the DASH one long enough for the type to be found before its end).
QByteArray streamindex(const QString &kind, const QString &media)
{
    if (kind == QLatin1String("hls"))
        return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-PLAYLIST-TYPE:VOD\n"
               "#EXTINF:10.0,\n"
               + media.toUtf8() + "\n#EXT-X-ENDLIST\n";
    return "<?xml version=\"1.0\"?>\n"
           "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" minBufferTime=\"PT2S\""
           " mediaPresentationDuration=\"PT10S\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">"
           "<Period><AdaptationSet mimeType=\"audio/mpeg\" codecs=\"mp3\">"
           "<Representation id=\"a\" bandwidth=\"64000\"><BaseURL>"
           + media.toUtf8() + "</BaseURL><SegmentList duration=\"10\"><SegmentURL media=\"1\"/></SegmentList>"
           "</Representation></AdaptationSet></Period><!--" + QByteArray(4096, ' ') + "--></MPD>\n";
}

// The window with its progress thread connected as the program does it.
std::unique_ptr<Widget> makewindow()
{
    auto w = std::make_unique<Widget>();
    w->startprogressthread();
    return w;
}

} // namespace

class tst_playbackflow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void movieendstartsonenext_data();
    void movieendstartsonenext();
    void trackendstartsmovie();
    void nextbeforeplayerisup();
    void localmovieatstartstaysinfront_data();
    void localmovieatstartstaysinfront();
    void trackjumpstoagrooveclick();
    void trackstaysonitshost_data();
    void trackstaysonitshost();

private:
    bool put(const QString &path, const QByteArray &bytes);
    QString resource(const QString &key) const { return hosts.baseurl(devhost::resource) + key; }

    QTemporaryDir home;
    QTemporaryDir root;
    devhost hosts;
    QStringList hostlog;
    QString startdir;
};

bool tst_playbackflow::put(const QString &path, const QByteArray &bytes)
{
    const QString file = root.filePath(QStringLiteral("resource") + path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void tst_playbackflow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(!flashcontrol::ruffledirectory().isEmpty(), "run npm ci first: Ruffle is missing");
    QVERIFY(home.isValid());
    QVERIFY(root.isValid());
    for (const char *folder : {"portal", "resource", "image", "update"})
        QVERIFY(QDir(root.path()).mkpath(QString::fromLatin1(folder)));

    QVERIFY(put(shortmovie, moviefixtures::plain(shortframes)));
    QVERIFY(put(longmovie, moviefixtures::plain(longframes)));
    QVERIFY(put(lastmovie, moviefixtures::plain(longframes)));

    // About two seconds of tone, and twenty.
    QString error;
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("resource/mp3"))));
    for (const auto &[key, seconds] : {std::pair{track, "2"}, std::pair{longtrack, "20"}}) {
        const QString wave = root.filePath(QStringLiteral("tone.wav"));
        QVERIFY2(runtool(QStringLiteral("sox"),
                         {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"),
                          QStringLiteral("1"), wave, QStringLiteral("synth"), QString::fromLatin1(seconds),
                          QStringLiteral("sine"), QStringLiteral("440")},
                         &error),
                 qPrintable(error));
        QVERIFY2(runtool(QStringLiteral("lame"),
                         {QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("-b"),
                          QStringLiteral("64"), wave, root.filePath(QStringLiteral("resource") + key)},
                         &error),
                 qPrintable(error));
    }

    hosts.setlogfile(root.filePath(QStringLiteral("devhost.log")));
    connect(&hosts, &devhost::logged, this, [this](const QString &line) { hostlog << line; });
    QVERIFY2(hosts.start(root.path()), qPrintable(hosts.errorstring()));
    for (const QString &line : hosts.environment()) {
        const qsizetype at = line.indexOf(u'=');
        qputenv(line.left(at).toLatin1().constData(), line.mid(at + 1).toUtf8());
    }

    startdir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(home.path()));
    // With an album category, whose page the start fills once the
    // catalogue has been read.
    QList<ContentItem> items{catalogueitem(itemkind::song, QStringLiteral("短片"), shortmovie),
                             catalogueitem(itemkind::song, QStringLiteral("长片"), longmovie),
                             catalogueitem(itemkind::song, QStringLiteral("末片"), lastmovie),
                             catalogueitem(itemkind::track, QStringLiteral("小铃铛"), track),
                             catalogueitem(itemkind::track, QStringLiteral("长铃铛"), longtrack)};
    for (const QString &answer : awayanswers)
        items.append(catalogueitem(itemkind::track, QStringLiteral("远方"), awaytrack(answer)));
    QVERIFY(writecatalogue({{9, itemkind::song, QStringLiteral("tongyaohead")}, {232, itemkind::album, QStringLiteral("daquanhead")}},
                           items + makeitems(232, itemkind::album, 2)));
    QVERIFY(QDir().mkdir(QStringLiteral("cache")));
    // What the audio player shows in the Flash control, as installed.
    QFile placeholder(uivideo::placeholdermovie());
    const QByteArray logo = moviefixtures::plain(45);
    QVERIFY(placeholder.open(QIODevice::WriteOnly) && placeholder.write(logo) == logo.size());
}

void tst_playbackflow::cleanupTestCase()
{
    hosts.stop();
    QDir::setCurrent(startdir);
}

void tst_playbackflow::init()
{
    // The event is process-wide: a previous window's thread may have ended
    // without taking its last wake-up.
    movieloadedevent.reset();
    hostlog.clear();
    hosts.clearfaults();
}

void tst_playbackflow::movieendstartsonenext_data()
{
    // A slow second movie keeps the thread waiting on a movie that is set but
    // not loaded yet, where the first one's last frame must not count.
    QTest::addColumn<int>("delayms");
    QTest::newRow("next movie at once") << 0;
    QTest::newRow("next movie slow") << 1500;
}

void tst_playbackflow::movieendstartsonenext()
{
    QFETCH(int, delayms);
    if (delayms > 0)
        QVERIFY(hosts.addfault(QStringLiteral("resource:%1=delay:%2").arg(longmovie).arg(delayms)));
    std::unique_ptr<Widget> w = makewindow();
    uivideo *video = w->playerpage();
    uivideo *list = video;
    addrow(list, QStringLiteral("短片"), shortmovie);
    addrow(list, QStringLiteral("长片"), longmovie);
    addrow(list, QStringLiteral("末片"), lastmovie);
    list->setcurrent(0);
    auto *time = video->findChild<QLabel *>(QStringLiteral("time"));
    auto *slider = video->findChild<QSlider *>(QStringLiteral("slider"));
    QVERIFY(time && slider);

    // Everything the thread reports reaches the window queued and in order,
    // so these run after the program's own receivers and after any earlier
    // click has started its row.
    int clicks = 0;
    QStringList shorttexts;
    int shortslider = 0;
    bool followinglong = false;
    // Declared after what its slots write to, so it goes first.
    QObject receiver;
    connect(w->progressthread(), &threadslider::click, &receiver, [&] { ++clicks; });
    connect(w->progressthread(), &threadslider::changetime, &receiver, [&](const QString &text) {
        if (video->flash()->movie() == resource(shortmovie))
            shorttexts << time->text();
        else if (video->flash()->movie() == resource(longmovie) && text.endsWith(QLatin1String("/00:40")))
            followinglong = true;
    });
    connect(w->progressthread(), &threadslider::changeslider, &receiver, [&] {
        if (video->flash()->movie() == resource(shortmovie))
            shortslider = std::max(shortslider, slider->value());
    });
    QSignalSpy rows(list->playlistwidget()->selectionModel(), &QItemSelectionModel::currentRowChanged);

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->play(0);
    QCOMPARE(video->flash()->movie(), resource(shortmovie));

    // A second start ends the waits at once rather than at their timeouts.
    QVERIFY2(webtest::waitfor(
                 [&] {
                     return (list->current() == 1 && video->flash()->movie() == resource(longmovie)
                             && video->flash()->PercentLoaded() == 100)
                            || rows.size() > 1;
                 },
                 loadtimeout + 10000),
             qPrintable(flashstate(video->flash())));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0).value<QModelIndex>().row(), 1);
    // Once the thread reports on the second movie, every click it sent for
    // the first has been handled: exactly one, and one row further.
    QVERIFY2(webtest::waitfor([&] { return followinglong || clicks > 1 || rows.size() > 1; }, loadtimeout),
             qPrintable(flashstate(video->flash())));
    QCOMPARE(clicks, 1);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(list->current(), 1);
    QCOMPARE(video->flash()->movie(), resource(longmovie));
    QVERIFY2(!hostlog.join(u'\n').contains(lastmovie), qPrintable(hostlog.join(u'\n')));
    QVERIFY(video->flash()->isplaying());

    // The first movie's progress showed while it played.
    QVERIFY2(!shorttexts.isEmpty(), "no time for the first movie");
    static const QRegularExpression clock(QStringLiteral("^00:0[0-2]/00:02$"));
    for (const QString &text : std::as_const(shorttexts))
        QVERIFY2(clock.match(text).hasMatch(), qPrintable(text));
    QVERIFY2(shortslider > 0, qPrintable(QString::number(shortslider)));
}

void tst_playbackflow::trackendstartsmovie()
{
    std::unique_ptr<Widget> w = makewindow();
    uivideo *video = w->playerpage();
    uivideo *list = video;
    addrow(list, QStringLiteral("小铃铛"), track);
    addrow(list, QStringLiteral("长片"), longmovie);
    list->setcurrent(0);
    auto *time = video->findChild<QLabel *>(QStringLiteral("time"));
    auto *slider = video->findChild<QSlider *>(QStringLiteral("slider"));
    QVERIFY(time && slider);

    QStringList tracktexts;
    int clicks = 0;
    bool followingmovie = false;
    QObject receiver;
    connect(video->mediaobject(), &QMediaPlayer::positionChanged, &receiver, [&] { tracktexts << time->text(); });
    connect(w->progressthread(), &threadslider::click, &receiver, [&] { ++clicks; });
    connect(w->progressthread(), &threadslider::changetime, &receiver, [&](const QString &text) {
        if (video->flash()->movie() == resource(longmovie) && text.endsWith(QLatin1String("/00:40")))
            followingmovie = true;
    });
    QSignalSpy rows(list->playlistwidget()->selectionModel(), &QItemSelectionModel::currentRowChanged);
    QSignalSpy failed(video->flash(), &flashcontrol::moviefailed);

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Rows are picked some time after start-up, when the player page is up.
    {
        QSignalSpy up(video->flash(), &flashcontrol::OnReadyStateChange);
        video->flash()->setMovie(uivideo::placeholdermovie());
        QVERIFY(up.wait(loadtimeout));
    }
    w->play(0);

    // Audio mode: the seek slider instead of the movie's, the name on top
    // and the placeholder in the Flash control.
    QVERIFY(!video->seekslider()->isHidden());
    QVERIFY(slider->isHidden());
    QVERIFY(!video->nowplaying()->isHidden());
    QCOMPARE(video->nowplaying()->text(), QStringLiteral("当前播放：小铃铛"));
    QCOMPARE(video->flash()->movie(), uivideo::placeholdermovie());
    QCOMPARE(video->mediaobject()->source(), QUrl(resource(QStringLiteral("/mp3file") + track)));

    // The track really plays: its time moves past the first second.
    static const QRegularExpression running(QStringLiteral("^0:0[1-3] / 0:0[23]$"));
    WAIT_VERIFY(running.match(time->text()).hasMatch(), loadtimeout);
    QVERIFY(video->seekslider()->maximum() >= 1900);
    QCOMPARE(list->current(), 0);

    // Its end starts the next row, a movie, back in Flash mode.
    WAIT_VERIFY(list->current() == 1, loadtimeout);
    QCOMPARE(video->flash()->movie(), resource(longmovie));
    QVERIFY(video->seekslider()->isHidden());
    QVERIFY(!slider->isHidden());
    QVERIFY(video->nowplaying()->isHidden());
    QVERIFY(!video->audioplaying());

    // The thread follows the movie, and the track asked for no second start.
    QVERIFY2(webtest::waitfor([&] { return followingmovie || !failed.isEmpty(); }, loadtimeout),
             qPrintable(flashstate(video->flash())));
    QVERIFY2(failed.isEmpty(), qPrintable(flashstate(video->flash())));
    QVERIFY2(video->flash()->isplaying(), qPrintable(flashstate(video->flash())));
    QCOMPARE(clicks, 0);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(list->current(), 1);
    QVERIFY2(hostlog.join(u'\n').contains(QStringLiteral("/mp3file") + track), qPrintable(hostlog.join(u'\n')));

    // Every time the track showed was in the audio form (empty before the
    // track has a position or a length).
    QVERIFY(!tracktexts.isEmpty());
    static const QRegularExpression audioclock(QStringLiteral("^(0:0[0-3]( / 0:0[0-3])?)?$"));
    for (const QString &text : std::as_const(tracktexts))
        QVERIFY2(audioclock.match(text).hasMatch(), qPrintable(text));
}

void tst_playbackflow::nextbeforeplayerisup()
{
    // Play and next straight away, before the player page has come up: the
    // placeholder and the movie reach the page one right after the other.
    std::unique_ptr<Widget> w = makewindow();
    uivideo *video = w->playerpage();
    uivideo *list = video;
    addrow(list, QStringLiteral("小铃铛"), track);
    addrow(list, QStringLiteral("长片"), longmovie);
    list->setcurrent(0);
    bool followingmovie = false;
    QObject receiver;
    connect(w->progressthread(), &threadslider::changetime, &receiver, [&](const QString &text) {
        if (video->flash()->movie() == resource(longmovie) && text.endsWith(QLatin1String("/00:40")))
            followingmovie = true;
    });
    QSignalSpy ready(video->flash(), &flashcontrol::OnReadyStateChange);
    QSignalSpy failed(video->flash(), &flashcontrol::moviefailed);

    w->show();
    w->play(0);
    w->playnext();
    QCOMPARE(list->current(), 1);
    QCOMPARE(video->flash()->movie(), resource(longmovie));
    QVERIFY(video->nowplaying()->isHidden());

    QVERIFY2(webtest::waitfor([&] { return !ready.isEmpty() || !failed.isEmpty(); }, loadtimeout),
             qPrintable(flashstate(video->flash())));
    QVERIFY2(failed.isEmpty(), qPrintable(flashstate(video->flash())));
    QVERIFY2(webtest::waitfor([&] { return followingmovie; }, loadtimeout), qPrintable(flashstate(video->flash())));
    QVERIFY(video->flash()->isplaying());
}

void tst_playbackflow::localmovieatstartstaysinfront_data()
{
    // A movie file opened from the desktop starts the program, or reaches it
    // from a later launch while it is still starting.
    QTest::addColumn<bool>("handedover");
    QTest::newRow("first launch") << false;
    QTest::newRow("later launch") << true;
}

void tst_playbackflow::localmovieatstartstaysinfront()
{
    QFETCH(bool, handedover);
    const QString path = home.filePath(QStringLiteral("桌面/打开的.swf"));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    const QByteArray movie = moviefixtures::plain(longframes);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(movie) == movie.size());
    file.close();

    std::unique_ptr<Widget> w = makewindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(!w->categoriesready());
    if (handedover)
        w->receivehandoff(path.toLocal8Bit());
    else
        w->playgivenfile(path);
    QCOMPARE(w->shownmainpage(), mainpage::video);

    // The catalogue arrives and fills the album page behind the player.
    WAIT_VERIFY(w->categoriesready(), loadtimeout);
    QCOMPARE(w->shownmainpage(), mainpage::video);
    QCOMPARE(w->audioplayer()->itemstext, makeitems(232, itemkind::album, 2).constLast().url);

    // And the movie plays there: its frames go on.
    flashcontrol *flash = w->playerpage()->flash();
    WAIT_VERIFY(flash->currentframe() > 0, loadtimeout);
    const int seen = flash->currentframe();
    QVERIFY2(webtest::waitfor([&] { return flash->currentframe() >= seen + 10; }, loadtimeout), qPrintable(flashstate(flash)));
    QCOMPARE(flash->movie(), path);
    QCOMPARE(w->shownmainpage(), mainpage::video);
    QCOMPARE(w->playerpage()->count(), 1);
}

void tst_playbackflow::trackjumpstoagrooveclick()
{
    // A click on the audio slider's groove, with the track paused so that
    // only the seek can move it: the track and its time go there.
    std::unique_ptr<Widget> w = makewindow();
    uivideo *video = w->playerpage();
    addrow(video, QStringLiteral("长铃铛"), longtrack);
    video->setcurrent(0);
    auto *time = video->findChild<QLabel *>(QStringLiteral("time"));
    QSlider *seek = video->seekslider();
    QMediaPlayer *player = video->mediaobject();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->play(0);
    WAIT_VERIFY(seek->isEnabled() && seek->maximum() >= 19000 && player->position() >= 1000, loadtimeout);
    video->on_pause_clicked();
    WAIT_VERIFY(player->playbackState() == QMediaPlayer::PausedState, loadtimeout);
    QVERIFY2(player->position() < 8000, qPrintable(QString::number(player->position())));

    QTest::mouseClick(seek, Qt::LeftButton, {}, QPoint(seek->width() * 3 / 4, seek->height() / 2));

    WAIT_VERIFY(player->position() >= 13000 && player->position() <= 17000, loadtimeout);
    QVERIFY2(time->text().startsWith(QLatin1String("0:1")) && time->text().endsWith(QLatin1String(" / 0:20")),
             qPrintable(time->text()));
    QVERIFY2(qAbs(seek->value() - player->position()) < 1000, qPrintable(QString::number(seek->value())));
    QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
}

void tst_playbackflow::trackstaysonitshost_data()
{
    // The resource host sends the track's player to another port of this
    // machine: by a redirect, or by a body that is an adaptive stream's
    // index naming its media there. The good plugins' adaptive demuxers do
    // not work in Qt's pipeline; the bad plugins' older ones, where they are
    // installed, do and went there.
    QTest::addColumn<QString>("answer");
    QTest::newRow("redirect") << awayanswers.at(0);
    QTest::newRow("HLS playlist") << awayanswers.at(1);
    QTest::newRow("DASH manifest") << awayanswers.at(2);
}

void tst_playbackflow::trackstaysonitshost()
{
    QFETCH(QString, answer);
    bystander elsewhere;
    QVERIFY(elsewhere.listen());
    const QString key = awaytrack(answer);
    if (answer == QLatin1String("redirect"))
        QVERIFY(hosts.addfault(QStringLiteral("resource:/mp3file%1=redirect:%2").arg(key, elsewhere.url(track))));
    else
        QVERIFY(put(key, streamindex(answer, elsewhere.url(QStringLiteral("/media/1")))));

    std::unique_ptr<Widget> w = makewindow();
    uivideo *video = w->playerpage();
    addrow(video, QStringLiteral("远方"), key);
    video->setcurrent(0);
    QSignalSpy stopped(w->controller(), &playercontroller::stopped);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->play(0);
    QCOMPARE(video->mediaobject()->source(), QUrl(resource(QStringLiteral("/mp3file") + key)));

    // The track fails as one the host refuses, having asked only its host.
    WAIT_VERIFY(!stopped.isEmpty(), loadtimeout);
    QVERIFY2(loggedget(hostlog, QStringLiteral("/mp3file") + key), qPrintable(hostlog.join(u'\n')));
    QCOMPARE(elsewhere.connections, 0);
    QCOMPARE(video->timelabel()->text(), QStringLiteral("00:00/00:00"));
    QVERIFY(video->seekslider()->isHidden());
    QVERIFY(video->nowplaying()->isHidden());
    QVERIFY(!video->audioplaying());
    QCOMPARE(video->flash()->movie(), uivideo::placeholdermovie());
}

int main(int argc, char **argv)
{
    // As in the program: the movie scheme is known before the application exists.
    registerflashscheme();
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    tst_playbackflow test;
    return testmain::run(&test, argc, argv);
}

#include "tst_playbackflow.moc"
