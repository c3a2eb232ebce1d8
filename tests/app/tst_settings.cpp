/*
 * Tests the settings dialog (setuppage) and the settings and desktop-integration functions behind
 * it, inside a private temporary home whose config and data folders main points XDG_CONFIG_HOME
 * and XDG_DATA_HOME at. Before every test, init empties the oakmirror/soft store and deletes both
 * folders, so each test starts from nothing. Dialog tests drive the form through its named child
 * widgets, found with child. They then read back the store, the autostart entry, the applications
 * entry and mimeapps.list by their paths. Other tests call the quoting, entry, association and
 * rest functions directly, including on links, pipes and oversized files, and run reads and writes
 * that might block on their own threads with a timeout.
 */
#include "app/settingsstore.h"
#include "tests/testfiles.h"
#include "app/setuppage.h"
#include "library/restpin.h"
#include "platform/settingsfile.h"
#include "platform/desktopfiles.h"
#include "res/resources.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSize>
#include <QSpinBox>
#include <QStackedWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Set once in main, before any test runs, to the temporary folder that lives for the whole run;
// every path helper below builds on it.
QTemporaryDir *home = nullptr;

QString configdir()
{
    // The same folder main puts in XDG_CONFIG_HOME, so the QSettings store lands under it too, as
    // config/oakmirror/soft.conf.
    return home->filePath(QStringLiteral("config"));
}

QString autostartpath()
{
    return configdir() + QStringLiteral("/autostart/sunnyleaf.desktop");
}

QString mimeappspath()
{
    return configdir() + QStringLiteral("/mimeapps.list");
}

QString applicationpath()
{
    return home->filePath(QStringLiteral("data/applications/sunnyleaf.desktop"));
}

// The value of `key` in the first group of a desktop entry.
QString entryvalue(const QString &path, const QString &key)
{
    // Scans every line of the file, in any group, and returns the text after "key=" on the first
    // match: for the line Exec="/x" %f and key Exec, the result is "/x" %f with its quotes. Both a
    // missing key and an empty value give an empty string.
    const QStringList lines = QString::fromUtf8(readall(path)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QString();
}

template <typename T>
T *child(const QObject &parent, const char *name)
{
    // A missing child stops the whole run through qFatal, so every caller may use the pointer
    // without a null check.
    T *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// A space and non-ASCII folder names make every Exec line written from it show the quoting, as
// "\"/opt/sunny leaf/程序/sunnyleaf\"".
const QString program = QStringLiteral("/opt/sunny leaf/程序/sunnyleaf");

} // namespace

// Each private slot is one test and each *_data slot supplies the rows for the slot of the same
// name; QTest calls init before every row.
class tst_settings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void form();
    void sections_data();
    void sections();
    void freshstoreloadsempty();
    void loadsstoredvalues();
    void confirmwritesstoreandsystem();
    void cancelleavesallalone_data();
    void cancelleavesallalone();

    void execargument_data();
    void execargument();
    void applicationentrytext();
    void autostartonandoff();
    void associationwrittenonce();
    void associationofpackagedprogram();
    void associationoff_data();
    void associationoff();
    void failedwriteschangenothingelse();
    void onlytheusersfolders();
    void linksarereplaced();
    void unreadablesettingsfile_data();
    void unreadablesettingsfile();
    void lockthatisapipe();
    void restbyhand_data();
    void restbyhand();
    void restpinguardsthesection();
};

void tst_settings::init()
{
    // Clearing through QSettings first keeps that object from holding cached values that the
    // folder removal below would not reach.
    QSettings(QStringLiteral("oakmirror"), QStringLiteral("soft")).clear();
    QDir(configdir()).removeRecursively();
    QDir(home->filePath(QStringLiteral("data"))).removeRecursively();
    // Only the config folder is made again; the data folder stays absent, so a test that finds an
    // applications entry knows the code under test wrote it.
    QVERIFY(QDir().mkpath(configdir()));
}

