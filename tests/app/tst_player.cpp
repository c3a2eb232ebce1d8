#include "chrome/popupdialog.h"
#include "app/widget.h"
#include "catalogue/griditem.h"
#include "catalogue/griditemarea.h"
#include "library/userlibrary.h"
#include "platform/processwide.h"
#include "playback/playercontroller.h"
#include "chrome/panelframe.h"
#include "playback/playlistmodel.h"
#include "playback/uivideo.h"
#include "res/resources.h"
#include "tests/catalogue/testcatalogue.h"
#include "tests/web/webtestmain.h"
#include "web/browserview.h"
#include "web/flashcontrol.h"

#include <QApplication>
#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QItemSelectionModel>
#include <QListView>
#include <QMediaPlayer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QtMessageHandler defaulthandler = nullptr;

// Noise of a test machine: no window masks offscreen, no sound server.
void quietnoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support setting window masks")) ||
        message.contains(QLatin1String("PulseAudio")) || message.contains(QLatin1String("Failed to connect")))
        return;
    defaulthandler(type, context, message);
}

const QString host = QStringLiteral("http://127.0.0.1:9");

const QList<directoryrow> directory = {
    {9, itemkind::song, "tongyaohead"},
    {10, itemkind::song, "yingwenhead"},
    {12, itemkind::game, "yizhihead"},
};

// Category 10 is the big one, queued whole by a song click.
constexpr int bigcategory = 5000;

// Songs /swf/9/1..3.swf, games /swf/12/1..2.swf, tracks /mp3/1..2.mp3.
QList<ContentItem> fixtureitems()
{
    QList<ContentItem> items = makeitems(9, itemkind::song, 3) + makeitems(12, itemkind::game, 2) + makeitems(10, itemkind::song, bigcategory);
    QList<ContentItem> tracks = makeitems(200, itemkind::track, 2);
    for (int i = 0; i < tracks.size(); ++i) {
        tracks[i].url = QStringLiteral("/mp3/%1.mp3").arg(i + 1);
        tracks[i].name = QStringLiteral("儿歌 %1").arg(i + 1);
    }
    return items + tracks;
}

// The playlist becomes `keys` with names of their own, none current.
void fill(uivideo *list, const QStringList &keys, const QStringList &names = {})
{
    playlisttable rows;
    for (qsizetype i = 0; i < keys.size(); ++i)
        rows.append(i < names.size() && !names.at(i).isEmpty() ? names.at(i) : QStringLiteral("名字 ") + keys.at(i),
                    keys.at(i));
    list->setrows(rows, -1);
}

QPushButton *button(const Widget &w, const char *name)
{
    return w.playerpage()->findChild<QPushButton *>(QLatin1String(name));
}

// The countdown's timer, driven by hand where the steps are counted.
QTimer *countdowntimer(const Widget &w)
{
    return w.controller()->findChild<QTimer *>();
}

QSlider *flashslider(const Widget &w)
{
    return w.playerpage()->findChild<QSlider *>(QStringLiteral("slider"));
}

} // namespace

class tst_player : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void flashstart();
    void downloadedcopyfirst();
    void audiostart_data();
    void audiostart();
    void flashstartendsaudio();
    void startwithnothingselected();
    void localfileafteraudio();
    void missinglocalfile();
    void localfilesonlyfromtheuser();
    void pauseandresume();
    void countdown();
    void countdownnamesthecomingtrack();
    void failureoutcomes_data();
    void failureoutcomes();
    void countdownrestart();
    void withoutadvertisement();
    void unreachableportalturnsadvertisementson();
    void sideadvertisementgone();
    void favourite();
    void volumeandmute();
    void removeandclear();
    void playlistpersists();
    void unchangedlistisnotwrittenagain();
    void bigcategorypersists();
    void longlistshowsitscurrentrow_data();
    void longlistshowsitscurrentrow();
    void playlistpanel();
    void escapetogglesfullscreen();
    void missingplayer();

private:
    QTemporaryDir *home = nullptr;
};

void tst_player::initTestCase()
{
    defaulthandler = qInstallMessageHandler(quietnoise);
    sunnyleaf_initresources();
    QStandardPaths::setTestModeEnabled(true);
    // Hosts that refuse at once: movies, pages and thumbnails fail fast.
    for (const char *name : {"SUNNYLEAF_PORTAL_HOST", "SUNNYLEAF_RESOURCE_HOST", "SUNNYLEAF_IMAGE_HOST",
                             "SUNNYLEAF_UPDATE_HOST"})
        qputenv(name, host.toLatin1());
    home = new QTemporaryDir;
    QVERIFY(home->isValid());
    QVERIFY(QDir::setCurrent(home->path()));
    QVERIFY(writecatalogue(directory, fixtureitems()));
}

