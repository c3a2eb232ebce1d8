/*
 * Tests the main window's tray icon and its close and quit paths inside one process, against a
 * temporary home that main creates before the QApplication and that every test shares.
 * initTestCase writes a catalogue into that home. init then resets the first-run marker, the cache
 * folder and the stored settings, so each test starts as a first run. Modal questions are answered
 * by whenmodal, which must be armed before the call whose exec() opens them. Each Widget's end of
 * process is replaced through closing()->setendprocess, so a quit is counted rather than
 * performed.
 */
#include "app/closeflow.h"
#include "app/dialogcloseset.h"
#include "app/settingsstore.h"
#include "app/setuppage.h"
#include "app/trayicon.h"
#include "app/widget.h"
#include "chrome/popupdialog.h"
#include "library/userlibrary.h"
#include "playback/playlistmodel.h"
#include "platform/showinfolder.h"
#include "playback/uivideo.h"
#include "res/resources.h"
#include "tests/catalogue/testcatalogue.h"
#include "web/flashcontrol.h"
#include "tests/testmain.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// Points at main's QTemporaryDir, which outlives every test because main returns only after the
// run.
QTemporaryDir *home = nullptr;

// The file whose presence ends the first run: absent, a new Widget welcomes from the tray;
// present, it does not.
QString marker()
{
    return closeflow::markerpath(home->path());
}

// Runs `answer` on the next modal dialog once it is up, from the event loop
// that the dialog's exec() runs.
void whenmodal(std::function<void(QWidget *)> answer)
{
    // Has no parent and deletes itself once a modal shows, so a call that never opens one leaves
    // it polling.
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        // Checked every 5 ms, since the timer's timeouts are delivered from the nested loop of the
        // blocking exec().
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before answering, so a second dialog opened by the answer is not handled by this
        // same poll.
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start();
}

// Hidden into the tray, or, with no tray on the display, in the task bar.
bool putaway(const Widget &w)
{
    // Decides by the display, since the close hides the window only when a tray exists and
    // otherwise minimises it.
    return QSystemTrayIcon::isSystemTrayAvailable() ? !w.isVisible() : w.isMinimized();
}

void fillplaylist(Widget &w, int rows)
{
    // Empties the list, then appends `rows` entries; 2 gives 歌0 with /song0.swf and 歌1 with
    // /song1.swf.
    uivideo *list = w.playerpage();
    list->setrows({}, -1);
    for (int i = 0; i < rows; ++i)
        list->listmodel()->append(QStringLiteral("歌%1").arg(i), QStringLiteral("/song%1.swf").arg(i));
}

} // namespace

class tst_tray : public QObject
{
    Q_OBJECT

public slots:
    // Stands in for the desktop's browser.
    void openurl(const QUrl &url) { opened << url; }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void traymenu();
    void welcomeonlywhilefirstrun();
    void firstclosehidesintotray();
    void firstclosecancelledstaysandlaterhides();
    void quitchosenquitsandlaterquitswithoutasking();
    void trayquitonfreshinstallquitswhateveranswered();
    void systemclosesavesplaylist();
    void systemclosewithoutcachefolder();
    void traysettingsopensdialog();
    void portalopensinthebrowser();

private:
    QList<QUrl> opened;
};

void tst_tray::initTestCase()
{
    // Every host variable gets the same local address, which portalopensinthebrowser later expects
    // as the portal's URL.
    for (const char *name : {"SUNNYLEAF_PORTAL_HOST", "SUNNYLEAF_RESOURCE_HOST", "SUNNYLEAF_IMAGE_HOST",
                             "SUNNYLEAF_UPDATE_HOST"})
        qputenv(name, "http://127.0.0.1:9");
    // writecatalogue writes into the current folder, and quitchosenquitsandlaterquitswithoutasking
    // reads Data.db by relative path from here.
    QVERIFY(QDir::setCurrent(home->path()));
    // Three folders of three items each, nine in all.
    const QList<directoryrow> directory = {{5, itemkind::song, "sunnyleafhead"}, {6, itemkind::story, "tonghuahead"}, {232, itemkind::album, "daquanhead"}};
    QList<ContentItem> items;
    for (const directoryrow &row : directory)
        items += makeitems(row.dir, row.cat, 3);
    QVERIFY(writecatalogue(directory, items));
}

void tst_tray::init()
{
    // Restores the folder that systemclosewithoutcachefolder removes; mkdir fails harmlessly when
    // it already exists.
    QDir(home->path()).mkdir(QStringLiteral("cache"));
    QFile::remove(marker());
    // Clears the settings stored under these names, so a quit mode chosen in an earlier test does
    // not carry over.
    QSettings(QStringLiteral("oakmirror"), QStringLiteral("soft")).clear();
}

void tst_tray::cleanupTestCase()
{
    // Leaves the home folder before main's QTemporaryDir removes it.
    QDir::setCurrent(QDir::tempPath());
}

