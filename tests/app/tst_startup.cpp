// Real processes of the built client: the three roads of a launch, and its end.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>

#include "tests/catalogue/testcatalogue.h"
#include "tests/platform/stranger.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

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

// A catalogue of `count` songs, written as `path`.
bool makecatalogue(const QString &path, int count)
{
    QTemporaryDir dir;
    const QString here = QDir::currentPath();
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return false;
    const bool written = writecatalogue({{9, itemkind::song, QStringLiteral("tongyaohead")}}, makeitems(9, itemkind::song, count));
    QDir::setCurrent(here);
    QFile::remove(path);
    return written && QFile::copy(dir.filePath(QStringLiteral("Data.db")), path);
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
    void laterlaunchwithoutargumentbringsthewindowback();
    void setupregistersandopensnowindow();
    void threeprocessesstillhandover();
    void laterlaunchrefusesanythingbutafile_data();
    void laterlaunchrefusesanythingbutafile();
    void terminationsavestheplaylist_data();
    void terminationsavestheplaylist();
    void terminationduringastartupmessage();
    void killedprogramkeepsthesavedplaylist();
    void twolaunchesatoncekeepone();
    void strangerssocketisignored_data();
    void strangerssocketisignored();
    void heldclaimdoesnotkeepthewindowaway();

private:
    QProcessEnvironment environment() const;
    QString socketpath() const;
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
    // The instance socket and its claim live here, away from other runs.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    return env;
}

QString tst_startup::socketpath() const
{
    return home.filePath(QStringLiteral("runtime/sunnyleaf-") + QFileInfo(program).fileName());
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
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("runtime")));
    QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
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

