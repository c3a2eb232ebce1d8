// The real program started from a folder the package manager owns: the first
// start lays out the user's folder and runs there, later starts keep what the
// user has, and a folder that cannot be made stops the start with a message.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "tests/catalogue/testcatalogue.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <memory>

namespace {

const QString listening = QStringLiteral("listening for later launches");
const QString firststart = QStringLiteral("first start of this user: laid out");

// A catalogue of `count` songs, as bytes.
QByteArray catalogue(int count)
{
    QTemporaryDir dir;
    const QString here = QDir::currentPath();
    QDir::setCurrent(dir.path());
    writecatalogue({{9, itemkind::song, QStringLiteral("tongyaohead")}}, makeitems(9, itemkind::song, count));
    QDir::setCurrent(here);
    return readall(dir.filePath(QStringLiteral("Data.db")));
}

} // namespace

class tst_packagedstart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstandsecondstart();
    void unusablefolderstopsthestart();

private:
    QProcess *launch(const QString &datahome = QString());
    // Output so far, with what arrived since the last call.
    QString output(QProcess *p);
    QStringList packagefiles() const;

    std::unique_ptr<QTemporaryDir> root;
    QString package;
    QString program;
    QString seen;
    QList<QProcess *> running;
};

void tst_packagedstart::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    package = root->filePath(QStringLiteral("usr/lib/sunnyleaf"));
    QVERIFY(QDir().mkpath(package));
    // Launches are counted by program name: a name of its own keeps other
    // runs of the program out of the count.
    program = package + QStringLiteral("/slpackagedtest");
    QVERIFY(QFile::copy(QStringLiteral(SUNNYLEAF_EXE), program));
    QVERIFY(writefile(package + QStringLiteral("/packaged"), "installed by the package manager\n"));
    QVERIFY(writefile(package + QStringLiteral("/Data.db"), catalogue(3)));
    QVERIFY(writefile(package + QStringLiteral("/waitlogo.swf"), "FWS placeholder"));
    QVERIFY(QDir().mkpath(root->filePath(QStringLiteral("runtime"))));
    QVERIFY(QFile::setPermissions(root->filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    seen.clear();
}

void tst_packagedstart::cleanup()
{
    for (QProcess *p : std::as_const(running)) {
        p->kill();
        p->waitForFinished();
        delete p;
    }
    running.clear();
    root.reset();
}

QProcess *tst_packagedstart::launch(const QString &datahome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The user's folder, not one named for tests.
    env.remove(QStringLiteral("SUNNYLEAF_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    if (!datahome.isEmpty())
        env.insert(QStringLiteral("XDG_DATA_HOME"), datahome);
    env.insert(QStringLiteral("HOME"), root->filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root->filePath(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root->filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("sunnyleaf.app.info=true"));
    // No host answers: the start-up check fails at once, nowhere else.
    for (const char *name : {"SUNNYLEAF_PORTAL_HOST", "SUNNYLEAF_RESOURCE_HOST", "SUNNYLEAF_IMAGE_HOST",
                             "SUNNYLEAF_UPDATE_HOST"})
        env.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
    auto *p = new QProcess(this);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    // Started from somewhere else: the folder it runs in is its own choice.
    p->setWorkingDirectory(root->path());
    p->start(program, {});
    running.append(p);
    seen.clear();
    return p;
}

QString tst_packagedstart::output(QProcess *p)
{
    seen += QString::fromUtf8(p->readAll());
    return seen;
}

QStringList tst_packagedstart::packagefiles() const
{
    return QDir(package).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

void tst_packagedstart::firstandsecondstart()
{
    const QStringList shipped = packagefiles();
    const QString data = root->filePath(QStringLiteral("home/.local/share/sunnyleaf"));

    QProcess *first = launch();
    QTRY_VERIFY_WITH_TIMEOUT(output(first).contains(listening), 60000);
    QVERIFY(output(first).contains(firststart));
    // The folder an installer would lay out, and the library the window makes.
    for (const char *name : {"cache", "download/儿歌", "download/故事", "download/游戏"})
        QVERIFY2(QFileInfo(data + u'/' + QString::fromUtf8(name)).isDir(), name);
    QCOMPARE(readall(data + QStringLiteral("/Data.db")), readall(package + QStringLiteral("/Data.db")));
    QCOMPARE(readall(data + QStringLiteral("/waitlogo.swf")), QByteArray("FWS placeholder"));
    QVERIFY(QFileInfo(data + QStringLiteral("/userinfo.db")).isFile());
    // Registered as the installer's set-up run registers a program folder.
    const QSettings marker(root->filePath(QStringLiteral("home/.config/vizarar/app.conf")), QSettings::IniFormat);
    QCOMPARE(marker.value(QStringLiteral("property")).toByteArray().size(), 16);
    first->terminate();
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 0);
    // Nothing was written beside the program.
    QCOMPARE(packagefiles(), shipped);

    // The next start: the user's catalogue (the update check's) stays.
    const QByteArray mine = catalogue(7);
    QVERIFY(writefile(data + QStringLiteral("/Data.db"), mine));
    QProcess *second = launch();
    QTRY_VERIFY_WITH_TIMEOUT(output(second).contains(listening), 60000);
    QVERIFY(!output(second).contains(firststart));
    QCOMPARE(readall(data + QStringLiteral("/Data.db")), mine);
    second->terminate();
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(packagefiles(), shipped);

    // XDG_DATA_HOME names another place for the user's data.
    QProcess *third = launch(root->filePath(QStringLiteral("elsewhere")));
    QTRY_VERIFY_WITH_TIMEOUT(output(third).contains(listening), 60000);
    QVERIFY(QFileInfo(root->filePath(QStringLiteral("elsewhere/sunnyleaf/userinfo.db"))).isFile());
}

void tst_packagedstart::unusablefolderstopsthestart()
{
    // A file where the user's data folder should be.
    QVERIFY(writefile(root->filePath(QStringLiteral("blocked")), "not a folder"));
    QProcess *p = launch(root->filePath(QStringLiteral("blocked")));
    QTRY_VERIFY_WITH_TIMEOUT(output(p).contains(QStringLiteral("cannot lay out the user's folder")), 60000);
    QVERIFY(output(p).contains(root->filePath(QStringLiteral("blocked"))));
    // It waits on its message; nothing else starts, nothing is written.
    QCOMPARE(p->state(), QProcess::Running);
    QVERIFY(!output(p).contains(listening));
    QVERIFY(!QFileInfo::exists(root->filePath(QStringLiteral("home/.config/vizarar/app.conf"))));
    QCOMPARE(readall(root->filePath(QStringLiteral("blocked"))), QByteArray("not a folder"));
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_packagedstart)
#include "tst_packagedstart.moc"
