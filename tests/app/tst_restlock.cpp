/*
 * Checks that the rest lock on the main window blocks playback once the day's allowance is used up
 * or runs out mid-countdown, and that a parent PIN lifts it. Each test builds a fresh Widget over
 * files in a private temporary home: init deletes the user database and settings file, and the
 * tests that need them rebuild them through writerest and useuptoday. The helper part looks up the
 * rest page's named controls so each test can type into them and click them. The last test checks
 * that the rest counter only runs while playback is active and the window is visible.
 */
#include "app/restkeeper.h"
#include "app/restpage.h"
#include "app/settingsstore.h"
#include "app/trayicon.h"
#include "app/widget.h"
#include "catalogue/griditem.h"
#include "catalogue/griditemarea.h"
#include "library/restpin.h"
#include "library/userlibrary.h"
#include "platform/settingsfile.h"
#include "playback/playercontroller.h"
#include "playback/uiaudio.h"
#include "playback/uivideo.h"
#include "res/resources.h"
#include "tests/catalogue/testcatalogue.h"
#include "tests/testfiles.h"
#include "tests/web/webtestmain.h"
#include "web/flashcontrol.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The handler that was in place before quietnoise, so unfiltered messages still reach it and
// cleanupTestCase can put it back.
QtMessageHandler defaulthandler = nullptr;

// Drops any message containing one of the three known phrases and passes every other message on
// unchanged.
void quietnoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support setting window masks")) ||
        message.contains(QLatin1String("PulseAudio")) || message.contains(QLatin1String("Failed to connect")))
        return;
    defaulthandler(type, context, message);
}

// Every host variable set in initTestCase gets this loopback address, so the tests need no network
// service.
const QString host = QStringLiteral("http://127.0.0.1:9");
// Stored only as a hash by useuptoday; the tests type the plain digits into the page.
const QString parentpin = QStringLiteral("2468");

// Two categories whose ids match the makeitems calls in initTestCase: three songs under 9 and two
// games under 12.
const QList<directoryrow> directory = {
    {9, itemkind::song, "tongyaohead"},
    {12, itemkind::game, "yizhihead"},
};

// Today used up as a parent allowed: a one-minute day with a minute played.
void useuptoday()
{
    restsettings rest;
    rest.rules.dailyminutes = 1;
    rest.pin = restpin::hash(parentpin);
    writerest(rest);
    userlibrary::createuserdb();
    // Sixty seconds played against a one-minute allowance leaves nothing, so the window should
    // start locked.
    playday today;
    today.day = QDate::currentDate();
    today.seconds = 60;
    today.written = QDateTime::currentDateTime();
    QVERIFY(userlibrary::saveplaytime(today, QStringLiteral("fixture")));
}

// qFatal ends the whole run instead of returning null, so a renamed control shows up at once
// rather than as a crash inside a test.
template <typename T>
T *part(const QWidget *page, const char *name)
{
    T *found = page->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

} // namespace

class tst_restlock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void restartshowsthepageatonce();
    void everyroadisheld();
    void lockendsacountdown();
    void hiddenwindowcountsnothing();

private:
    // Owned by the test object; deleting it in cleanupTestCase removes the directory and
    // everything the tests wrote there.
    QTemporaryDir *home = nullptr;
};

void tst_restlock::initTestCase()
{
    defaulthandler = qInstallMessageHandler(quietnoise);
    sunnyleaf_initresources();
    for (const char *name : {"SUNNYLEAF_PORTAL_HOST", "SUNNYLEAF_RESOURCE_HOST", "SUNNYLEAF_IMAGE_HOST",
                             "SUNNYLEAF_UPDATE_HOST"})
        qputenv(name, host.toLatin1());
    // The catalogue, user database and settings all go under this directory, and nothing else on
    // the machine is touched.
    home = new QTemporaryDir;
    QVERIFY(home->isValid());
    // The settings of this test alone.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->filePath(QStringLiteral("config"))));
    // Relative paths such as userinfo.db in init now resolve inside the temporary home.
    QVERIFY(QDir::setCurrent(home->path()));
    // Written once for all tests; init clears only play time and settings.
    QVERIFY(writecatalogue(directory, makeitems(9, itemkind::song, 3) + makeitems(12, itemkind::game, 2)));
}

void tst_restlock::cleanupTestCase()
{
    qInstallMessageHandler(defaulthandler);
    delete home;
}

// Runs before each test, so one test's rest rules or play time never carry into the next.
void tst_restlock::init()
{
    QFile::remove(QStringLiteral("userinfo.db"));
    QFile::remove(settingspath(QStringLiteral("oakmirror"), QStringLiteral("soft")));
}