void tst_tray::traymenu()
{
    Widget w;
    trayicon *tray = w.tray();
    QVERIFY(tray);
    QSystemTrayIcon *icon = tray->icon();
    QVERIFY(icon->isVisible());
    QVERIFY(!icon->icon().isNull());
    QVERIFY(icon->toolTip().isEmpty());
    // The icon shows the tray object's own menu, parented to the window so it goes with it.
    QCOMPARE(icon->contextMenu(), tray->menu());
    QCOMPARE(tray->menu()->parent(), &w);
    QStringList texts;
    for (QAction *action : tray->menu()->actions())
        texts << action->text();
    // The order is the menu's: restore, settings, portal, quit.
    QCOMPARE(texts, (QStringList{"恢复", "设置", "阳光叶官网", "退出程序"}));
    QVERIFY(!trayicon::welcometitle().isEmpty());
    QVERIFY(!trayicon::welcomemessage().isEmpty());

    // Hidden into the tray: a click brings the window back, a double click
    // through its first click, other reasons do nothing.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.hide();
    emit icon->activated(QSystemTrayIcon::Context);
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(!w.isVisible());
    emit icon->activated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(w.isVisible());
    w.hide();
    tray->restore()->trigger();
    QTRY_VERIFY(w.isVisible());
    // Restore brings the window back in its normal state, neither minimised nor maximised.
    QVERIFY(!(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
}

void tst_tray::welcomeonlywhilefirstrun()
{
    {
        Widget w;
        QVERIFY(w.tray()->welcomed());
    }
    {
        // Starting again without having closed: still the first run.
        Widget w;
        QVERIFY(w.tray()->welcomed());
        QVERIFY(!QFileInfo::exists(marker()));
    }
    // An empty file is enough: only its existence is checked.
    QFile made(marker());
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    Widget w;
    QVERIFY(!w.tray()->welcomed());
}

void tst_tray::firstclosehidesintotray()
{
    Widget w;
    bool ended = false;
    // Records the end instead of exiting, so a hide can be told apart from a quit.
    w.closing()->setendprocess([&ended] { ended = true; });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    bool preselected = false;
    whenmodal([&preselected](QWidget *modal) {
        auto *question = qobject_cast<dialogcloseset *>(modal);
        QVERIFY(question);
        // Hiding into the tray is the answer already checked when the question opens.
        preselected = question->findChild<QRadioButton *>(QStringLiteral("radioButton"))->isChecked();
        QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("yes")), Qt::LeftButton);
    });
    w.on_max_clicked();

    QVERIFY(preselected);
    QVERIFY(putaway(w));
    QVERIFY(!ended);
    // The first close ends the first run, and the chosen mode stays the tray.
    QVERIFY(QFileInfo::exists(marker()));
    QVERIFY(readquitmode());

    // Later presses hide without asking.
    emit w.tray()->icon()->activated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(w.isVisible() && !w.isMinimized());
    // No whenmodal is armed here, so a question would block exec() and the test would hang.
    w.on_max_clicked();
    QVERIFY(putaway(w));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void tst_tray::firstclosecancelledstaysandlaterhides()
{
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    whenmodal([](QWidget *modal) {
        // Dismissing the question keeps the window, and readquitmode keeps its value.
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("close")), Qt::LeftButton);
    });
    w.on_max_clicked();
    QVERIFY(w.isVisible() && !w.isMinimized());
    QVERIFY(readquitmode());

    // A second press now hides without asking, though the question was never answered.
    w.on_max_clicked();
    QVERIFY(putaway(w));
}

void tst_tray::quitchosenquitsandlaterquitswithoutasking()
{
    const QString waiting = home->filePath(QStringLiteral("Data.tmp"));
    QFile page(waiting);
    QVERIFY(page.open(QIODevice::WriteOnly));
    // An HTML page of about 20 KiB waits where a downloaded catalogue would, to show that the quit
    // does not install it.
    page.write("<html>" + QByteArray(20 * 1024, ' ') + "</html>");
    page.close();
    // Snapshot of the catalogue from initTestCase, compared after the quit.
    const QByteArray catalogue = [] {
        QFile db(QStringLiteral("Data.db"));
        return db.open(QIODevice::ReadOnly) ? db.readAll() : QByteArray();
    }();

    {
        Widget w;
        int ended = 0;
        w.closing()->setendprocess([&ended] { ++ended; });
        fillplaylist(w, 3);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        whenmodal([](QWidget *modal) {
            // Chooses the second option, quitting, by clicking at that point inside the radio
            // button rather than at its centre.
            QTest::mouseClick(modal->findChild<QRadioButton *>(QStringLiteral("radioButton_2")), Qt::LeftButton,
                              {}, QPoint(6, 8));
            QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("yes")), Qt::LeftButton);
        });
        w.on_max_clicked();
        QCOMPARE(ended, 1);
        QVERIFY(!readquitmode());
        QVERIFY(!w.tray()->icon()->isVisible());
        // The quit wrote all three rows before ending.
        QCOMPARE(userlibrary::loadplaylist().size(), 3);
        // The HTML page never became the catalogue.
        QVERIFY(!QFileInfo::exists(waiting));
        QFile db(QStringLiteral("Data.db"));
        QVERIFY(db.open(QIODevice::ReadOnly));
        QCOMPARE(db.readAll(), catalogue);
    }
    {
        // The next start: no question, the × quits.
        Widget w;
        int ended = 0;
        w.closing()->setendprocess([&ended] { ++ended; });
        fillplaylist(w, 1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.on_max_clicked();
        QCOMPARE(ended, 1);
        QCOMPARE(userlibrary::loadplaylist().size(), 1);
    }
}