void tst_settings::form()
{
    setuppage page;
    // The dialog is a frameless, translucent sub-window of fixed size, drawn by the page itself.
    QCOMPARE(page.size(), QSize(600, 400));
    QVERIFY(page.isModal());
    QCOMPARE(page.windowFlags() & (Qt::SubWindow | Qt::FramelessWindowHint), Qt::SubWindow | Qt::FramelessWindowHint);
    QVERIFY(page.testAttribute(Qt::WA_TranslucentBackground));
    // The three sections of the form, the rest time, then the keys.
    QCOMPARE(page.buttons.size(), 5);
    // Button 1 is "b", the section that sections_data and cancelleavesallalone click.
    QCOMPARE(page.buttons.at(0)->objectName(), QStringLiteral("a"));
    QCOMPARE(page.buttons.at(2)->objectName(), QStringLiteral("c"));
    QCOMPARE(page.buttons.at(3)->objectName(), QStringLiteral("rest"));
    QCOMPARE(page.buttons.at(3)->text(), QStringLiteral("护眼休息"));
    QCOMPARE(page.buttons.at(4)->text(), QStringLiteral("快捷键"));
    QCOMPARE(child<QLabel>(page, "label")->text(), QStringLiteral("软件设置"));
    QCOMPARE(child<QCheckBox>(page, "autorun")->text(), QStringLiteral("开机自动运行"));
    QCOMPARE(child<QCheckBox>(page, "linkswf")->text(), QStringLiteral("关联flash动画"));
    QCOMPARE(child<QCheckBox>(page, "quitmode")->text(), QStringLiteral("关闭时隐藏到任务栏，不退出程序"));
    QCOMPARE(child<QCheckBox>(page, "updatecheck")->text(), QStringLiteral("启动程序时检查更新"));
    QCOMPARE(child<QLabel>(page, "label_2")->text(), QStringLiteral("下载最大任务数："));
    QCOMPARE(child<QLabel>(page, "label_3")->text(), QStringLiteral("软件名称：阳光叶播放器"));
    auto *spin = child<QSpinBox>(page, "downthread");
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 20);
    // A fresh page shows 10 before loadsetting runs; freshstoreloadsempty shows that loading an
    // empty store changes it to 1.
    QCOMPARE(spin->value(), 10);
    // The version line is the trailer's, as in the main window's foot; a test
    // program has no trailer.
    QVERIFY(child<QLabel>(page, "setupversion")->text().startsWith(QStringLiteral("软件版本：")));
    QCOMPARE(child<QStackedWidget>(page, "stackedWidget")->currentIndex(), 0);
    QCOMPARE(child<QPushButton>(page, "close")->size(), QSize(37, 24));
}

void tst_settings::sections_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("index");
    QTest::newRow("网络设置") << "b" << 1;
    QTest::newRow("版权信息") << "c" << 2;
    QTest::newRow("护眼休息") << "rest" << 3;
    // Checks that returning to section 0 also moves the page and the highlight, since sections
    // first leaves it by clicking button 1.
    QTest::newRow("常规设置 again") << "a" << 0;
}

void tst_settings::sections()
{
    QFETCH(QString, button);
    QFETCH(int, index);
    setuppage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Leave the first section first so that going back to it is seen too.
    QTest::mouseClick(page.buttons.at(1), Qt::LeftButton);
    QTest::mouseClick(page.findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(page, "stackedWidget")->currentIndex(), index);
    // Exactly one button carries the blue style, the one whose index equals the stacked page; with
    // index 3 the key button at 4 stays plain, like the rest.
    for (int i = 0; i < page.buttons.size(); ++i) {
        const QString style = page.buttons.at(i)->styleSheet();
        QCOMPARE(style, i == index ? QStringLiteral("QPushButton{border:none;background:#63b5ed}")
                                   : QStringLiteral("QPushButton{border:none;}"));
    }
}

void tst_settings::freshstoreloadsempty()
{
    setuppage page;
    // setprogram gives the page the path that the autostart and association entries would point
    // at.
    page.setprogram(program);
    page.loadsetting();
    for (const char *box : {"autorun", "linkswf", "quitmode", "updatecheck"})
        QVERIFY2(!child<QCheckBox>(page, box)->isChecked(), box);
    // Nothing stored reads as 0, which the spin box raises to its minimum.
    QCOMPARE(child<QSpinBox>(page, "downthread")->value(), 1);

    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Pressing yes both closes the dialog as Accepted and writes the store, as the checks below
    // need.
    QTest::mouseClick(child<QPushButton>(page, "yes"), Qt::LeftButton);
    QVERIFY(!page.isVisible());
    QCOMPARE(page.result(), int(QDialog::Accepted));
    const QSettings store(QStringLiteral("oakmirror"), QStringLiteral("soft"));
    QCOMPARE(store.value(QStringLiteral("downthread")).toInt(), 1);
    for (const char *key : {"autorun", "linkswf", "quitmode", "updatecheck"}) {
        // contains checks that confirm writes each box even when it is false, rather than leaving
        // the key absent.
        QVERIFY2(store.contains(QLatin1String(key)), key);
        QVERIFY2(!store.value(QLatin1String(key)).toBool(), key);
    }
}

void tst_settings::loadsstoredvalues()
{
    {
        // The inner block ends the QSettings object's life, and with it its pending changes are
        // written, before the page reads the store.
        QSettings store(QStringLiteral("oakmirror"), QStringLiteral("soft"));
        store.setValue(QStringLiteral("autorun"), true);
        store.setValue(QStringLiteral("quitmode"), true);
        store.setValue(QStringLiteral("updatecheck"), true);
        store.setValue(QStringLiteral("downthread"), 7);
    }
    setuppage page;
    page.loadsetting();
    QVERIFY(child<QCheckBox>(page, "autorun")->isChecked());
    // linkswf was never stored, so it loads unchecked.
    QVERIFY(!child<QCheckBox>(page, "linkswf")->isChecked());
    QVERIFY(child<QCheckBox>(page, "quitmode")->isChecked());
    QVERIFY(child<QCheckBox>(page, "updatecheck")->isChecked());
    QCOMPARE(child<QSpinBox>(page, "downthread")->value(), 7);
}

