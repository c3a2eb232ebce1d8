/*
 * Tests how the program closes on three roads: the close button, the quit action and a close from
 * outside. The pure functions asksquestion and decideclose are checked as a table first. Then
 * closeflow is run with a recorder whose hooks only log their names, so each row compares the
 * exact order of steps. Before every test, init gives a fresh temporary folder holding an empty
 * cache subfolder and empties the settings store, so only the row sets the marker file, the stored
 * quitmode and the catalogues. The last cases drive the real first-run question dialog, and main
 * points the settings and data folders at a temporary home before the application exists.
 */
#include "app/closedecision.h"
#include "tests/testfiles.h"
#include "app/closeflow.h"
#include "app/dialogcloseset.h"
#include "app/settingsstore.h"
#include "res/resources.h"
#include "tests/catalogue/testcatalogue.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Declaring these enums as metatypes lets them be columns of the data tables and be read back with
// QFETCH and QTEST.
Q_DECLARE_METATYPE(closeroad)
Q_DECLARE_METATYPE(markerstate)
Q_DECLARE_METATYPE(closeanswer)
Q_DECLARE_METATYPE(closeaction)

namespace {

// When no marker can be made, the flow's warning is exactly this line of 54 slashes. Rows that
// expect it ignore it once; the other rows fail on any warning made only of slashes.
const QString slashes(54, QLatin1Char('/'));

// A catalogue of `count` songs at `folder`/`name`.
bool makecatalogue(const QString &folder, const QString &name, int count)
{
    // writecatalogue writes Data.db into the current folder, so the helper builds it in a scratch
    // subfolder "make" and then renames it. The current folder is restored before the rename
    // whether or not the write succeeded.
    const QString here = QDir::currentPath();
    QDir(folder).mkdir(QStringLiteral("make"));
    if (!QDir::setCurrent(folder + QStringLiteral("/make")))
        return false;
    // One directory row of kind song, and `count` songs filed under it.
    const bool written = writecatalogue({{1, itemkind::song, QStringLiteral("k")}}, makeitems(1, itemkind::song, count));
    QDir::setCurrent(here);
    // QFile::rename will not overwrite, so `name` must not exist in `folder` yet. The second call
    // of a test reuses "make" because the first call's Data.db has already been moved out.
    return written && QFile::rename(folder + QStringLiteral("/make/Data.db"), folder + QLatin1Char('/') + name);
}

void clearstore()
{
    // Clearing this store before each test means a row that stores nothing really runs with no
    // quitmode.
    QSettings(QStringLiteral("oakmirror"), QStringLiteral("soft")).clear();
}

// An empty value removes the key, so a row can test what the flow does when nothing was ever
// chosen.
void storequitmode(std::optional<bool> value)
{
    QSettings store(QStringLiteral("oakmirror"), QStringLiteral("soft"));
    if (value)
        store.setValue(QStringLiteral("quitmode"), *value);
    else
        store.remove(QStringLiteral("quitmode"));
}

// Records what the flow did to the window, the player and the process.
struct recorder {
    // Every hook appends its own name here, so rows compare both which effects ran and their
    // order.
    QStringList steps;
    // What the question returns. It stays true unless a row sets it, so flows that ask without
    // configuring this see an acceptance.
    bool answer = true;
    // What the question stores before it returns, like the dialog.
    std::optional<bool> answerquitmode;

    // Every hook is a lambda capturing this recorder, so the recorder must outlive the closeflow
    // that holds the hooks.
    closeflow::hooks hooks()
    {
        closeflow::hooks h;
        h.ask = [this] {
            steps << QStringLiteral("ask");
            // With no chosen value nothing is written, and the value left by storequitmode stays
            // in force.
            if (answerquitmode)
                writequitmode(*answerquitmode);
            return answer;
        };
        h.hidewindow = [this] { steps << QStringLiteral("hide"); };
        h.stopmedia = [this] { steps << QStringLiteral("stop"); };
        h.saveplaylist = [this] { steps << QStringLiteral("save"); };
        h.hidetray = [this] { steps << QStringLiteral("tray"); };
        h.endprocess = [this] { steps << QStringLiteral("end"); };
        return h;
    }
};

// A full quit: stop the media, save the playlist, hide the tray, end the process. The window is
// not hidden on this road.
const QStringList quitsteps = {QStringLiteral("stop"), QStringLiteral("save"), QStringLiteral("tray"),
                               QStringLiteral("end")};

} // namespace

