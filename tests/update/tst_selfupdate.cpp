// One real self-update: a copied program in a folder of its own downloads
// its signed successor from the loopback host, is ended by the swap shell,
// and the new program runs from the same path with the old trailer's channel
// and install code and the new version.

#include "devhost.h"
#include "tests/testfiles.h"
#include "report/trailer.h"
#include "tests/catalogue/testcatalogue.h"
#include "update/releasesignature.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray code = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");

QList<QByteArrayList> marklines(const QString &path)
{
    QList<QByteArrayList> lines;
    for (const QByteArray &line : readall(path).split('\n')) {
        if (!line.isEmpty())
            lines.append(line.split(' '));
    }
    return lines;
}

} // namespace

class tst_selfupdate : public QObject
{
    Q_OBJECT

private slots:
    void realswap();
};

void tst_selfupdate::realswap()
{
    const QString key = QStringLiteral(SUNNYLEAF_TEST_PRIVATE_KEY);
    if (key.isEmpty())
        QSKIP("this build has no private release key");
    const QByteArray probe = readall(QStringLiteral(SELFUPDATE_PROBE));
    QVERIFY(probe.size() > 10000);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Another name than the built probe's, in a folder whose name needs quoting.
    const QString folder = root.filePath(QStringLiteral("the program's folder"));
    const QString program = folder + QStringLiteral("/probecopy");
    const QString home = root.filePath(QStringLiteral("home"));
    const QString mark = root.filePath(QStringLiteral("mark"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(writefile(program, probe + maketrailer("chan0042", "1.0.0.0", code)));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QString hosts = root.filePath(QStringLiteral("hosts"));
    QVERIFY(writefile(hosts + QStringLiteral("/update/versionnew.txt"), "1.0.0.1"));
    QVERIFY(writefile(hosts + QStringLiteral("/update/updatecontent.txt"), "fixes\n"));
    QVERIFY(writefile(hosts + QStringLiteral("/update/sunnyleafnew"), probe));
    QVERIFY(writefile(hosts + QStringLiteral("/update/sunnyleafnew.sig"),
                      releasesignature::signprogram(probe, QStringLiteral("1.0.0.1"), key)));
    {
        const QString here = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root.path()));
        QVERIFY(writecatalogue({{1, itemkind::song, QStringLiteral("tongyao")}}, makeitems(1, itemkind::song, 200)));
        QDir::setCurrent(here);
        QVERIFY(QFile::rename(root.filePath(QStringLiteral("Data.db")), hosts + QStringLiteral("/update/Data.db")));
        QVERIFY(writefile(hosts + QStringLiteral("/update/Data.db.sig"),
                          releasesignature::sign(readall(hosts + QStringLiteral("/update/Data.db")), key)));
    }
    QVERIFY(QDir().mkpath(hosts + QStringLiteral("/portal")));
    devhost host;
    host.setlogfile(root.filePath(QStringLiteral("devhost.log")));
    QVERIFY2(host.start(hosts), qPrintable(host.errorstring()));

    QProcess old;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &line : host.environment())
        env.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    env.insert(QStringLiteral("SELFUPDATE_PROBE_MARK"), mark);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    old.setProcessEnvironment(env);
    old.setWorkingDirectory(home);
    old.setProcessChannelMode(QProcess::ForwardedChannels);
    old.start(program, {QStringLiteral("update")});
    QVERIFY(old.waitForStarted(10000));
    const qint64 oldpid = old.processId();

    // The swap shell ends the old program by force.
    QVERIFY(old.waitForFinished(60000));
    QCOMPARE(old.exitStatus(), QProcess::CrashExit);

    QTRY_VERIFY_WITH_TIMEOUT(marklines(mark).size() >= 2, 20000);
    const QList<QByteArrayList> lines = marklines(mark);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), (QByteArrayList{QByteArray::number(oldpid), "1.0.0.0"}));
    QCOMPARE(lines.at(1).value(1), QByteArray("1.0.0.1"));
    const QByteArray newpid = lines.at(1).value(0);
    QVERIFY(newpid != QByteArray::number(oldpid));

    // The new program runs from the program's path: the file is the
    // downloaded one with the old trailer's channel and install code.
    const QString exe = QStringLiteral("/proc/") + QString::fromLatin1(newpid) + QStringLiteral("/exe");
    QCOMPARE(QFileInfo(exe).symLinkTarget(), program);
    QCOMPARE(readall(program), probe + maketrailer("chan0042", "1.0.0.1", code));
    QVERIFY(QFileInfo(program).isExecutable());
    QVERIFY(!QFile::exists(program + QStringLiteral(".tmp")));
    // The catalogue waits for the next normal quit.
    QCOMPARE(readall(home + QStringLiteral("/Data.tmp")), readall(hosts + QStringLiteral("/update/Data.db")));

    QCOMPARE(QProcess::execute(QStringLiteral("kill"), {QString::fromLatin1(newpid)}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(exe).symLinkTarget() != program, 10000);
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_selfupdate)
#include "tst_selfupdate.moc"