void tst_settings::confirmwritesstoreandsystem()
{
    setuppage page;
    page.setprogram(program);
    page.loadsetting();
    child<QCheckBox>(page, "autorun")->setChecked(true);
    child<QCheckBox>(page, "linkswf")->setChecked(true);
    child<QCheckBox>(page, "updatecheck")->setChecked(true);
    child<QSpinBox>(page, "downthread")->setValue(20);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::mouseClick(child<QPushButton>(page, "yes"), Qt::LeftButton);

    // readsettings reads the same store through the program's own reader rather than through
    // QSettings.
    const storedsettings stored = readsettings();
    QVERIFY(stored.autorun);
    QVERIFY(stored.linkswf);
    QVERIFY(!stored.quitmode);
    QVERIFY(stored.updatecheck);
    QCOMPARE(stored.downthread, 20);
    QCOMPARE(entryvalue(autostartpath(), QStringLiteral("Hidden")), QStringLiteral("false"));
    // The autostart Exec line holds the quoted program alone, while the applications entry below
    // adds %f for the file to open.
    QCOMPARE(entryvalue(autostartpath(), QStringLiteral("Exec")), QStringLiteral("\"/opt/sunny leaf/程序/sunnyleaf\""));
    QCOMPARE(defaultapplication(userfolders::current(), QStringLiteral("application/x-shockwave-flash")),
             QStringLiteral("sunnyleaf.desktop"));
    QCOMPARE(entryvalue(applicationpath(), QStringLiteral("MimeType")), QStringLiteral("application/x-shockwave-flash;"));
    QCOMPARE(entryvalue(applicationpath(), QStringLiteral("Exec")), QStringLiteral("\"/opt/sunny leaf/程序/sunnyleaf\" %f"));
}

void tst_settings::cancelleavesallalone_data()
{
    QTest::addColumn<QString>("button");
    // Both the cancel button and the close button must reject the dialog without writing anything.
    QTest::newRow("取消") << "no";
    QTest::newRow("close") << "close";
}

void tst_settings::cancelleavesallalone()
{
    QFETCH(QString, button);
    {
        QSettings store(QStringLiteral("oakmirror"), QStringLiteral("soft"));
        store.setValue(QStringLiteral("quitmode"), true);
        store.setValue(QStringLiteral("downthread"), 4);
    }
    // A mimeapps.list with someone else's default lets the test see that cancel leaves it byte for
    // byte.
    QVERIFY(writefile(mimeappspath(), "[Default Applications]\ntext/plain=editor.desktop;\n"));
    const QByteArray storebefore = readall(configdir() + QStringLiteral("/oakmirror/soft.conf"));
    // A non-empty store before the change keeps the byte comparison at the end meaningful.
    QVERIFY(!storebefore.isEmpty());

    setuppage page;
    page.setprogram(program);
    page.loadsetting();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    child<QCheckBox>(page, "autorun")->setChecked(true);
    child<QCheckBox>(page, "linkswf")->setChecked(true);
    child<QCheckBox>(page, "quitmode")->setChecked(false);
    // Changing a value on a second section before cancelling checks that edits on every section
    // are dropped, not just the visible one.
    QTest::mouseClick(page.buttons.at(1), Qt::LeftButton);
    child<QSpinBox>(page, "downthread")->setValue(15);
    QTest::mouseClick(page.findChild<QPushButton *>(button), Qt::LeftButton);

    QVERIFY(!page.isVisible());
    QCOMPARE(page.result(), int(QDialog::Rejected));
    QCOMPARE(readall(configdir() + QStringLiteral("/oakmirror/soft.conf")), storebefore);
    QVERIFY(!QFileInfo::exists(autostartpath()));
    QVERIFY(!QFileInfo::exists(applicationpath()));
    QCOMPARE(readall(mimeappspath()), QByteArray("[Default Applications]\ntext/plain=editor.desktop;\n"));
}