void tst_player::cleanupTestCase()
{
    qInstallMessageHandler(defaulthandler);
    delete home;
}

void tst_player::init()
{
    QFile::remove(QStringLiteral("userinfo.db"));
    movieloadedevent.reset();
}

void tst_player::flashstart()
{
    Widget w;
    uivideo *list = w.playerpage();
    fill(list, {"/swf/9/1.swf", "/swf/12/1.swf", "/swf/9/2.swf"});
    list->setcurrent(1);
    w.playerpage()->controlpanel()->hide();

    // A game: the player page, the panel back, the transport off.
    w.play(0);
    QCOMPARE(w.shownmainpage(), mainpage::video);
    QVERIFY(!w.playerpage()->controlpanel()->isHidden());
    QCOMPARE(w.playerpage()->flash()->movie(), host + "/swf/12/1.swf");
    QCOMPARE(w.playerpage()->flash()->loop(), false);
    for (const char *name : {"play", "pause", "previous", "next", "statemenu"}) {
        QVERIFY2(!button(w, name)->isEnabled(), name);
        // Drawn faded, not like a working button.
        QVERIFY2(qobject_cast<QGraphicsOpacityEffect *>(button(w, name)->graphicsEffect()), name);
    }
    QVERIFY(!flashslider(w)->isEnabled());
    QVERIFY(!w.playerpage()->findChild<QLabel *>(QStringLiteral("time"))->isEnabled());
    QVERIFY(button(w, "play")->styleSheet().contains("background-position: right"));

    // The next song turns them on again and wakes the progress thread.
    QSignalSpy follows(w.controller(), &playercontroller::followmovie);
    w.playnext();
    QCOMPARE(list->current(), 2);
    QCOMPARE(w.playerpage()->flash()->movie(), host + "/swf/9/2.swf");
    for (const char *name : {"play", "pause", "previous", "next", "statemenu"}) {
        QVERIFY2(button(w, name)->isEnabled(), name);
        QVERIFY2(!button(w, name)->graphicsEffect(), name);
    }
    QVERIFY(flashslider(w)->isEnabled());
    QCOMPARE(follows.count(), 1);
    QCOMPARE(follows.at(0).at(0).toInt(), w.controller()->currentserial());

    // List loop wraps from the last row to the first.
    w.playnext();
    QCOMPARE(list->current(), 0);
    w.playprevious();
    QCOMPARE(list->current(), 2);
}

void tst_player::downloadedcopyfirst()
{
    userlibrary::createuserdb();
    const QString path = QDir::current().filePath(QStringLiteral("download/儿歌/名字'1.swf"));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile copy(path);
    QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write("FWS") == 3);
    copy.close();
    QVERIFY(userlibrary::adddownload(9, itemkind::song, "名字", 9001, "t", "/swf/9/1.swf", "/pic/9/1.png", path));
    Widget w;
    uivideo *list = w.playerpage();
    fill(list, {"/swf/9/1.swf", "/swf/9/2.swf"});
    list->setcurrent(0);
    w.playselected();
    QCOMPARE(w.playerpage()->flash()->movie(), path);
    w.playnext();
    QCOMPARE(w.playerpage()->flash()->movie(), host + "/swf/9/2.swf");
    // The recorded copy gone: the host's, as for any row.
    QVERIFY(QFile::remove(path));
    w.playprevious();
    QCOMPARE(w.playerpage()->flash()->movie(), host + "/swf/9/1.swf");
    QVERIFY(userlibrary::isdownloaded("/swf/9/1.swf"));
}

void tst_player::audiostart_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("address");
    QTest::newRow("play") << "play" << host + "/mp3file/mp3/2.mp3";
    QTest::newRow("next") << "next" << host + "/mp3file/mp3/2.mp3";
    QTest::newRow("previous") << "previous" << host + "/mp3file//mp3/2.mp3";
    QTest::newRow("selected") << "selected" << host + "/mp3file//mp3/2.mp3";
}