void tst_restlock::restartshowsthepageatonce()
{
    useuptoday();
    Widget w;
    // Before the window is even shown: nothing can start.
    QVERIFY(w.controller()->islocked());
    restpage *page = w.resttime()->page();
    QVERIFY(!page->isHidden());
    QCOMPARE(part<QLabel>(page, "restmessage")->text(), QStringLiteral("今天的时间用完啦，明天再来玩吧"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Over everything below the title bar.
    QCOMPARE(page->geometry().bottom(), w.height() - 1);
    QCOMPARE(page->width(), w.width());
    QVERIFY(page->isVisible());
    QVERIFY(page->y() > 0);
    // In full screen it covers the whole window, and the title bar's place
    // again after.
    w.switchfullscreen();
    // QTRY_COMPARE polls, because the full-screen geometry may only arrive after later events.
    QTRY_COMPARE(page->geometry(), QRect(QPoint(0, 0), w.size()));
    w.switchfullscreen();
    QTRY_VERIFY(page->y() > 0);

    // A wrong PIN changes nothing; the right one and "15 more minutes" lift it.
    QTest::keyClicks(part<QLineEdit>(page, "restpin"), QStringLiteral("1357"));
    // The first wrong PIN only sets a hint, and the lock stays in place.
    QTest::mouseClick(part<QPushButton>(page, "restmore"), Qt::LeftButton);
    QTRY_VERIFY(!part<QLabel>(page, "resthint")->text().isEmpty());
    QVERIFY(w.controller()->islocked());
    // A third wrong one in a row holds the PIN back for a while.
    for (const char *guess : {"0000", "1234"}) {
        QTest::keyClicks(part<QLineEdit>(page, "restpin"), QLatin1String(guess));
        QTest::mouseClick(part<QPushButton>(page, "restend"), Qt::LeftButton);
        QTRY_VERIFY(!part<QLabel>(page, "resthint")->text().isEmpty());
    }
    QVERIFY(!part<QPushButton>(page, "restend")->isEnabled());
    QVERIFY(!part<QLineEdit>(page, "restpin")->isEnabled());
    QVERIFY(part<QLabel>(page, "resthint")->text().contains(QLatin1String("30")));
    // What the wait ends with, without waiting it out.
    page->showlock(restcounter::lock::day, 60, true);
    QTest::keyClicks(part<QLineEdit>(page, "restpin"), parentpin);
    QTest::mouseClick(part<QPushButton>(page, "restmore"), Qt::LeftButton);
    QTRY_VERIFY(page->isHidden());
    QVERIFY(!w.controller()->islocked());
    QVERIFY(!w.controller()->islocked());
    // And kept for a restart the same day.
    w.saveplaylist();
    // The one "15 more minutes" grant is stored as 15 * 60 = 900 extra seconds for today.
    QCOMPARE(userlibrary::readplaytime().day.extra, 15 * 60);
}

void tst_restlock::everyroadisheld()
{
    useuptoday();
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.categoriesready());
    uivideo *video = w.playerpage();
    playlisttable rows;
    for (const ContentItem &item : makeitems(9, itemkind::song, 3))
        rows.append(item.name, item.url);
    video->setrows(rows, 0);
    w.on_tongyaobutton_clicked();
    griditemarea *category = w.currentcategorypage();
    // Three tiles, matching the three songs under category 9.
    QTRY_VERIFY(category && category->tiles.size() == 3);
    QVERIFY(w.controller()->islocked());

    const QString local = home->filePath(QStringLiteral("given.swf"));
    // A local file that receivehandoff can be given as one of the roads.
    QVERIFY(writefile(local, QByteArray("FWS\x08", 4) + QByteArray(60, '\0')));
    const auto button = [&](const char *name) { return video->findChild<QPushButton *>(QLatin1String(name)); };

    // Each road pairs a name with an action; the name becomes the QVERIFY2 message, so a failure
    // names the road that got through.
    const QList<QPair<const char *, std::function<void()>>> roads = {
        {"tile click", [&] { QTest::mouseClick(category->tiles.at(1), Qt::LeftButton, {}, QPoint(20, 20)); }},
        {"playlist double click",
         [&] {
             QListView *list = video->playlistwidget();
             // Row 2 is the last of the three rows given to setrows.
             const QRect row = list->visualRect(list->model()->index(2, 0));
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
         }},
        {"play button", [&] { QTest::mouseClick(button("play"), Qt::LeftButton); }},
        {"next button", [&] { QTest::mouseClick(button("next"), Qt::LeftButton); }},
        {"previous button", [&] { QTest::mouseClick(button("previous"), Qt::LeftButton); }},
        {"keys",
         [&] {
             for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_MediaPlay, Qt::Key_MediaNext})
                 QTest::keyClick(video, key);
         }},
        {"album row", [&] { w.audioplayer()->playmessage(0); }},
        {"window slots", [&] {
             w.play(0);
             w.playnext();
             w.playprevious();
             w.playselected();
             w.adplay(0);
         }},
        {"an item's end", [&] {
             w.controller()->itemended(w.controller()->currentserial(), playercontroller::endsource::movie);
         }},
        {"hand-off of a file", [&] { w.receivehandoff(local.toLocal8Bit()); }},
        {"tray", [&] {
             w.tray()->restore()->trigger();
             w.iconActivated(QSystemTrayIcon::Trigger);
         }},
    };
    // Taken once before any road, so a road that started an item would show up as a new serial or
    // a new movie.
    const int serial = w.controller()->currentserial();
    const QString movie = video->flash()->movie();
    for (const auto &[name, road] : roads) {
        road();
        // Whatever a road queued has had its turn.
        webtest::run(100);
        QVERIFY2(w.controller()->currentserial() == serial, name);
        QVERIFY2(video->flash()->movie() == movie, name);
        QVERIFY2(!w.controller()->isplaying(), name);
        QVERIFY2(!w.controller()->countingdown(), name);
        QVERIFY2(w.resttime()->page()->isVisible(), name);
    }

    // The parent's PIN: the same roads play again.
    restpage *page = w.resttime()->page();
    QTest::keyClicks(part<QLineEdit>(page, "restpin"), parentpin);
    QTest::mouseClick(part<QPushButton>(page, "restend"), Qt::LeftButton);
    QTRY_VERIFY(page->isHidden());
    w.play(0);
    // Once unlocked, play(0) starts a new item and the serial rises above the baseline.
    QVERIFY(w.controller()->currentserial() > serial);
    QVERIFY(w.controller()->isplaying());
}