void tst_settings::execargument_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");

    // Each row gives the expected Exec value: the path in double quotes, or an empty string when
    // the function refuses the path.
    QTest::newRow("plain") << "/usr/lib/sunnyleaf/sunnyleaf" << "\"/usr/lib/sunnyleaf/sunnyleaf\"";
    QTest::newRow("spaces") << "/home/a b/my programs/sunnyleaf" << "\"/home/a b/my programs/sunnyleaf\"";
    QTest::newRow("Chinese") << "/home/用户/阳光叶/sunnyleaf" << "\"/home/用户/阳光叶/sunnyleaf\"";
    // Inside quotes " ` $ \ take a backslash, which the string value doubles.
    QTest::newRow("double quote") << "/a\"b/sunnyleaf" << "\"/a\\\\\"b/sunnyleaf\"";
    QTest::newRow("dollar and backquote") << "/$x/`y`" << "\"/\\\\$x/\\\\`y\\\\`\"";
    // One backslash in the path becomes four in the value: two from the quoting, doubled again.
    QTest::newRow("backslash") << "/a\\b" << "\"/a\\\\\\\\b\"";
    // A lone % would start a field code such as %f, so it is written as %%.
    QTest::newRow("percent") << "/100%/sunnyleaf" << "\"/100%%/sunnyleaf\"";
    // Inside double quotes these characters need no escape and pass through unchanged.
    QTest::newRow("single quote and others") << "/it's (new) & ok;/s" << "\"/it's (new) & ok;/s\"";
    // Newlines, tabs, relative paths and the empty path all give an empty string, the value the
    // function returns when it cannot write a usable Exec line.
    QTest::newRow("newline cannot be carried") << "/a\nb/sunnyleaf" << "";
    QTest::newRow("tab cannot be carried") << "/a\tb" << "";
    QTest::newRow("relative") << "sunnyleaf" << "";
    QTest::newRow("empty") << "" << "";
}

void tst_settings::execargument()
{
    QFETCH(QString, path);
    // QTEST compares the result with the "exec" column of the current row.
    QTEST(::execargument(path), "exec");
}

void tst_settings::applicationentrytext()
{
    // The installer writes the same text (tests/app/tst_install.sh), so a
    // first confirm after an install finds the entry right as it is.
    QCOMPARE(applicationentry(QStringLiteral("/home/a user/.local/share/sunnyleaf/sunnyleaf")),
             QStringLiteral("[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=阳光叶儿歌播放器\n"
                            "Comment=儿歌、故事、动画和益智游戏\n"
                            "Exec=\"/home/a user/.local/share/sunnyleaf/sunnyleaf\" %f\n"
                            "Icon=sunnyleaf\n"
                            "Terminal=false\n"
                            "Categories=AudioVideo;Education;\n"
                            "MimeType=application/x-shockwave-flash;\n"));
}