void tst_player::audiostart()
{
    QFETCH(QString, start);
    QFETCH(QString, address);
    Widget w;
    w.show();
    uivideo *list = w.playerpage();
    fill(list, {"/mp3/2.mp3", "/mp3/2.mp3", "/mp3/2.mp3"});
    list->setcurrent(1);
    w.playerpage()->stateseta();
    if (start == "play")
        w.play(0);
    else if (start == "next")
        w.playnext();
    else if (start == "previous")
        w.playprevious();
    else
        w.playselected();

    QCOMPARE(list->current(), 1);
    QCOMPARE(w.playerpage()->mediaobject()->source().toString(), address);
    QVERIFY(!w.playerpage()->seekslider()->isHidden());
    QVERIFY(flashslider(w)->isHidden());
    QVERIFY(!w.playerpage()->nowplaying()->isHidden());
    QCOMPARE(w.playerpage()->nowplaying()->text(), QStringLiteral("当前播放：名字 /mp3/2.mp3"));
    // Across the top of the stage, clear of the playlist panel: its buttons
    // and first row are what a click there reaches.
    w.showmainpage(mainpage::video);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    uivideo *page = w.playerpage();
    const QRect line = page->nowplaying()->geometry();
    const QRect panel = page->playlistframe()->geometry();
    QCOMPARE(line, QRect(0, 0, page->pagestack()->width(), 39));
    QVERIFY(!line.intersects(panel));
    QVERIFY(line.width() > 300);
    auto *close = page->findChild<QPushButton *>(QStringLiteral("close"));
    QCOMPARE(page->childAt(close->mapTo(page, close->rect().center())), close);
    QListView *rows = page->playlistwidget();
    const QPoint firstrow = rows->visualRect(rows->model()->index(0, 0)).center();
    QCOMPARE(page->childAt(rows->viewport()->mapTo(page, firstrow)), rows->viewport());
    QCOMPARE(w.playerpage()->flash()->movie(), QDir::currentPath() + "/waitlogo.swf");
    QVERIFY(button(w, "play")->styleSheet().contains("background-position: right"));
}

void tst_player::flashstartendsaudio()
{
    Widget w;
    w.show();
    uivideo *list = w.playerpage();
    fill(list, {"/mp3/1.mp3", "/swf/9/1.swf"});
    list->setcurrent(0);
    w.play(0);
    QVERIFY(!w.playerpage()->nowplaying()->isHidden());

    // The end of a track plays the next row, here a movie, from the event
    // loop.
    w.playerpage()->playfinish();
    QTRY_COMPARE(list->current(), 1);
    QVERIFY(w.playerpage()->nowplaying()->isHidden());
    QVERIFY(w.playerpage()->seekslider()->isHidden());
    QVERIFY(!flashslider(w)->isHidden());
    QVERIFY(w.playerpage()->mediaobject()->playbackState() != QMediaPlayer::PlayingState);
    QVERIFY(!w.playerpage()->audioplaying());
    QCOMPARE(w.playerpage()->flash()->movie(), host + "/swf/9/1.swf");
}

void tst_player::startwithnothingselected()
{
    // A restored playlist has rows but none current: the play button starts
    // the first row, once.
    Widget w;
    uivideo *list = w.playerpage();
    fill(list, {"/swf/9/3.swf", "/swf/9/2.swf"});
    QCOMPARE(list->current(), -1);
    w.playerpage()->on_play_clicked();
    QCOMPARE(w.controller()->currentserial(), 1);
    QCOMPARE(list->current(), 0);
    QCOMPARE(w.playerpage()->flash()->movie(), host + "/swf/9/3.swf");

    // With the row selected the button resumes instead.
    w.playerpage()->on_play_clicked();
    QCOMPARE(w.controller()->currentserial(), 1);
}