class tst_closing : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void decision_data();
    void decision();

    void closebutton_data();
    void closebutton();
    void quit_data();
    void quit();
    void systemclose_data();
    void systemclose();

    void quitswap_data();
    void quitswap();

    void question_data();
    void question();

private:
    // Optional so that init can emplace a new QTemporaryDir for every test function; emplace
    // destroys the previous one, which removes its files.
    std::optional<QTemporaryDir> folder;
    QString path() const { return folder->path(); }
    QString marker() const { return closeflow::markerpath(folder->path()); }
};

void tst_closing::init()
{
    folder.emplace();
    QVERIFY(folder->isValid());
    // Rows that want no cache folder remove this empty folder again.
    QVERIFY(QDir(path()).mkdir(QStringLiteral("cache")));
    clearstore();
}

// Each row gives the road, the marker's state, the stored quitmode (true means minimise), and the
// answer. It then expects whether the question is asked, the action, whether to warn and whether
// the playlist is saved. For example, "button: first, quit chosen" has a marker just created, an
// accepted answer and quitmode false, so it asks and quits with a save; the same row cancelled
// does nothing.
void tst_closing::decision_data()
{
    QTest::addColumn<closeroad>("road");
    QTest::addColumn<markerstate>("marker");
    QTest::addColumn<bool>("quitmode");
    QTest::addColumn<closeanswer>("answer");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<closeaction>("action");
    QTest::addColumn<bool>("warn");
    QTest::addColumn<bool>("save");

    using R = closeroad;
    using M = markerstate;
    using A = closeanswer;
    using C = closeaction;
    // Close button.
    QTest::newRow("button: later run, hide") << R::closebutton << M::present << true << A::notasked << false << C::hide << false << false;
    QTest::newRow("button: later run, quit") << R::closebutton << M::present << false << A::notasked << false << C::quit << false << true;
    QTest::newRow("button: first, minimise chosen") << R::closebutton << M::created << true << A::accepted << true << C::hide << false << false;
    QTest::newRow("button: first, quit chosen") << R::closebutton << M::created << false << A::accepted << true << C::quit << false << true;
    QTest::newRow("button: first, cancelled") << R::closebutton << M::created << true << A::rejected << true << C::nothing << false << false;
    // Without a marker, the button neither asks nor acts nor warns, even when hiding is stored.
    QTest::newRow("button: no marker possible") << R::closebutton << M::uncreatable << false << A::notasked << false << C::nothing << false << false;
    QTest::newRow("button: no marker, hide stored") << R::closebutton << M::uncreatable << true << A::notasked << false << C::nothing << false << false;
    // Quit: the answer only records the preference.
    QTest::newRow("quit: later run") << R::quitaction << M::present << true << A::notasked << false << C::quit << false << true;
    // On the quit road a cancel still quits and saves; the question only records the preference.
    QTest::newRow("quit: first, cancelled") << R::quitaction << M::created << true << A::rejected << true << C::quit << false << true;
    QTest::newRow("quit: first, accepted") << R::quitaction << M::created << false << A::accepted << true << C::quit << false << true;
    // Without a marker the quit does nothing, but warns.
    QTest::newRow("quit: no marker possible") << R::quitaction << M::uncreatable << false << A::notasked << false << C::nothing << true << false;
    // A close from outside never asks, and always closes.
    QTest::newRow("system: later run") << R::systemclose << M::present << false << A::notasked << false << C::closewindow << false << true;
    QTest::newRow("system: first") << R::systemclose << M::created << true << A::notasked << false << C::closewindow << false << true;
    // A close from outside still closes the window without a marker, but warns and does not save
    // the playlist.
    QTest::newRow("system: no marker possible") << R::systemclose << M::uncreatable << false << A::notasked << false << C::closewindow << true << false;
}

void tst_closing::decision()
{
    QFETCH(closeroad, road);
    QFETCH(markerstate, marker);
    QFETCH(bool, quitmode);
    QFETCH(closeanswer, answer);

    // asksquestion is checked apart from decideclose. The answer column says "notasked" wherever
    // no question comes.
    QTEST(asksquestion(road, marker), "asks");
    const closeplan plan = decideclose(road, marker, quitmode, answer);
    QTEST(plan.action, "action");
    QTEST(plan.warn, "warn");
    QTEST(plan.saveplaylist, "save");
}