void tst_settings::autostartonandoff()
{
    const userfolders folders = userfolders::current();
    // folders.config comes from XDG_CONFIG_HOME, which main set, so it matches the helper path
    // exactly.
    QCOMPARE(folders.config, configdir());

    QVERIFY(writeautostart(folders, program, true));
    QCOMPARE(entryvalue(autostartpath(), QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(entryvalue(autostartpath(), QStringLiteral("Exec")), QStringLiteral("\"/opt/sunny leaf/程序/sunnyleaf\""));
    QCOMPARE(entryvalue(autostartpath(), QStringLiteral("Hidden")), QStringLiteral("false"));

    // Off keeps the entry, hidden.
    QVERIFY(writeautostart(folders, program, false));
    QVERIFY(QFileInfo::exists(autostartpath()));
    QCOMPARE(entryvalue(autostartpath(), QStringLiteral("Hidden")), QStringLiteral("true"));
    // And off with nothing there before writes the hidden entry too.
    QVERIFY(QFile::remove(autostartpath()));
    QVERIFY(writeautostart(folders, program, false));
    QCOMPARE(entryvalue(autostartpath(), QStringLiteral("Hidden")), QStringLiteral("true"));
    // No temporary files are left beside it.
    QCOMPARE(QDir(configdir() + QStringLiteral("/autostart")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("sunnyleaf.desktop")});
}

void tst_settings::associationwrittenonce()
{
    const userfolders folders = userfolders::current();
    // The file holds a second group and a flash default that belongs to another player, so the
    // test sees what the rewrite keeps and what it replaces.
    const QByteArray others = "[Added Associations]\nimage/png=viewer.desktop;\n\n"
                              "[Default Applications]\ntext/plain=editor.desktop;\n"
                              "application/x-shockwave-flash=otherplayer.desktop;\n";
    QVERIFY(writefile(mimeappspath(), others));

    QCOMPARE(associateswf(folders, program), association::written);
    QCOMPARE(defaultapplication(folders, QStringLiteral("application/x-shockwave-flash")),
             QStringLiteral("sunnyleaf.desktop"));
    const QByteArray written = readall(mimeappspath());
    QVERIFY(written.contains("image/png=viewer.desktop;"));
    QVERIFY(written.contains("text/plain=editor.desktop;"));
    QVERIFY(!written.contains("otherplayer"));
    // The old flash default is replaced, not joined: exactly one such key remains, and the lines
    // of the other group and of the other type stay.
    QCOMPARE(written.count("application/x-shockwave-flash="), 1);
    // The entry's modification time is kept to show that the unchanged call below does not rewrite
    // it with the same text.
    const QDateTime entrytime = QFileInfo(applicationpath()).lastModified();

    // The second time nothing is written.
    QCOMPARE(associateswf(folders, program), association::unchanged);
    QCOMPARE(readall(mimeappspath()), written);
    QCOMPARE(QFileInfo(applicationpath()).lastModified(), entrytime);

    // A program that moved is written again, to its new place.
    QCOMPARE(associateswf(folders, QStringLiteral("/elsewhere/sunnyleaf")), association::written);
    QCOMPARE(entryvalue(applicationpath(), QStringLiteral("Exec")), QStringLiteral("\"/elsewhere/sunnyleaf\" %f"));

    // Through the dialog: ticked twice, the second confirm changes nothing.
    for (int round = 0; round < 2; ++round) {
        const QByteArray before = readall(mimeappspath());
        setuppage page;
        page.setprogram(program);
        page.loadsetting();
        child<QCheckBox>(page, "linkswf")->setChecked(true);
        page.confirm();
        if (round == 1)
            QCOMPARE(readall(mimeappspath()), before);
    }
    // Confirms that round 0 moved the Exec line back to the program's path.
    QCOMPARE(entryvalue(applicationpath(), QStringLiteral("Exec")), QStringLiteral("\"/opt/sunny leaf/程序/sunnyleaf\" %f"));
}

void tst_settings::associationofpackagedprogram()
{
    // The package brings the entry: only the default is the user's.
    QTemporaryDir package;
    // A file named packaged beside the program is what the association code sees here; with it,
    // only the default in mimeapps.list is written and no applications entry.
    QVERIFY(writefile(package.filePath(QStringLiteral("packaged")), "installed by the package manager\n"));
    const QString packaged = package.filePath(QStringLiteral("sunnyleaf"));
    const userfolders folders = userfolders::current();
    // Removes any applications entry so the absence checks below can only pass if associateswf
    // writes none.
    QFile::remove(applicationpath());
    QVERIFY(writefile(mimeappspath(), "[Default Applications]\napplication/x-shockwave-flash=otherplayer.desktop;\n"));
    QCOMPARE(associateswf(folders, packaged), association::written);
    QCOMPARE(defaultapplication(folders, QStringLiteral("application/x-shockwave-flash")),
             QStringLiteral("sunnyleaf.desktop"));
    QVERIFY(!QFileInfo::exists(applicationpath()));
    QCOMPARE(associateswf(folders, packaged), association::unchanged);
    // The second call finds the default already set and writes nothing, still without an entry.
    QVERIFY(!QFileInfo::exists(applicationpath()));
}

void tst_settings::associationoff_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("result");

    QTest::newRow("ours alone")
        << QByteArray("[Default Applications]\napplication/x-shockwave-flash=sunnyleaf.desktop;\ntext/plain=e.desktop;\n")
        << QByteArray("[Default Applications]\ntext/plain=e.desktop;\n") << int(association::written);
    // Only sunnyleaf.desktop is taken out of the list; the other handler stays as the default.
    QTest::newRow("ours first of two")
        << QByteArray("[Default Applications]\napplication/x-shockwave-flash=sunnyleaf.desktop;other.desktop;\n")
        << QByteArray("[Default Applications]\napplication/x-shockwave-flash=other.desktop;\n") << int(association::written);
    QTest::newRow("someone else's default stays")
        << QByteArray("[Default Applications]\napplication/x-shockwave-flash=other.desktop;\n")
        << QByteArray("[Default Applications]\napplication/x-shockwave-flash=other.desktop;\n") << int(association::unchanged);
    // Only the Default Applications group is edited; the same key under Added Associations is left
    // as it is.
    QTest::newRow("same key in another group stays")
        << QByteArray("[Added Associations]\napplication/x-shockwave-flash=sunnyleaf.desktop;\n")
        << QByteArray("[Added Associations]\napplication/x-shockwave-flash=sunnyleaf.desktop;\n") << int(association::unchanged);
}

void tst_settings::associationoff()
{
    QFETCH(QByteArray, before);
    QVERIFY(writefile(mimeappspath(), before));
    // The result is compared as an int because the column holds the enum as an int.
    QTEST(int(dissociateswf(userfolders::current())), "result");
    QTEST(readall(mimeappspath()), "after");

    // Never associated, no file: nothing appears.
    QVERIFY(QFile::remove(mimeappspath()));
    QCOMPARE(dissociateswf(userfolders::current()), association::unchanged);
    QVERIFY(!QFileInfo::exists(mimeappspath()));
}

void tst_settings::failedwriteschangenothingelse()
{
    // A file where the autostart folder should be, and a mimeapps.list too big
    // to edit.
    QVERIFY(writefile(configdir() + QStringLiteral("/autostart"), "not a folder"));
    // About 300 KiB of '#' in one line, which the association code declines to edit.
    const QByteArray big = "[Default Applications]\n" + QByteArray(300 * 1024, '#') + "\n";
    QVERIFY(writefile(mimeappspath(), big));

    setuppage page;
    page.setprogram(program);
    page.loadsetting();
    child<QCheckBox>(page, "autorun")->setChecked(true);
    child<QCheckBox>(page, "linkswf")->setChecked(true);
    // QTest fails the test if either expected warning is not emitted, so both failures must be
    // reported through qWarning.
    QTest::ignoreMessage(QtWarningMsg, "the autostart entry could not be written");
    QTest::ignoreMessage(QtWarningMsg, "the SWF association could not be written");
    page.confirm();

    // The store has the choice; nothing else changed and nothing was shown.
    QVERIFY(readsettings().autorun);
    QVERIFY(readsettings().linkswf);
    QCOMPARE(readall(configdir() + QStringLiteral("/autostart")), QByteArray("not a folder"));
    QCOMPARE(readall(mimeappspath()), big);
    QVERIFY(!QFileInfo::exists(applicationpath()));
    const QWidgetList shown = QApplication::topLevelWidgets();
    // No top-level widget is visible: the page was never shown and no error dialog was opened by
    // confirm.
    QVERIFY(std::none_of(shown.cbegin(), shown.cend(), [](QWidget *w) { return w->isVisible(); }));
}

void tst_settings::onlytheusersfolders()
{
    // The three variables are saved so the end of the test can put back what main set for the
    // tests that follow.
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    const QByteArray userhome = qgetenv("HOME");

    // Relative folders are not the user's: the defaults under HOME count.
    qputenv("HOME", QFile::encodeName(home->path()));
    qputenv("XDG_CONFIG_HOME", "relative/config");
    // An empty value counts as unset, so the data folder falls back to the default under HOME.
    qputenv("XDG_DATA_HOME", "");
    userfolders folders = userfolders::current();
    QCOMPARE(folders.config, home->path() + QStringLiteral("/.config"));
    QCOMPARE(folders.data, home->path() + QStringLiteral("/.local/share"));

    // Without an absolute HOME there is nowhere to write.
    qputenv("HOME", "somewhere");
    folders = userfolders::current();
    QVERIFY(folders.config.isEmpty());
    QVERIFY(!writeautostart(folders, program, true));
    QCOMPARE(associateswf(folders, program), association::failed);

    qputenv("XDG_CONFIG_HOME", config);
    qputenv("XDG_DATA_HOME", data);
    qputenv("HOME", userhome);
    // Relative folders were never used: nothing named relative appeared in the working folder.
    QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
}

void tst_settings::linksarereplaced()
{
    // The autostart entry, the applications entry and mimeapps.list are
    // links to files elsewhere: each link is replaced by a file of ours, and
    // what it pointed at stays as it was.
    const QString elsewhere = home->filePath(QStringLiteral("elsewhere"));
    const QByteArray untouched = "[Default Applications]\ntext/plain=editor.desktop;\n";
    // Index 0 is the autostart entry, 1 the applications entry and 2 mimeapps.list; each link
    // target under elsewhere is named by its index.
    const QStringList links{autostartpath(), applicationpath(), mimeappspath()};
    for (int i = 0; i < links.size(); ++i) {
        QVERIFY(writefile(elsewhere + QStringLiteral("/%1").arg(i), untouched));
        // The autostart and applications folders do not exist after init and must be made before a
        // link can be put there.
        QVERIFY(QDir().mkpath(QFileInfo(links.at(i)).absolutePath()));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/%1").arg(i), links.at(i)));
    }

    setuppage page;
    page.setprogram(program);
    page.loadsetting();
    child<QCheckBox>(page, "autorun")->setChecked(true);
    child<QCheckBox>(page, "linkswf")->setChecked(true);
    page.confirm();

    for (int i = 0; i < links.size(); ++i) {
        QCOMPARE(readall(elsewhere + QStringLiteral("/%1").arg(i)), untouched);
        // Each path is now a regular file, not a link, while the file it used to point at still
        // holds its old text.
        QVERIFY2(!QFileInfo(links.at(i)).isSymLink() && QFileInfo(links.at(i)).isFile(), qPrintable(links.at(i)));
    }
    QCOMPARE(entryvalue(autostartpath(), QStringLiteral("Hidden")), QStringLiteral("false"));
    QCOMPARE(entryvalue(applicationpath(), QStringLiteral("Exec")), QStringLiteral("\"/opt/sunny leaf/程序/sunnyleaf\" %f"));
    // The user's other defaults came along from the file the link led to.
    QCOMPARE(readall(mimeappspath()),
             QByteArray("[Default Applications]\napplication/x-shockwave-flash=sunnyleaf.desktop;\ntext/plain=editor.desktop;\n"));

    // Turning both off goes through a link as well.
    QVERIFY(QFile::remove(autostartpath()) && QFile::link(elsewhere + QStringLiteral("/0"), autostartpath()));
    // mimeapps.list is moved behind a link to a copy of our current file, so turning the
    // association off must read through it and write a plain file.
    QVERIFY(QFile::copy(mimeappspath(), elsewhere + QStringLiteral("/ours")));
    QVERIFY(QFile::remove(mimeappspath()) && QFile::link(elsewhere + QStringLiteral("/ours"), mimeappspath()));
    page.loadsetting();
    child<QCheckBox>(page, "autorun")->setChecked(false);
    child<QCheckBox>(page, "linkswf")->setChecked(false);
    page.confirm();
    QCOMPARE(readall(elsewhere + QStringLiteral("/0")), untouched);
    // The copy behind the link still holds our default, so the removal was written only to the new
    // plain file.
    QVERIFY(readall(elsewhere + QStringLiteral("/ours")).contains("sunnyleaf.desktop"));
    QVERIFY(!QFileInfo(mimeappspath()).isSymLink());
    QCOMPARE(readall(mimeappspath()), untouched);
    QCOMPARE(entryvalue(autostartpath(), QStringLiteral("Hidden")), QStringLiteral("true"));
}

void tst_settings::unreadablesettingsfile_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("named pipe") << "pipe";
    // Each row makes soft.conf something no reader should open: a named pipe, a file over 1 MiB,
    // or a link to another file.
    QTest::newRow("over 1 MiB") << "big";
    QTest::newRow("link to another file") << "link";
}