void tst_player::localfileafteraudio()
{
    // A file from the shell during a track after a game: the track stops,
    // the movie plays with the transport on.
    Widget w;
    w.show();
    uivideo *list = w.playerpage();
    fill(list, {"/swf/12/1.swf", "/mp3/1.mp3"});
    list->setcurrent(0);
    w.play(0);
    w.playnext();
    // The track's transport works although the game turned it off.
    QVERIFY(button(w, "pause")->isEnabled());
    QVERIFY(!w.playerpage()->seekslider()->isHidden());

    const QString path = QDir::current().filePath(QStringLiteral("本地.swf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("FWS") == 3);
    file.close();
    w.playlocalfile(path);
    QVERIFY(w.playerpage()->mediaobject()->playbackState() != QMediaPlayer::PlayingState);
    QVERIFY(w.playerpage()->seekslider()->isHidden());
    QVERIFY(!flashslider(w)->isHidden());
    QVERIFY(w.playerpage()->nowplaying()->isHidden());
    QVERIFY(button(w, "pause")->isEnabled());
    QCOMPARE(w.playerpage()->flash()->movie(), path);
    QCOMPARE(list->count(), 1);
    // The row shows the file's name and is the user's own.
    QCOMPARE(list->name(0), QStringLiteral("本地.swf"));
    QCOMPARE(list->key(0), playlisttable::filekey(path));
    QVERIFY(list->isuserfile(0));
    QVERIFY(button(w, "play")->styleSheet().contains("background-position: right"));
}

void tst_player::missinglocalfile()
{
    // A file opened from the shell and gone by the time it plays: the user
    // is told, the stage shows the placeholder and nothing looks like playing.
    Widget w;
    w.show();
    const QString path = QDir::current().filePath(QStringLiteral("不见了.swf"));
    w.playlocalfile(path);
    popupdialog *told = nullptr;
    QTRY_VERIFY((told = w.findChild<popupdialog *>()) && told->isVisible());
    QVERIFY(told->findChild<QLabel *>(QStringLiteral("content"))->text().contains(QStringLiteral("不见了.swf")));
    QCOMPARE(w.playerpage()->flash()->movie(), uivideo::placeholdermovie());
    QVERIFY(button(w, "play")->styleSheet().contains("play.png);\nbackground-position: left"));
    QCOMPARE(flashslider(w)->value(), 0);
    told->accept();
    QTRY_VERIFY(!w.findChild<popupdialog *>());
}

void tst_player::localfilesonlyfromtheuser()
{
    const QString path = QDir::current().filePath(QStringLiteral("自己的.swf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("FWS") == 3);
    file.close();
    const auto told = [](Widget &w) {
        popupdialog *message = nullptr;
        if (!QTest::qWaitFor([&] { return (message = w.findChild<popupdialog *>()) && message->isVisible(); }))
            return QString();
        const QString text = message->findChild<QLabel *>(QStringLiteral("content"))->text();
        delete message;
        return text;
    };

    {
        // Catalogue rows keyed like the file: neither reads it.
        Widget w;
        w.show();
        uivideo *list = w.playerpage();
        fill(list, {playlisttable::filekey(path), path});
        list->setcurrent(0);
        w.playselected();
        QCOMPARE(w.playerpage()->flash()->movie(), uivideo::placeholdermovie());
        QCOMPARE(told(w), QStringLiteral("此内容暂不可用！"));
        w.playnext();
        QCOMPARE(QUrl(w.playerpage()->flash()->movie()), QUrl(host + path));

        // The same file handed over by the user plays, and still does after
        // a restart.
        w.playlocalfile(path);
        QCOMPARE(w.playerpage()->flash()->movie(), path);
        w.saveplaylist();
    }
    {
        Widget w;
        QTRY_VERIFY(w.playlistrestored());
        QVERIFY(w.playerpage()->isuserfile(0));
        w.playerpage()->setcurrent(0);
        w.playselected();
        QCOMPARE(w.playerpage()->flash()->movie(), path);
    }

    // A list an earlier version saved keyed the user's file by its path.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"));
        db.setDatabaseName(QStringLiteral("userinfo.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("drop table playlistkeys")));
        QVERIFY(q.exec(QStringLiteral("delete from playlist")));
        QVERIFY(q.prepare(QStringLiteral("insert into playlist values ('自己的.swf', ?)")));
        q.addBindValue(path);
        QVERIFY(q.exec());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("earlier"));
    Widget w;
    QTRY_VERIFY(w.playlistrestored());
    QVERIFY(w.playerpage()->isuserfile(0));
    w.playerpage()->setcurrent(0);
    w.playselected();
    QCOMPARE(w.playerpage()->flash()->movie(), path);
}

void tst_player::pauseandresume()
{
    // A pause right after a start leaves the progress thread's wake-up for
    // the started item in place.
    Widget w;
    movieloadedevent.set();
    w.playerpage()->on_pause_clicked();
    QVERIFY(movieloadedevent.wait(0));
    QVERIFY(button(w, "play")->styleSheet().contains("background-position: left"));
    QVERIFY(button(w, "pause")->styleSheet().startsWith("QPushButton{\nbackground-image: url(:res/panelbutton/pause.png);\nbackground-position: right"));
}

void tst_player::countdown()
{
    Widget w;
    w.show();
    uivideo *list = w.playerpage();
    fill(list, {"/swf/9/1.swf", "/swf/9/2.swf", "/swf/9/3.swf"});
    list->setcurrent(0);
    w.controller()->setadvertisements(true);

    w.adplay(int(playrequest::next));
    QVERIFY(countdowntimer(w)->isActive());
    QCOMPARE(countdowntimer(w)->interval(), 1000);
    QCOMPARE(w.shownmainpage(), mainpage::video);
    QCOMPARE(w.playerpage()->pagestack()->currentWidget(), w.playerpage()->loadingview());
    QVERIFY(!w.playerpage()->countdownlabel()->isHidden());
    QCOMPARE(w.playerpage()->loadingview()->requestedurl(), QUrl(host + "/desk/adm/loading.html"));

    // The timeouts are driven by hand: the label reads 5 5 4 3 2 1 and the
    // sixth timeout starts the item.
    countdowntimer(w)->stop();
    QStringList labels{w.playerpage()->countdownlabel()->text()};
    for (int timeout = 1; timeout <= 5; ++timeout) {
        w.adtimer();
        labels << w.playerpage()->countdownlabel()->text();
        QCOMPARE(list->current(), 0);
    }
    QStringList expected;
    for (int n : {5, 5, 4, 3, 2, 1})
        expected << QStringLiteral("广告倒计时<font color=#fa6400>%1</font>秒").arg(n);
    QCOMPARE(labels, expected);
    w.adtimer();
    QCOMPARE(list->current(), 1);
    QVERIFY(w.playerpage()->countdownlabel()->isHidden());
    QCOMPARE(w.playerpage()->pagestack()->currentWidget(), w.playerpage()->flash());
    QVERIFY(!countdowntimer(w)->isActive());
}

void tst_player::countdownnamesthecomingtrack()
{
    // A track plays and the next is asked for: while the advertisement
    // counts down, the line names the track to come, not the one paused.
    Widget w;
    w.show();
    uivideo *list = w.playerpage();
    fill(list, {"/mp3/1.mp3", "/mp3/2.mp3"}, {QStringLiteral("小星星"), QStringLiteral("两只老虎")});
    list->setcurrent(0);
    w.play(0);
    QCOMPARE(list->nowplaying()->text(), QStringLiteral("当前播放：小星星"));
    w.controller()->setadvertisements(true);

    list->on_next_clicked();
    countdowntimer(w)->stop();
    QVERIFY(!list->nowplaying()->isHidden());
    QCOMPARE(list->nowplaying()->text(), QStringLiteral("即将播放：两只老虎"));
    for (int timeout = 1; timeout <= 6; ++timeout)
        w.adtimer();
    QCOMPARE(list->current(), 1);
    QCOMPARE(list->nowplaying()->text(), QStringLiteral("当前播放：两只老虎"));
}

void tst_player::failureoutcomes_data()
{
    // The test hosts refuse every connection.
    QTest::addColumn<QString>("key");
    QTest::newRow("movie the host refuses") << "/swf/9/1.swf";
    QTest::newRow("local file that is no movie") << "notamovie.swf";
    QTest::newRow("track the host refuses") << "/mp3/1.mp3";
}

void tst_player::failureoutcomes()
{
    // Whatever fails, the player ends stopped where the user sees it: the
    // stopped look, time and progress at their start, not the last item's.
    QFETCH(QString, key);
    QString row = key;
    if (!key.startsWith(u'/')) {
        row = QDir::current().filePath(key);
        QFile file(row);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("<html>404</html>") > 0);
    }
    Widget w;
    w.show();
    uivideo *page = w.playerpage();
    fill(page, {row});
    page->setcurrent(0);
    // What the item played before left on the panel.
    page->timelabel()->setText(QStringLiteral("00:15/00:16"));
    page->sliderchange(937);

    w.playselected();
    QVERIFY(button(w, "play")->styleSheet().contains("play.png);\nbackground-position: right"));

    QTRY_VERIFY_WITH_TIMEOUT(button(w, "play")->styleSheet().contains("play.png);\nbackground-position: left"),
                             20000);
    QVERIFY(button(w, "pause")->styleSheet().contains("pause.png);\nbackground-position: right"));
    QCOMPARE(page->timelabel()->text(), QStringLiteral("00:00/00:00"));
    QCOMPARE(flashslider(w)->value(), 0);
    QVERIFY(!flashslider(w)->isHidden());
    QVERIFY(page->seekslider()->isHidden());
    QVERIFY(page->nowplaying()->isHidden());
    QCOMPARE(page->flash()->movie(), uivideo::placeholdermovie());
    QVERIFY(!page->audioplaying());
    QCOMPARE(page->current(), 0);
}

void tst_player::countdownrestart()
{
    // Next pressed twice during the countdown: counted again, started once.
    Widget w;
    uivideo *list = w.playerpage();
    fill(list, {"/swf/9/1.swf", "/swf/9/2.swf", "/swf/9/3.swf"});
    list->setcurrent(0);
    w.controller()->setadvertisements(true);
    w.playerpage()->on_next_clicked();
    countdowntimer(w)->stop();
    w.adtimer();
    w.adtimer();
    w.playerpage()->on_next_clicked();
    QCOMPARE(w.controller()->countdownleft(), 5);
    QCOMPARE(w.playerpage()->countdownlabel()->text(), QStringLiteral("广告倒计时<font color=#fa6400>5</font>秒"));
    countdowntimer(w)->stop();
    for (int timeout = 1; timeout <= 6; ++timeout)
        w.adtimer();
    QCOMPARE(list->current(), 1);
    // Nothing is left to fire a second start.
    QVERIFY(!countdowntimer(w)->isActive());
}

void tst_player::withoutadvertisement()
{
    // Before the update check: the start still comes from the event loop.
    Widget w;
    uivideo *list = w.playerpage();
    fill(list, {"/swf/9/1.swf", "/swf/9/2.swf"});
    list->setcurrent(0);
    QVERIFY(!w.controller()->advertisements());
    w.playerpage()->on_next_clicked();
    QCOMPARE(list->current(), 0);
    QCOMPARE(countdowntimer(w)->interval(), 0);
    QTRY_COMPARE(list->current(), 1);
    QCOMPARE(w.playerpage()->pagestack()->currentWidget(), w.playerpage()->flash());
    QVERIFY(w.playerpage()->countdownlabel()->isHidden());
    QVERIFY(!countdowntimer(w)->isActive());

    // Previous and next do nothing on an empty playlist.
    list->setrows({}, -1);
    w.playerpage()->on_previous_clicked();
    QVERIFY(!countdowntimer(w)->isActive());
}

void tst_player::unreachableportalturnsadvertisementson()
{
    // The loading page cannot be fetched: no text, so no "404-" in it.
    Widget w;
    QVERIFY(!w.controller()->advertisements());
    w.startupupdate();
    QTRY_VERIFY(w.controller()->advertisements());
}

void tst_player::sideadvertisementgone()
{
    // The test portal refuses: the error page stands in for the side
    // advertisement, and the view goes for good.
    Widget w;
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.advertview()->isHidden(), 20000);
    QVERIFY(w.advertisementgone());
    QVERIFY(w.advertview()->unreachable());
    w.switchfullscreen();
    w.switchfullscreen();
    QVERIFY(w.advertview()->isHidden());
}

void tst_player::favourite()
{
    Widget w;
    uivideo *list = w.playerpage();
    QPushButton *collect = button(w, "collect");
    fill(list, {"/swf/9/2.swf", "/tmp/本地'文件.swf"});

    // Nothing current: nothing to keep.
    w.playerpage()->on_collect_clicked();
    QVERIFY(userlibrary::listcollect().isEmpty());

    list->setcurrent(0);
    w.playselected();
    QVERIFY(collect->styleSheet().contains("collect.png"));
    w.playerpage()->on_collect_clicked();
    QVERIFY(userlibrary::iscollected("/swf/9/2.swf"));
    QCOMPARE(userlibrary::listcollect().constFirst().name, QStringLiteral("Item 9-2"));
    QVERIFY(collect->styleSheet().contains("collected.png"));
    w.playerpage()->on_collect_clicked();
    QVERIFY(!userlibrary::iscollected("/swf/9/2.swf"));
    QVERIFY(!collect->styleSheet().contains("collected.png"));

    // A file from the shell has no catalogue record: no empty favourite.
    list->setcurrent(1);
    w.playerpage()->on_collect_clicked();
    QVERIFY(userlibrary::listcollect().isEmpty());
}

void tst_player::volumeandmute()
{
    Widget w;
    auto *volume = w.playerpage()->findChild<QSlider *>(QStringLiteral("volslider"));
    QCOMPARE(w.playerpage()->flash()->volumelevel(), 32750);
    volume->setValue(100);
    QCOMPARE(w.playerpage()->flash()->volumelevel(), 65500);
    QCOMPARE(w.playerpage()->audiooutput()->volume(), 65500.0f / 65535.0f);

    w.playerpage()->on_pushButton_5_clicked();
    QCOMPARE(volume->value(), 0);
    QVERIFY(!volume->isEnabled());
    QCOMPARE(w.playerpage()->flash()->volumelevel(), 0);
    QCOMPARE(w.playerpage()->audiooutput()->volume(), 0.0f);
    w.playerpage()->on_pushButton_5_clicked();
    QCOMPARE(volume->value(), 50);
    QVERIFY(volume->isEnabled());
    QCOMPARE(w.playerpage()->flash()->volumelevel(), 32750);
}

void tst_player::removeandclear()
{
    Widget w;
    uivideo *list = w.playerpage();
    fill(list, {"a", "b", "c"});
    list->setcurrent(1);
    w.playerpage()->on_minus_clicked();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->key(0), "a");
    QCOMPARE(list->key(1), "c");
    w.playerpage()->on_clean_clicked();
    QCOMPARE(list->count(), 0);
    // An empty playlist: play only shows the page.
    w.play(0);
    QCOMPARE(w.shownmainpage(), mainpage::video);
    QVERIFY(w.playerpage()->flash()->movie().isEmpty());
}

void tst_player::playlistpersists()
{
    {
        Widget w;
        uivideo *list = w.playerpage();
        fill(list, {"/swf/9/3.swf", "/mp3/1.mp3", "/swf/9/1.swf"}, {QString(), QStringLiteral("妈妈's 歌")});
        list->setcurrent(2);
        w.saveplaylist();
    }
    Widget w;
    uivideo *list = w.playerpage();
    QTRY_VERIFY(w.playlistrestored());
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->key(0), "/swf/9/3.swf");
    QCOMPARE(list->key(1), "/mp3/1.mp3");
    QCOMPARE(list->name(1), QStringLiteral("妈妈's 歌"));
    QCOMPARE(list->key(2), "/swf/9/1.swf");
    QCOMPARE(list->current(), -1);

    // A list filled before the saved one is read wins over it.
    Widget next;
    uivideo *nextlist = next.playerpage();
    fill(nextlist, {"/swf/12/1.swf"});
    QTRY_VERIFY(next.playlistrestored());
    QCOMPARE(nextlist->count(), 1);
    QCOMPARE(nextlist->key(0), "/swf/12/1.swf");
}

void tst_player::unchangedlistisnotwrittenagain()
{
    // A list as it was read is not written back at quit, however long; any
    // change, and only a change, makes the next save write it.
    userlibrary::createuserdb();
    userlibrary::saveplaylists({{"一", "/swf/9/1.swf"}, {"二", "/swf/9/2.swf"}});
    Widget w;
    QTRY_VERIFY(w.playlistrestored());
    QCOMPARE(w.playerpage()->count(), 2);
    // Stands for anything that would show the file was written.
    userlibrary::saveplaylists({{"别的", "/swf/other.swf"}});
    w.saveplaylist();
    QCOMPARE(userlibrary::loadplaylist().size(), 1);

    w.playerpage()->setcurrent(1);
    w.playerpage()->on_minus_clicked();
    w.saveplaylist();
    QCOMPARE(userlibrary::loadplaylist(), (QList<playlistentry>{{"一", "/swf/9/1.swf"}}));
    userlibrary::saveplaylists({});
    w.saveplaylist();
    QVERIFY(userlibrary::loadplaylist().isEmpty());
}

void tst_player::bigcategorypersists()
{
    // A song click in a big category: the clicked song is current at once,
    // the category fills in around it in catalogue order, and the whole list
    // comes back in that order at the next start.
    QStringList keys;
    for (const ContentItem &item : makeitems(10, itemkind::song, bigcategory))
        keys.append(item.url);
    {
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.categoriesready());
        w.on_yingwenbutton_clicked();
        griditemarea *page = w.currentcategorypage();
        QVERIFY(page && page->tiles.size() == 20);
        QCOMPARE(page->itemcount, bigcategory);
        uivideo *list = w.playerpage();
        QTest::mouseClick(page->tiles.at(4), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(list->currentkey(), keys.at(4));
        QTRY_COMPARE(list->count(), bigcategory);
        QCOMPARE(list->current(), 4);
        QCOMPARE(w.playerpage()->currentkey(), keys.at(4));
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown.append(list->key(i));
        QCOMPARE(shown, keys);
        w.saveplaylist();
    }
    Widget w;
    QTRY_VERIFY(w.playlistrestored());
    const uivideo *video = w.playerpage();
    QCOMPARE(video->count(), bigcategory);
    QStringList restored;
    for (int i = 0; i < video->count(); ++i)
        restored.append(video->key(i));
    QCOMPARE(restored, keys);
    QCOMPARE(video->name(0), QStringLiteral("Item 10-1"));
    QCOMPARE(video->current(), -1);
}

void tst_player::longlistshowsitscurrentrow_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    // Longer than the view lays out in one pass: the row comes into view
    // once the layout reaches it.
    QTest::newRow("long, near the end") << 70000 << 69990;
    QTest::newRow("long, first row") << 70000 << 0;
    QTest::newRow("short") << 30 << 25;
}