// stored is the quitmode before the click. chosen is what the question writes before returning.
// markerafter says whether the marker file exists once the flow is done.
void tst_closing::closebutton_data()
{
    QTest::addColumn<bool>("markerbefore");
    QTest::addColumn<bool>("cache");
    QTest::addColumn<std::optional<bool>>("stored");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<std::optional<bool>>("chosen");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("markerafter");

    const std::optional<bool> none;
    QTest::newRow("first: minimise") << false << true << none << true << std::optional<bool>(true)
                                     << QStringList{"ask", "hide"} << true;
    QTest::newRow("first: quit") << false << true << none << true << std::optional<bool>(false)
                                 << QStringList{"ask"} + quitsteps << true;
    // The question stores "minimise", but the answer is a cancel: only "ask" is logged, and the
    // marker is still created.
    QTest::newRow("first: cancelled") << false << true << none << false << std::optional<bool>(true)
                                      << QStringList{"ask"} << true;
    QTest::newRow("later: hide") << true << true << std::optional<bool>(true) << true << none
                                 << QStringList{"hide"} << true;
    QTest::newRow("later: quit") << true << true << std::optional<bool>(false) << true << none << quitsteps << true;
    // With a marker present and no quitmode stored, the button takes the quit steps.
    QTest::newRow("later: nothing stored quits") << true << true << none << true << none << quitsteps << true;
    // With the cache folder gone and hiding stored: no step at all, and no marker appears.
    QTest::newRow("no cache folder") << false << false << std::optional<bool>(true) << true << none
                                     << QStringList{} << false;
}

void tst_closing::closebutton()
{
    QFETCH(bool, markerbefore);
    QFETCH(bool, cache);
    QFETCH(std::optional<bool>, stored);
    QFETCH(bool, answer);
    QFETCH(std::optional<bool>, chosen);

    // rmdir only removes an empty folder; init has just made this one.
    if (!cache)
        QVERIFY(QDir(path()).rmdir(QStringLiteral("cache")));
    // An empty marker file stands for a run after the first one.
    if (markerbefore)
        QVERIFY(writefile(marker(), {}));
    storequitmode(stored);
    // The close button never writes the line of slashes.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^/+$")));

    recorder record;
    record.answer = answer;
    record.answerquitmode = chosen;
    closeflow flow(path(), record.hooks());
    flow.closebutton();

    QTEST(record.steps, "steps");
    QTEST(QFileInfo::exists(marker()), "markerafter");
    // A marker left by the flow is an empty file.
    if (QFileInfo::exists(marker()))
        QCOMPARE(QFileInfo(marker()).size(), 0);
    // The flow must not create the cache folder: when the row removed it, it stays absent.
    QVERIFY(!QFileInfo::exists(path() + QStringLiteral("/cache")) || cache);
}

void tst_closing::quit_data()
{
    QTest::addColumn<bool>("markerbefore");
    QTest::addColumn<bool>("cache");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("warns");

    QTest::newRow("later run") << true << true << true << quitsteps << false;
    QTest::newRow("first, accepted") << false << true << true << QStringList{"ask"} + quitsteps << false;
    // A cancelled first question still ends in the full quit steps.
    QTest::newRow("first, cancelled still quits") << false << true << false << QStringList{"ask"} + quitsteps << false;
    // With no cache folder the quit warns and runs no step at all.
    QTest::newRow("no cache folder: warns and stays") << false << false << true << QStringList{} << true;
}

void tst_closing::quit()
{
    QFETCH(bool, markerbefore);
    QFETCH(bool, cache);
    QFETCH(bool, answer);
    QFETCH(bool, warns);

    if (!cache)
        QVERIFY(QDir(path()).rmdir(QStringLiteral("cache")));
    if (markerbefore)
        QVERIFY(writefile(marker(), {}));
    // The warning row expects the slashes line once; every other row fails if it appears.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(slashes));
    else
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^/+$")));
    // Nothing waits here; the swap itself has its own cases.
    QVERIFY(makecatalogue(path(), QStringLiteral("Data.tmp"), 3));
    QVERIFY(makecatalogue(path(), QStringLiteral("Data.db"), 2));
    // The bytes are taken before the flow runs, so afterwards they show whether the swap happened.
    const QByteArray waiting = readall(path() + QStringLiteral("/Data.tmp"));
    const QByteArray inuse = readall(path() + QStringLiteral("/Data.db"));

    recorder record;
    record.answer = answer;
    closeflow flow(path(), record.hooks());
    const closeplan plan = flow.quit();

    QTEST(record.steps, "steps");
    QTEST(plan.warn, "warns");
    if (warns) {
        // Still running: the catalogues are as they were.
        QCOMPARE(readall(path() + QStringLiteral("/Data.db")), inuse);
        QCOMPARE(readall(path() + QStringLiteral("/Data.tmp")), waiting);
    } else {
        // After an orderly quit, Data.db holds what Data.tmp held, and Data.tmp is gone. The
        // marker exists even in first-run rows, where the flow created it.
        QCOMPARE(readall(path() + QStringLiteral("/Data.db")), waiting);
        QVERIFY(!QFileInfo::exists(path() + QStringLiteral("/Data.tmp")));
        QVERIFY(QFileInfo::exists(marker()));
    }
}