// No PIN is set here, unlike the useuptoday tests.
void tst_restlock::lockendsacountdown()
{
    restsettings rest;
    rest.rules.dailyminutes = 30;
    writerest(rest);
    Widget w;
    uivideo *video = w.playerpage();
    playlisttable rows;
    for (const ContentItem &item : makeitems(9, itemkind::song, 3))
        rows.append(item.name, item.url);
    video->setrows(rows, 0);
    w.play(0);
    QVERIFY(w.controller()->isplaying());
    const int serial = w.controller()->currentserial();
    // Advertisements have to be on for adplay(3) to start a countdown.
    w.controller()->setadvertisements(true);
    w.adplay(3);
    QVERIFY(w.controller()->countingdown());

    // The day runs out during the countdown: it ends, and nothing starts.
    playday used;
    used.day = QDate::currentDate();
    // 30 * 60 = 1800 seconds, the whole 30-minute allowance, restored into the counter so update
    // locks on the next check.
    used.seconds = 30 * 60;
    w.resttime()->counter().restore(used);
    w.resttime()->update();
    QVERIFY(w.controller()->islocked());
    QVERIFY(!w.controller()->countingdown());
    QVERIFY(!w.controller()->isplaying());
    // Runs events for 1200 ms so that any timer left over from the cut countdown could fire; the
    // unchanged serial shows it started nothing.
    webtest::run(1200);
    QCOMPARE(w.controller()->currentserial(), serial);
    // No PIN set: the page cannot be ended early.
    QVERIFY(!part<QPushButton>(w.resttime()->page(), "restend")->isEnabled());
    QVERIFY(!part<QLineEdit>(w.resttime()->page(), "restpin")->isEnabled());
}

void tst_restlock::hiddenwindowcountsnothing()
{
    restsettings rest;
    rest.rules.dailyminutes = 30;
    writerest(rest);
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    playlisttable rows;
    for (const ContentItem &item : makeitems(9, itemkind::song, 2))
        rows.append(item.name, item.url);
    w.playerpage()->setrows(rows, 0);
    w.play(0);
    // The counter is re-checked by update after play, before counting() is read.
    w.resttime()->update();
    QVERIFY(w.resttime()->counter().counting());
    // Paused, hidden into the tray, minimised: not counted.
    w.controller()->pause();
    QVERIFY(!w.resttime()->counter().counting());
    w.controller()->resume();
    QVERIFY(w.resttime()->counter().counting());
    w.hide();
    w.resttime()->update();
    QVERIFY(!w.resttime()->counter().counting());
    w.showMinimized();
    QTRY_VERIFY(w.isMinimized());
    w.resttime()->update();
    QVERIFY(!w.resttime()->counter().counting());
}

// Builds the test executable's main from the project's web test macro for this class.
SUNNYLEAF_WEBTEST_MAIN(tst_restlock)
#include "tst_restlock.moc"
