// Real processes of the built client: the three roads of a launch, and its end.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString listening = QStringLiteral("listening for later launches");

// A file to hand over; its contents do not matter here.
QString makefile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The playlist userinfo.db holds, as "name|url" rows.
QStringList savedplaylist(const QString &dbfile)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(dbfile);
        if (db.open()) {
            QSqlQuery query(QStringLiteral("select name, url from playlist"), db);
            while (query.next())
                rows << query.value(0).toString() + '|' + query.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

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
    void laterlaunchrefusesanythingbutafile_data();
    void laterlaunchrefusesanythingbutafile();
    void terminationsavestheplaylist_data();
    void terminationsavestheplaylist();
    void twolaunchesatoncekeepone();

private:
    QProcessEnvironment environment() const;
    QProcess *launch(const QStringList &args, const QString &program = QString(), const QString &folder = QString());
    int runtoend(const QStringList &args, const QString &folder = QString());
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
    // The hand-over is read from the player's and the start-up's info lines.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("sunnyleaf.player.info=true;sunnyleaf.app.info=true"));
    // The instance name and its claim live here, away from other runs.
    env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    return env;
}

QProcess *tst_startup::launch(const QStringList &args, const QString &program, const QString &folder)
{
    auto *p = new QProcess(this);
    p->setProcessEnvironment(environment());
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setWorkingDirectory(folder.isEmpty() ? home.path() : folder);
    p->start(program.isEmpty() ? this->program : program, args);
    return p;
}

int tst_startup::runtoend(const QStringList &args, const QString &folder)
{
    QProcess *p = launch(args, QString(), folder);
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
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("tmp")));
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
    const QString chinese = home.filePath(QStringLiteral("下载/儿歌/小星星.swf"));
    QTest::newRow("chinese path") << chinese << chinese;
    // A relative path names a file where the later launch was made.
    QTest::newRow("Setup is a path") << QStringLiteral("Setup") << home.filePath(QStringLiteral("launch/Setup"));
}

void tst_startup::laterlaunchhandsoveritsargument()
{
    QFETCH(QString, argument);
    QFETCH(QString, received);
    makefile(received);
    const QString folder = makefile(home.filePath(QStringLiteral("launch/setup"))).section('/', 0, -2);
    QCOMPARE(runtoend({argument}, folder), 0);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("playing local file ") + received + u'\n'));

    // "setup" with an extra argument is not the registration run either.
    QCOMPARE(runtoend({QStringLiteral("setup"), QStringLiteral("extra")}, folder), 0);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("playing local file ") + folder + QStringLiteral("/setup\n")));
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
    const QString three = makefile(home.filePath(QStringLiteral("three.swf")));
    QCOMPARE(runtoend({three}), 0);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("playing local file ") + three + u'\n'));
    sleeper->kill();
    sleeper->waitForFinished();
}

void tst_startup::laterlaunchrefusesanythingbutafile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << "mkdir";
    QTest::newRow("named pipe") << "mkfifo";
    QTest::newRow("missing") << "";
}

void tst_startup::laterlaunchrefusesanythingbutafile()
{
    QFETCH(QString, kind);
    const QString path = home.filePath(QStringLiteral("not a movie ") + QString::number(QDateTime::currentMSecsSinceEpoch()));
    if (!kind.isEmpty())
        QCOMPARE(QProcess::execute(kind, {path}), 0);
    QCOMPARE(runtoend({path}), 0);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("refused local file ") + path + QStringLiteral(" (not a readable regular file)")));
    // Still there and answering: the next one plays.
    const QString movie = makefile(home.filePath(QStringLiteral("after refusal.swf")));
    QCOMPARE(runtoend({movie}), 0);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("playing local file ") + movie + u'\n'));
    QVERIFY(!firstoutput().contains(QStringLiteral("playing local file ") + path));
}

void tst_startup::terminationsavestheplaylist_data()
{
    QTest::addColumn<QString>("signal");
    QTest::newRow("SIGTERM, a logout") << "TERM";
    QTest::newRow("SIGHUP, a closed terminal") << "HUP";
    QTest::newRow("SIGINT, Ctrl-C") << "INT";
}

void tst_startup::terminationsavestheplaylist()
{
    QFETCH(QString, signal);
    const QString movie = makefile(home.filePath(QStringLiteral("保存/") + signal + QStringLiteral(".swf")));
    QCOMPARE(runtoend({movie}), 0);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("playing local file ") + movie + u'\n'));

    QCOMPARE(QProcess::execute(QStringLiteral("kill"), {'-' + signal, QString::number(first->processId())}), 0);
    QVERIFY(first->waitForFinished(60000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(firstoutput().contains(QStringLiteral(": quitting")));
    // The row is named by the file and keyed by its path.
    QCOMPARE(savedplaylist(home.filePath(QStringLiteral("userinfo.db"))),
             QStringList{QFileInfo(movie).fileName() + '|' + movie});
}

void tst_startup::twolaunchesatoncekeepone()
{
    // No first instance, but another process under the program's name: two
    // launches at the same moment each count three and find nobody to hand
    // to. One must become the first instance and get the other's file.
    first->kill();
    first->waitForFinished();
    QTemporaryDir dir;
    const QString other = dir.filePath(QFileInfo(program).fileName());
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), other));
    QProcess *sleeper = launch({QStringLiteral("120")}, other);
    QVERIFY(sleeper->waitForStarted());

    const QString movies[2] = {makefile(home.filePath(QStringLiteral("together/a.swf"))),
                               makefile(home.filePath(QStringLiteral("together/b.swf")))};
    QProcess *launches[2] = {launch({movies[0]}), launch({movies[1]})};
    QString outputs[2];
    const auto output = [&](int i) { return outputs[i] += QString::fromUtf8(launches[i]->readAll()); };
    QTRY_VERIFY_WITH_TIMEOUT(launches[0]->state() == QProcess::NotRunning || launches[1]->state() == QProcess::NotRunning,
                             90000);
    const int gone = launches[0]->state() == QProcess::NotRunning ? 0 : 1;
    const int kept = 1 - gone;
    QCOMPARE(launches[gone]->exitStatus(), QProcess::NormalExit);
    QCOMPARE(launches[gone]->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(output(kept).contains(QStringLiteral("playing local file ") + movies[gone] + u'\n'), 30000);
    QVERIFY(output(kept).contains(QStringLiteral("playing local file ") + movies[kept] + u'\n'));
    QVERIFY(output(kept).contains(listening));
    QCOMPARE(launches[kept]->state(), QProcess::Running);

    for (QProcess *p : {launches[kept], sleeper}) {
        p->kill();
        p->waitForFinished();
    }
}

QTEST_GUILESS_MAIN(tst_startup)
#include "tst_startup.moc"