void tst_startup::laterlaunchwithoutargumentbringsthewindowback()
{
    // The menu entry clicked again: the running window comes back, nothing
    // plays, and the launch leaves without a window of its own.
    QCOMPARE(runtoend({}), 0);
    QTRY_COMPARE(firstoutput().count(QStringLiteral("a later launch brings the window back")), 1);
    QCOMPARE(runtoend({QString()}), 0);
    QTRY_COMPARE(firstoutput().count(QStringLiteral("a later launch brings the window back")), 2);
    QVERIFY(!firstoutput().contains(QStringLiteral("playing local file")));
    QVERIFY(!firstoutput().contains(QStringLiteral("refused local file")));
    QCOMPARE(first->state(), QProcess::Running);
    // Where later launches find it: the user's own runtime folder.
    QVERIFY(QFileInfo(socketpath()).exists());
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
    // A catalogue downloaded meanwhile waits for the quit.
    const QString db = home.filePath(QStringLiteral("Data.db"));
    const QString tmp = home.filePath(QStringLiteral("Data.tmp"));
    QVERIFY(makecatalogue(db, 2));
    QVERIFY(makecatalogue(tmp, 5));
    const QByteArray waiting = readall(tmp);

    QCOMPARE(QProcess::execute(QStringLiteral("kill"), {'-' + signal, QString::number(first->processId())}), 0);
    QVERIFY(first->waitForFinished(60000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(firstoutput().contains(QStringLiteral(": quitting")));
    // The row is named by the file and keyed by its file: URL, the user's own.
    QCOMPARE(savedplaylist(home.filePath(QStringLiteral("userinfo.db"))),
             QStringList{QFileInfo(movie).fileName() + '|' + QUrl::fromLocalFile(movie).toString(QUrl::FullyEncoded)});
    QCOMPARE(readall(db), waiting);
    QVERIFY(!QFileInfo::exists(tmp));
}

void tst_startup::killedprogramkeepsthesavedplaylist()
{
    // The list is written as it changes: a kill -9 after the write loses nothing.
    const QString dbfile = home.filePath(QStringLiteral("userinfo.db"));
    const auto rowof = [](const QString &movie) {
        return QStringList{QFileInfo(movie).fileName() + '|' + QUrl::fromLocalFile(movie).toString(QUrl::FullyEncoded)};
    };
    const QString one = makefile(home.filePath(QStringLiteral("杀/one.swf")));
    QCOMPARE(runtoend({one}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(savedplaylist(dbfile), rowof(one), 20000);

    // Killed right after the next change: the list saved before, or the new
    // one, whole; never a mix or nothing.
    const QString two = makefile(home.filePath(QStringLiteral("杀/two.swf")));
    QCOMPARE(runtoend({two}), 0);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("playing local file ") + two + u'\n'));
    first->kill();
    QVERIFY(first->waitForFinished(60000));
    const QStringList left = savedplaylist(dbfile);
    QVERIFY2(left == rowof(one) || left == rowof(two), qPrintable(left.join(u',')));

    // The next start takes the file as it is, and its quit keeps the list.
    delete first;
    seen.clear();
    first = launch({});
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(firstoutput().contains(listening), 60000);
    QCOMPARE(QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-TERM"), QString::number(first->processId())}), 0);
    QVERIFY(first->waitForFinished(60000));
    QCOMPARE(savedplaylist(dbfile), left);
    QVERIFY(QDir(home.path()).entryList({QStringLiteral("userinfo.db.damaged-*")}).isEmpty());
}

void tst_startup::terminationduringastartupmessage()
{
    // Without the player files the start tells so in a message of its own
    // while the window is still being built. A logout then must still end
    // the program, and a waiting catalogue still goes in.
    first->kill();
    first->waitForFinished();
    const QString db = home.filePath(QStringLiteral("Data.db"));
    const QString tmp = home.filePath(QStringLiteral("Data.tmp"));
    QVERIFY(makecatalogue(db, 2));
    QVERIFY(makecatalogue(tmp, 6));
    const QByteArray waiting = readall(tmp);

    QTemporaryDir noplayer;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("SUNNYLEAF_RUFFLE_DIR"), noplayer.path());
    QProcess starting;
    starting.setProcessEnvironment(env);
    starting.setProcessChannelMode(QProcess::MergedChannels);
    starting.start(program, {});
    QByteArray said;
    // Told just before the message opens.
    QTRY_VERIFY_WITH_TIMEOUT((said += starting.readAll()).contains("Flash player files not found"), 60000);
    QCOMPARE(QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-TERM"), QString::number(starting.processId())}), 0);
    QVERIFY(starting.waitForFinished(30000));
    said += starting.readAll();
    QCOMPARE(starting.exitStatus(), QProcess::NormalExit);
    QCOMPARE(starting.exitCode(), 0);
    QVERIFY(said.contains("signal 15: quitting"));
    // It never went on to show its window and listen.
    QVERIFY(!said.contains(listening.toUtf8()));
    QCOMPARE(readall(db), waiting);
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

void tst_startup::strangerssocketisignored_data()
{
    // Another user's process listens where the instance socket belongs (it
    // got into the folder somehow). A launch, alone or counting another
    // process of the program's name, tells it nothing and opens its window.
    QTest::addColumn<bool>("another");
    QTest::newRow("alone") << false;
    QTest::newRow("another process of the name") << true;
}

void tst_startup::strangerssocketisignored()
{
    QFETCH(bool, another);
    // The first instance listened in the runtime folder; it is gone now.
    QVERIFY(QFileInfo(socketpath()).exists());
    first->kill();
    first->waitForFinished();
    QString why;
    QProcess *stranger = startstranger(QStringLiteral(STRANGERPEER_EXE), {QStringLiteral("listen"), socketpath()}, this, &why);
    if (!stranger)
        QSKIP(qPrintable(why));
    QByteArray strangersaw;
    const auto strangeroutput = [&] { return strangersaw += stranger->readAll(); };
    QTRY_VERIFY(strangeroutput().contains("ready\n"));

    QTemporaryDir dir;
    QProcess *sleeper = nullptr;
    if (another) {
        const QString other = dir.filePath(QFileInfo(program).fileName());
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), other));
        sleeper = launch({QStringLiteral("60")}, other);
        QVERIFY(sleeper->waitForStarted());
    }
    const QString movie = makefile(home.filePath(QStringLiteral("私人/电影.swf")));
    seen.clear();
    first = launch({movie});
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(firstoutput().contains(listening), 60000);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("playing local file ") + movie + u'\n'));
    if (another) {
        // It connected, found a stranger and said nothing.
        QTRY_VERIFY(strangeroutput().contains("closed:"));
        QVERIFY(firstoutput().contains(QStringLiteral("of uid 65534")));
    }
    QVERIFY(!strangeroutput().contains("私人"));

    for (QProcess *p : {sleeper, stranger}) {
        if (p) {
            p->kill();
            p->waitForFinished();
        }
    }
}

void tst_startup::heldclaimdoesnotkeepthewindowaway()
{
    // Something that is no instance of the program holds the claim beside
    // the socket: a launch that counts no other instance still starts.
    first->kill();
    first->waitForFinished();
    QLockFile claim(socketpath() + QStringLiteral(".lock"));
    QVERIFY(claim.tryLock(0));
    seen.clear();
    first = launch({});
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(firstoutput().contains(listening), 60000);
    QVERIFY(firstoutput().contains(QStringLiteral("the instance lock is held, yet no other instance runs")));
    // And later launches reach it.
    QCOMPARE(runtoend({}), 0);
    QTRY_VERIFY(firstoutput().contains(QStringLiteral("a later launch brings the window back")));
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_startup)
#include "tst_startup.moc"
