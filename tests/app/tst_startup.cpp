// Real processes of the built client: the three roads of a launch.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString listening = QStringLiteral("listening for later launches");

} // namespace

class tst_startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void laterlaunchhandsoveritsargument_data();
    void laterlaunchhandsoveritsargument();
    void laterlaunchwithoutargumentchangesnothing();
    void setupregistersandopensnowindow();
    void threeprocessesstillhandover();

private:
    QProcessEnvironment environment() const;
    QProcess *launch(const QStringList &args, const QString &program = QString());
    int runtoend(const QStringList &args);
    QString firstoutput();

    QTemporaryDir home;
    QTemporaryDir bindir;
    QString program;
    QProcess *first = nullptr;
    QString seen;
};

QProcessEnvironment tst_startup::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SUNNYLEAF_HOME"), home.path());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The hand-over is read from the player's info lines.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("sunnyleaf.player.info=true"));
    return env;
}

QProcess *tst_startup::launch(const QStringList &args, const QString &program)
{
    auto *p = new QProcess(this);
    p->setProcessEnvironment(environment());
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program.isEmpty() ? this->program : program, args);
    return p;
}

int tst_startup::runtoend(const QStringList &args)
{
    QProcess *p = launch(args);
    if (!p->waitForFinished(60000))
        return -1;
    const int code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2;
    delete p;
    return code;
}

QString tst_startup::firstoutput()
{
    seen += QString::fromUtf8(first->readAll());
    return seen;
}

void tst_startup::initTestCase()
{
    QVERIFY(home.isValid());
    // Launches are counted by program name: a copy under a name of its own
    // keeps other runs of the program (other tests, a demo) out of the count.
    program = bindir.filePath(QStringLiteral("slstartuptest"));
    QVERIFY(QFile::copy(QStringLiteral(SUNNYLEAF_EXE), program));
}

void tst_startup::init()
{
    seen.clear();
    first = launch({});
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(firstoutput().contains(listening), 60000);
}

void tst_startup::cleanup()
{
    if (first) {
        first->kill();
        first->waitForFinished();
        delete first;
        first = nullptr;
    }
}

void tst_startup::laterlaunchhandsoveritsargument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("received");
    QTest::newRow("chinese path") << QStringLiteral("/tmp/下载/儿歌/小星星.swf") << QStringLiteral("/tmp/下载/儿歌/小星星.swf");
    QTest::newRow("Setup is a path") << QStringLiteral("Setup") << QStringLiteral("Setup");
}

void tst_startup::laterlaunchhandsoveritsargument()
{
    QFETCH(QString, argument);
    QFETCH(QString, received);
    QCOMPARE(runtoend({argument}), 0);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("playing local file ") + received + u'\n'));

    // "setup" with an extra argument is not the registration run either.
    QCOMPARE(runtoend({QStringLiteral("setup"), QStringLiteral("extra")}), 0);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("playing local file setup\n")));
}

void tst_startup::laterlaunchwithoutargumentchangesnothing()
{
    QCOMPARE(runtoend({}), 0);
    QCOMPARE(runtoend({QString()}), 0);
    // A hand-off would have arrived before the sender exited.
    QVERIFY(!firstoutput().contains(QStringLiteral("playing local file")));
    QCOMPARE(first->state(), QProcess::Running);
}

void tst_startup::setupregistersandopensnowindow()
{
    QCOMPARE(runtoend({QStringLiteral("setup")}), 0);
    QVERIFY(!firstoutput().contains(QStringLiteral("playing local file")));
    const QSettings marker(home.filePath(QStringLiteral("config/vizarar/app.conf")), QSettings::IniFormat);
    QCOMPARE(marker.value(QStringLiteral("property")).toByteArray().size(), 16);
}

void tst_startup::threeprocessesstillhandover()
{
    // Another process under the program's name (as a launch stuck in its own
    // hand-off would be) makes three: the new launch still hands over.
    QTemporaryDir dir;
    const QString other = dir.filePath(QFileInfo(program).fileName());
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), other));
    QProcess *sleeper = launch({QStringLiteral("60")}, other);
    QVERIFY(sleeper->waitForStarted());
    QCOMPARE(runtoend({QStringLiteral("/tmp/three.swf")}), 0);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("playing local file /tmp/three.swf\n")));
    sleeper->kill();
    sleeper->waitForFinished();
}

QTEST_GUILESS_MAIN(tst_startup)
#include "tst_startup.moc"