void tst_closing::systemclose_data()
{
    QTest::addColumn<bool>("markerbefore");
    QTest::addColumn<bool>("cache");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("warns");

    // A close from outside only saves the playlist. It never asks, stops the media, hides the tray
    // or ends the process.
    QTest::newRow("later run") << true << true << QStringList{"save"} << false;
    QTest::newRow("first run: no question") << false << true << QStringList{"save"} << false;
    QTest::newRow("no cache folder: warns, no save") << false << false << QStringList{} << true;
}

void tst_closing::systemclose()
{
    QFETCH(bool, markerbefore);
    QFETCH(bool, cache);
    QFETCH(bool, warns);

    if (!cache)
        QVERIFY(QDir(path()).rmdir(QStringLiteral("cache")));
    if (markerbefore)
        QVERIFY(writefile(marker(), {}));
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(slashes));
    QVERIFY(makecatalogue(path(), QStringLiteral("Data.tmp"), 3));
    QVERIFY(makecatalogue(path(), QStringLiteral("Data.db"), 2));
    const QByteArray inuse = readall(path() + QStringLiteral("/Data.db"));

    recorder record;
    closeflow flow(path(), record.hooks());
    const closeplan plan = flow.systemclose();

    QTEST(record.steps, "steps");
    QTEST(plan.warn, "warns");
    // The window closes on every row, the warning row included.
    QCOMPARE(plan.action, closeaction::closewindow);
    // No swap here: it comes when the event loop has ended.
    QCOMPARE(readall(path() + QStringLiteral("/Data.db")), inuse);
    // Data.tmp is untouched, ready for the swap when the event loop ends.
    QVERIFY(QFileInfo::exists(path() + QStringLiteral("/Data.tmp")));
}

// The same five situations are run for both roads, which makes ten rows. "waiting" picks what
// Data.tmp holds: a catalogue, HTML, an SQLite file without the tables, or nothing.
void tst_closing::quitswap_data()
{
    QTest::addColumn<bool>("quitroad");
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<bool>("inuse");
    QTest::addColumn<QString>("after");

    // The quit road, and the end of the event loop after a close from
    // outside or a quit signal: every orderly end swaps the same way.
    // after: which bytes Data.db holds then ("waiting", "old", "none");
    // Data.tmp is gone unless Data.db was missing.
    for (const bool quitroad : {true, false}) {
        const QString road = quitroad ? QStringLiteral("quit: ") : QStringLiteral("loop ended: ");
        QTest::newRow(qPrintable(road + "valid waiting catalogue")) << quitroad << "catalogue" << true << "waiting";
        QTest::newRow(qPrintable(road + "HTML page of 20 kB")) << quitroad << "html" << true << "old";
        QTest::newRow(qPrintable(road + "SQLite without the tables")) << quitroad << "tables" << true << "old";
        QTest::newRow(qPrintable(road + "no Data.db: Data.tmp stays")) << quitroad << "catalogue" << false << "none";
        QTest::newRow(qPrintable(road + "nothing waiting")) << quitroad << "" << true << "old";
    }
}