void tst_player::longlistshowsitscurrentrow()
{
    QFETCH(int, rows);
    QFETCH(int, current);
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.switchpage(0, pagemode::player);
    QTRY_VERIFY(w.playlistrestored());
    uivideo *list = w.playerpage();
    playlisttable table;
    for (int i = 0; i < rows; ++i)
        table.append(QStringLiteral("儿歌 %1").arg(i), QStringLiteral("/swf/10/%1.swf").arg(i));
    list->setrows(table, current);
    auto *view = list->findChild<QListView *>(QStringLiteral("listWidget"));
    QVERIFY(view);
    QCOMPARE(view->currentIndex().row(), current);
    QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
    // Once the whole list is laid out, a click there finds the row.
    QTRY_COMPARE(view->indexAt(view->visualRect(view->currentIndex()).center()).row(), current);
}

void tst_player::playlistpanel()
{
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.switchpage(0, pagemode::player);
    QFrame *panel = w.playerpage()->playlistframe();
    QTRY_COMPARE(panel->width(), 150);

    w.playerpage()->on_playlistbutton_clicked();
    // Halfway the toggle does nothing: one animation at a time.
    QTRY_VERIFY(panel->width() > 0 && panel->width() < 150);
    w.playerpage()->on_close_clicked();
    QCOMPARE(w.playerpage()->findChildren<QPropertyAnimation *>().size(), 1);
    QTRY_COMPARE(panel->width(), 0);
    QTRY_COMPARE(w.playerpage()->findChildren<QPropertyAnimation *>().size(), 0);

    // Closed, the panel row's button is the way back, and a click on it
    // reopens the panel and hides it again.
    QPushButton *reopen = button(w, "playlistbutton");
    QVERIFY(reopen->isVisible());
    QTest::mouseClick(reopen, Qt::LeftButton);
    QTRY_COMPARE(panel->width(), 150);
    QTRY_VERIFY(reopen->isHidden());
}