void tst_settings::unreadablesettingsfile()
{
    // soft.conf that no reader may open: it is set aside under a dated name
    // and the settings start from their defaults, without waiting on it.
    QFETCH(QString, what);
    const QString folder = configdir() + QStringLiteral("/oakmirror");
    const QString file = folder + QStringLiteral("/soft.conf");
    const QString target = home->filePath(QStringLiteral("elsewhere/soft.conf"));
    const QByteArray stored = "[General]\nquitmode=true\nautorun=true\ndownthread=9\n";
    QVERIFY(QDir().mkpath(folder));
    if (what == "pipe") {
        // Opening a named pipe for reading blocks until a writer appears, which is the hang this
        // row guards against.
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {file}), 0);
    } else if (what == "big") {
        // Sparse: the size counts, not the disk it takes.
        QVERIFY(writefile(file, stored));
        QFile grow(file);
        // 50 << 20 is 52,428,800 bytes, 50 MiB, well over the 1 MiB in the row's name.
        QVERIFY(grow.resize(50 << 20));
    } else {
        QVERIFY(writefile(target, stored));
        QVERIFY(QFile::link(target, file));
    }

    // Read on a thread of its own, so a read that blocks fails the test
    // instead of hanging it.
    storedsettings values;
    // quitmode starts true so that the check below only passes if readsettings really assigned its
    // defaults.
    values.quitmode = true;
    std::unique_ptr<QThread> reader(QThread::create([&values] {
        // The expected warning is registered inside the thread that emits it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^the settings file .* moved to ")));
        values = readsettings();
    }));
    reader->start();
    if (!reader->wait(10000)) {
        QFile unblock(file);
        // Opening the pipe for writing releases a reader blocked on opening it, so the thread can
        // end before the test fails.
        unblock.open(QIODevice::WriteOnly);
        reader->wait();
        QFAIL("reading the settings waited on the file");
    }
    testmain::flushlog();
    QVERIFY(!values.quitmode && !values.autorun);
    QCOMPARE(values.downthread, 0);

    // QDir::System is needed for the listing to include a named pipe.
    const QStringList aside = QDir(folder).entryList({QStringLiteral("soft.conf.damaged-*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(aside.size(), 1);
    // soft.conf is gone both as a file and as a link; the next write must create it anew.
    QVERIFY(!QFileInfo::exists(file) && !QFileInfo(file).isSymLink());
    // What was there is kept as it was, and a link's target untouched.
    if (what == "link") {
        // The link itself was moved aside, so its target keeps the stored text.
        QVERIFY(QFileInfo(folder + QLatin1Char('/') + aside.first()).isSymLink());
        QCOMPARE(readall(target), stored);
    }

    // The next write makes a proper file, which reads back.
    writequitmode(true);
    QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
    // Under 1 KiB shows the new file was written fresh, not the 50 MiB one grown in place.
    QVERIFY(QFileInfo(file).size() < 1024);
    QVERIFY(readquitmode());
    if (what == "link")
        QCOMPARE(readall(target), stored);
}

void tst_settings::lockthatisapipe()
{
    // A write takes soft.conf.lock and reads one that is there: a pipe in
    // its place is removed, not waited on, and the settings stay.
    const QString file = configdir() + QStringLiteral("/oakmirror/soft.conf");
    QVERIFY(writefile(file, "[General]\ndownthread=9\n"));
    // A pipe in the lock file's place would block a write that opens and reads it.
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {file + QStringLiteral(".lock")}), 0);
    std::unique_ptr<QThread> writer(QThread::create([] {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^removed .*soft\\.conf\\.lock \\(not a regular file\\)$")));
        writequitmode(true);
    }));
    writer->start();
    if (!writer->wait(10000)) {
        // It waits for ever: left behind, as the program would be.
        writer.release();
        QFAIL("writing the settings waited on the lock");
    }
    testmain::flushlog();
    QVERIFY(readquitmode());
    // The write of quitmode kept the downthread value already in the file.
    QCOMPARE(readsettings().downthread, 9);
}