// On a fresh install the quit action asks as well, yet ends even when the answer is "no" and
// leaves the stored mode unchanged.
void tst_tray::trayquitonfreshinstallquitswhateveranswered()
{
    Widget w;
    int ended = 0;
    w.closing()->setendprocess([&ended] { ++ended; });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool asked = false;
    whenmodal([&asked](QWidget *modal) {
        asked = qobject_cast<dialogcloseset *>(modal) != nullptr;
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("no")), Qt::LeftButton);
    });
    w.tray()->quit()->trigger();
    QVERIFY(asked);
    QCOMPARE(ended, 1);
    QVERIFY(readquitmode());
}

void tst_tray::systemclosesavesplaylist()
{
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Empties the stored list, so the two rows found afterwards can only have come from the close.
    userlibrary::saveplaylists({});
    // A change of the close's own pass of the event loop, not yet written.
    fillplaylist(w, 2);
    // A close from the system: no question, the marker is written and the playlist is saved.
    QVERIFY(w.close());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(QFileInfo::exists(marker()));
    QCOMPARE(userlibrary::loadplaylist().size(), 2);
}

void tst_tray::systemclosewithoutcachefolder()
{
    // Fails if the folder is missing or holds anything, so the test starts from an empty cache.
    QVERIFY(QDir(home->path()).rmdir(QStringLiteral("cache")));
    Widget w;
    fillplaylist(w, 2);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The list is written as it changes: that write must be over before the
    // stored list is emptied, or it would land after it.
    QTRY_COMPARE(userlibrary::loadplaylist().size(), 2);
    userlibrary::saveplaylists({});
    // The close must log exactly this warning; ignoreMessage also fails the test if it is not
    // logged.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QString(54, QLatin1Char('/'))));
    QVERIFY(w.close());
    // Without the cache folder the close writes nothing, so the list emptied above stays empty.
    QCOMPARE(userlibrary::loadplaylist().size(), 0);

    // The button does nothing, and quit stays running after the warning.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool ended = false;
    w.closing()->setendprocess([&ended] { ended = true; });
    w.on_max_clicked();
    QVERIFY(w.isVisible());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QString(54, QLatin1Char('/'))));
    w.quit();
    QVERIFY(!ended);
    QVERIFY(w.tray()->icon()->isVisible());
}

void tst_tray::traysettingsopensdialog()
{
    Widget w;
    // Shadows the member of the same name; it collects the dialog's object name, not URLs.
    QString opened;
    whenmodal([&opened](QWidget *modal) {
        if (qobject_cast<setuppage *>(modal))
            opened = modal->objectName();
        // Dismissed with "no" here and with "close" below, so both buttons close the settings
        // page.
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("no")), Qt::LeftButton);
    });
    w.tray()->settings()->trigger();
    QCOMPARE(opened, QStringLiteral("setuppage"));
    // The title bar's settings button opens the same.
    opened.clear();
    whenmodal([&opened](QWidget *modal) {
        if (qobject_cast<setuppage *>(modal))
            opened = modal->objectName();
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("close")), Qt::LeftButton);
    });
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("setting")), Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("setuppage"));
}

void tst_tray::portalopensinthebrowser()
{
    Widget w;
    // Routes http URLs to the openurl slot, so nothing reaches a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openurl");
    w.tray()->portal()->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/"))});
    // A handled URL leaves no notice behind.
    QVERIFY(!w.tray()->portalnotice());

    // Nothing on the desktop opens web pages: the message gives the address
    // to copy, and a second try brings the same message to the front.
    setexternalopener([](const QUrl &) { return false; });
    QTest::ignoreMessage(QtWarningMsg, "nothing opens http://127.0.0.1:9/");
    w.tray()->portal()->trigger();
    popupdialog *notice = w.tray()->portalnotice();
    // The notice stays open without blocking, so the address can be copied while the window is
    // still used.
    QVERIFY(notice && notice->isVisible() && !notice->isModal());
    QCOMPARE(notice->detail()->text(), QStringLiteral("http://127.0.0.1:9/"));
    QTest::ignoreMessage(QtWarningMsg, "nothing opens http://127.0.0.1:9/");
    w.tray()->portal()->trigger();
    // The second failure brings back the same notice rather than a new one.
    QCOMPARE(w.tray()->portalnotice(), notice);
    // Restores the normal opener for the tests that follow.
    setexternalopener({});
}

int main(int argc, char **argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    home = &folder;
    // Set before the QApplication exists, so every settings and data path lands inside the
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    // Keeps a platform the caller chose, and otherwise runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Called before the QApplication is constructed.
    registerflashscheme();
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    tst_tray test;
    return testmain::run(&test, argc, argv);
}

#include "tst_tray.moc"