void tst_player::escapetogglesfullscreen()
{
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(w.playerpage(), Qt::Key_Escape);
    QVERIFY(w.isfullscreenmode());
    QTest::keyClick(w.playerpage(), Qt::Key_Escape);
    QVERIFY(!w.isfullscreenmode());
}

void tst_player::missingplayer()
{
    // Without Ruffle the user is told once and the rest of the program works.
    QTemporaryDir empty;
    const QByteArray saved = qgetenv("SUNNYLEAF_RUFFLE_DIR");
    qputenv("SUNNYLEAF_RUFFLE_DIR", empty.path().toUtf8());
    QStringList shown;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&shown] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<popupdialog *>(top);
            if (dialog && dialog->isVisible()) {
                shown << dialog->findChild<QLabel *>(QStringLiteral("content"))->text();
                dialog->accept();
            }
        }
    });
    closer.start(10);
    {
        Widget w;
        closer.stop();
        QCOMPARE(shown, QStringList{QStringLiteral("未安装flash插件，请安装后重试！")});
        QVERIFY(!w.playerpage()->flash()->iscreated());
        uivideo *list = w.playerpage();
        fill(list, {"/swf/9/1.swf", "/mp3/1.mp3"});
        list->setcurrent(0);
        w.play(0);
        w.playnext();
        QCOMPARE(list->current(), 1);
        QVERIFY(!w.playerpage()->nowplaying()->isHidden());
    }
    qputenv("SUNNYLEAF_RUFFLE_DIR", saved);
}

SUNNYLEAF_WEBTEST_MAIN(tst_player)

#include "tst_player.moc"