void tst_settings::restbyhand_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("daily");
    QTest::addColumn<int>("every");
    QTest::addColumn<int>("breaklength");

    // Keys left out read as 0, so only the daily limit is on here.
    QTest::newRow("only a daily limit") << QByteArray("[rest]\ndailyminutes=1\n") << 1 << 0 << 0;
    QTest::newRow("all three") << QByteArray("[rest]\ndailyminutes=90\nbreakevery=20\nbreakminutes=5\n") << 90 << 20 << 5;
    // A negative number, a non-number and an out-of-range number all read as 0, which turns that
    // rule off; pin=1234 is plain digits.
    QTest::newRow("nonsense is off")
        << QByteArray("[rest]\ndailyminutes=-5\nbreakevery=abc\nbreakminutes=99999\npin=1234\n") << 0 << 0 << 0;
}

void tst_settings::restbyhand()
{
    QFETCH(QByteArray, file);
    QFETCH(int, daily);
    QFETCH(int, every);
    QFETCH(int, breaklength);
    // settingspath gives the store's file path, so the test writes the rest group by hand the way
    // a user might.
    QVERIFY(writefile(settingspath(QStringLiteral("oakmirror"), QStringLiteral("soft")), file));

    const restsettings stored = readrest();
    QCOMPARE(stored.rules.dailyminutes, daily);
    QCOMPARE(stored.rules.breakevery, every);
    QCOMPARE(stored.rules.breakminutes, breaklength);
    // Digits written by hand are no PIN: nothing can end the lock early.
    QVERIFY(!restpin::isset(stored.pin));

    setuppage page;
    page.loadsetting();
    // With no PIN set the section opens without one, and the old-PIN field stays hidden.
    QVERIFY(page.restunlocked());
    QCOMPARE(child<QSpinBox>(page, "dailyminutes")->value(), daily);
    QCOMPARE(child<QSpinBox>(page, "breakevery")->value(), every);
    QCOMPARE(child<QSpinBox>(page, "breakminutes")->value(), breaklength);
    QVERIFY(child<QLineEdit>(page, "oldpin")->isHidden());
}