void tst_closing::quitswap()
{
    QFETCH(bool, quitroad);
    QFETCH(QString, waiting);
    QFETCH(bool, inuse);
    QFETCH(QString, after);

    const QString tmp = path() + QStringLiteral("/Data.tmp");
    const QString db = path() + QStringLiteral("/Data.db");
    // A marker is present, so no question comes, and the quit road logs only quitsteps.
    QVERIFY(writefile(marker(), {}));
    if (waiting == QLatin1String("catalogue")) {
        QVERIFY(makecatalogue(path(), QStringLiteral("Data.tmp"), 5));
    } else if (waiting == QLatin1String("html")) {
        // About 20 kB of HTML: not a database, so the old Data.db must stay.
        QVERIFY(writefile(tmp, "<html><body>" + QByteArray(20 * 1024, 'x') + "</body></html>"));
    } else if (waiting == QLatin1String("tables")) {
        // A separate connection name keeps this file apart from any default connection. The handle
        // is reset before removeDatabase because Qt warns when a connection still in use is
        // removed.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(tmp);
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("create table other (a integer)")));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
    // Without Data.db there is nothing to replace: the "none" rows expect Data.tmp to stay as it
    // was.
    if (inuse)
        QVERIFY(makecatalogue(path(), QStringLiteral("Data.db"), 2));
    const QByteArray waitingbytes = readall(tmp);
    const QByteArray oldbytes = readall(db);

    recorder record;
    closeflow flow(path(), record.hooks());
    if (quitroad) {
        flow.quit();
        QCOMPARE(record.steps, quitsteps);
    } else {
        // The caller saves and leaves.
        flow.ended();
        QCOMPARE(record.steps, QStringList());
    }

    // "waiting": the swap took place. "old": Data.tmp was discarded. Otherwise Data.db is still
    // missing.
    if (after == QLatin1String("waiting")) {
        QCOMPARE(readall(db), waitingbytes);
        QVERIFY(!QFileInfo::exists(tmp));
    } else if (after == QLatin1String("old")) {
        QCOMPARE(readall(db), oldbytes);
        QVERIFY(!QFileInfo::exists(tmp));
    } else {
        QVERIFY(!QFileInfo::exists(db));
        QCOMPARE(readall(tmp), waitingbytes);
    }
}

// press is a button's object name ("yes", "no", "close") or "escape". pickquit clicks the quit
// choice first. quitmode is what readquitmode gives afterwards: a cancel, the close button or
// Escape leaves it true even after quit was picked.
void tst_closing::question_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("pickquit");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("quitmode");

    QTest::newRow("确定 with the preselected minimise") << "yes" << false << true << true;
    QTest::newRow("确定 with 退出程序") << "yes" << true << true << false;
    QTest::newRow("取消") << "no" << true << false << true;
    QTest::newRow("close button") << "close" << false << false << true;
    QTest::newRow("Escape") << "escape" << true << false << true;
}

void tst_closing::question()
{
    QFETCH(QString, press);
    QFETCH(bool, pickquit);

    dialogcloseset dialog;
    auto *minimise = dialog.findChild<QRadioButton *>(QStringLiteral("radioButton"));
    auto *quitbutton = dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_2"));
    QVERIFY(minimise && quitbutton);
    // The dialog's fixed size, frameless sub-window flags, texts and preselected minimise choice
    // are checked before it is shown.
    QCOMPARE(dialog.size(), QSize(350, 160));
    QCOMPARE(dialog.windowFlags() & (Qt::SubWindow | Qt::FramelessWindowHint),
             Qt::SubWindow | Qt::FramelessWindowHint);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label_2"))->text(), QStringLiteral("关闭程序"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("您点击了关闭按钮，您是想："));
    QCOMPARE(minimise->text(), QStringLiteral("最小化到系统托盘区，不退出程序"));
    QCOMPARE(quitbutton->text(), QStringLiteral("退出程序"));
    QVERIFY(minimise->isChecked());
    QCOMPARE(minimise->focusPolicy(), Qt::NoFocus);
    QCOMPARE(minimise->geometry(), QRect(80, 40, 221, 16));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("yes"))->text(), QStringLiteral("确定"));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("no"))->text(), QStringLiteral("取消"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (pickquit)
        QTest::mouseClick(quitbutton, Qt::LeftButton, {}, QPoint(6, 8));
    QCOMPARE(quitbutton->isChecked(), pickquit);
    if (press == QLatin1String("escape"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(dialog.findChild<QPushButton *>(press), Qt::LeftButton);

    // Each of the four presses closes the dialog.
    QVERIFY(!dialog.isVisible());
    QTEST(dialog.result() == QDialog::Accepted, "accepted");
    QTEST(readquitmode(), "quitmode");
}

int main(int argc, char **argv)
{
    // The settings store and the user's folders live in a folder of the test.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Set before QApplication exists, so that QSettings and the data paths resolve inside the
    // temporary home and never touch the user's own store.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    // Offscreen unless the caller chose a platform, so the test runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    tst_closing test;
    return testmain::run(&test, argc, argv);
}

#include "tst_closing.moc"
