// The real program updates itself: a copy under a name of its own, in a
// folder of its own, finds a newer version on the loopback update host,
// downloads the signed program, and "确定" (clicked through the display)
// ends it and starts the new one from the same path. Needs a display
// (the test command runs under xvfb-run) and xdotool.

#include "devhost.h"
#include "tests/testfiles.h"
#include "platform/processtree.h"
#include "report/trailer.h"
#include "tests/catalogue/testcatalogue.h"
#include "update/releasesignature.h"
#include "update/releaseversion.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString appname = QStringLiteral("slupdatetest");

// Processes whose executable is `path`.
QList<qint64> runningfrom(const QString &path)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget() == path)
            found.append(pid);
    }
    return found;
}

// The web engine's helpers started for our copy, by their command line.
QList<qint64> helpersof(const QString &name)
{
    QList<qint64> found;
    const QByteArray marker = "--application-name=" + name.toUtf8();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QByteArray cmdline = readall(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (cmdline.replace('\0', ' ').contains(marker))
            found.append(pid);
    }
    return found;
}

} // namespace

class tst_realupdate : public QObject
{
    Q_OBJECT

private slots:
    void selfupdate();
};

void tst_realupdate::selfupdate()
{
    const QString key = QStringLiteral(SUNNYLEAF_TEST_PRIVATE_KEY);
    if (key.isEmpty())
        QSKIP("this build has no private release key");
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs a display and xdotool");

    const QByteArray built = readall(QStringLiteral(SUNNYLEAF_EXE));
    QVERIFY(built.size() > 100000);
    QByteArray channel, version, code;
    QVERIFY(readtrailer(QStringLiteral(SUNNYLEAF_EXE), &channel, &version));
    QVERIFY(readinstallcode(QStringLiteral(SUNNYLEAF_EXE), &code));
    if (!releaseversion::newer(QStringLiteral("1.0.0.1"), QString::fromLatin1(trailertext(version))))
        QSKIP("the built program is not older than the 1.0.0.1 this test offers");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString program = root.filePath(QStringLiteral("bin/") + appname);
    const QString home = root.filePath(QStringLiteral("home"));
    QVERIFY(writefile(program, built));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/tmp")));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/cache")));
    // Shown as the user asked for it: the start-up check opens the dialog.
    QVERIFY(writefile(home + QStringLiteral("/config/oakmirror/soft.conf"), "[General]\nupdatecheck=true\n"));

    const QString hosts = root.filePath(QStringLiteral("hosts"));
    QVERIFY(QDir().mkpath(hosts + QStringLiteral("/update")));
    {
        const QString here = QDir::currentPath();
        QVERIFY(QDir::setCurrent(home));
        QVERIFY(writecatalogue({{1, itemkind::song, QStringLiteral("tongyao")}}, makeitems(1, itemkind::song, 3)));
        QVERIFY(QDir::setCurrent(root.path()));
        QVERIFY(writecatalogue({{1, itemkind::song, QStringLiteral("tongyao")}}, makeitems(1, itemkind::song, 300)));
        QDir::setCurrent(here);
        QVERIFY(QFile::rename(root.filePath(QStringLiteral("Data.db")), hosts + QStringLiteral("/update/Data.db")));
        QVERIFY(writefile(hosts + QStringLiteral("/update/Data.db.sig"),
                          releasesignature::sign(readall(hosts + QStringLiteral("/update/Data.db")), key)));
    }
    QVERIFY(writefile(hosts + QStringLiteral("/update/versionnew.txt"), "1.0.0.1"));
    QVERIFY(writefile(hosts + QStringLiteral("/update/updatecontent.txt"), "\xd0\xde\xb8\xb4\n"));
    QVERIFY(writefile(hosts + QStringLiteral("/update/sunnyleafnew"), built));
    QVERIFY(writefile(hosts + QStringLiteral("/update/sunnyleafnew.sig"),
                      releasesignature::signprogram(built, QStringLiteral("1.0.0.1"), key)));
    QVERIFY(writefile(hosts + QStringLiteral("/portal/desk/adm/loading.html"), "<html>loading</html>"));
    devhost host;
    host.setlogfile(root.filePath(QStringLiteral("devhost.log")));
    QVERIFY2(host.start(hosts), qPrintable(host.errorstring()));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &line : host.environment())
        env.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    env.insert(QStringLiteral("SUNNYLEAF_HOME"), home);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The verified program is read from the update's info lines.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.webenginecontext.info=false;sunnyleaf.update.info=true"));
    QProcess old;
    old.setProcessEnvironment(env);
    old.setProcessChannelMode(QProcess::MergedChannels);
    old.setWorkingDirectory(home);
    old.start(program, {});
    QVERIFY(old.waitForStarted(10000));
    const qint64 oldpid = old.processId();
    QString output;
    auto seen = [&](const QString &text) {
        output += QString::fromUtf8(old.readAll());
        return output.contains(text);
    };

    // 2 s to the dialog, 5 s to the check, 1 s to the catalogue, 2 s to the program.
    QTRY_VERIFY2_WITH_TIMEOUT(seen(QStringLiteral("verified against the release key")), qPrintable(output), 90000);
    QVERIFY(!helpersof(appname).isEmpty());
    const QList<qint64> oldhelpers = descendantprocesses(oldpid);

    // "确定" in the dialog's button bar.
    QProcess find;
    find.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), QStringLiteral("^更新中$")});
    QVERIFY(find.waitForFinished(20000));
    const QByteArray window = find.readAllStandardOutput().trimmed().split('\n').value(0);
    QVERIFY2(!window.isEmpty(), "no update dialog on the display");
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                               {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(window),
                                QStringLiteral("288"), QStringLiteral("198"), QStringLiteral("click"), QStringLiteral("1")}),
             0);

    // Ended by force, then the new program runs from the same path.
    QVERIFY(old.waitForFinished(30000));
    QCOMPARE(old.exitStatus(), QProcess::CrashExit);
    QTRY_VERIFY_WITH_TIMEOUT(runningfrom(program).size() == 1, 20000);
    const qint64 newpid = runningfrom(program).first();
    QVERIFY(newpid != oldpid);

    // The new file: the downloaded program with the old channel and install
    // code and the new version.
    QCOMPARE(readall(program), built + maketrailer(trailertext(channel), "1.0.0.1", code));
    QVERIFY(QFileInfo(program).isExecutable());
    QVERIFY(!QFile::exists(program + QStringLiteral(".tmp")));
    // The catalogue waits for the next normal quit.
    QCOMPARE(readall(home + QStringLiteral("/Data.tmp")), readall(hosts + QStringLiteral("/update/Data.db")));

    // None of the old program's helpers outlives it.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (qint64 pid : oldhelpers) {
                if (!QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().isEmpty())
                    return false;
            }
            return true;
        }(),
        10000);

    // The new program is the one instance: it quits on SIGTERM like any other.
    QCOMPARE(QProcess::execute(QStringLiteral("kill"), {QString::number(newpid)}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(runningfrom(program).isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(helpersof(appname).isEmpty(), 30000);
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_realupdate)
#include "tst_realupdate.moc"