void tst_settings::restpinguardsthesection()
{
    restsettings first;
    first.rules.dailyminutes = 60;
    // Only the hash of the PIN is stored; the check below shows the digits themselves never reach
    // the file.
    first.pin = restpin::hash(QStringLiteral("2468"));
    writerest(first);
    QVERIFY(!readall(settingspath(QStringLiteral("oakmirror"), QStringLiteral("soft"))).contains("2468"));

    // Without the PIN the section is shut, and confirming keeps it as it was.
    setuppage page;
    page.loadsetting();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::mouseClick(child<QPushButton>(page, "rest"), Qt::LeftButton);
    auto *daily = child<QSpinBox>(page, "dailyminutes");
    auto *oldpin = child<QLineEdit>(page, "oldpin");
    // With a PIN set the rest section opens locked: its fields are disabled and only the old-PIN
    // field takes input.
    QVERIFY(!daily->isEnabled());
    QVERIFY(oldpin->isEnabled());
    // setValue still works on a disabled spin box, so the store check after confirm shows a locked
    // section is not saved.
    daily->setValue(0);
    QTest::keyClicks(oldpin, QStringLiteral("1111"));
    QVERIFY(!page.restunlocked());
    // A wrong PIN leaves the section locked and clears the field for the next try.
    QVERIFY(oldpin->text().isEmpty());
    page.confirm();
    QCOMPARE(readrest().rules.dailyminutes, 60);
    QCOMPARE(readrest().pin, first.pin);

    // With it the parent changes the limit and the PIN.
    QTest::keyClicks(oldpin, QStringLiteral("2468"));
    QVERIFY(page.restunlocked());
    QVERIFY(daily->isEnabled());
    daily->setValue(30);
    // A new PIN typed in the pin field replaces the stored hash on confirm, so afterwards only
    // 1357 verifies.
    QTest::keyClicks(child<QLineEdit>(page, "pin"), QStringLiteral("1357"));
    page.confirm();
    const restsettings after = readrest();
    QCOMPARE(after.rules.dailyminutes, 30);
    QVERIFY(restpin::verify(QStringLiteral("1357"), after.pin));
    QVERIFY(!restpin::verify(QStringLiteral("2468"), after.pin));
}

int main(int argc, char **argv)
{
    // Every path the tests touch lies under this folder, which is removed when main returns.
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    home = &folder;
    // Both variables are set before QApplication and the first QSettings, so the store and
    // userfolders::current use the temporary folders.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    // Unless the caller picked a platform, the offscreen one lets the dialogs show and take clicks
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Loads the program's compiled-in resources, which the setup page may draw on.
    sunnyleaf_initresources();
    tst_settings test;
    return testmain::run(&test, argc, argv);
}

#include "tst_settings.moc"
