#include "devhost.h"
#include "library/downloadboard.h"
#include "library/downloadfailure.h"
#include "library/downloadfiles.h"
#include "library/downloadparts.h"
#include "library/downloadtask.h"
#include "library/threadmanager.h"
#include "library/userlibrary.h"
#include "net/netpolicy.h"
#include "platform/processwide.h"
#include "tests/hostlog.h"
#include "tests/testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(QList<failednotice>)
using answerlist = QList<QPair<int, qint64>>;
Q_DECLARE_METATYPE(answerlist)

// Download tasks and the scheduler against a real HTTP peer on loopback.
class tst_downloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sizetext_data();
    void sizetext();
    void safename_data();
    void safename();
    void unsafenamesstayinside();
    void downloads_data();
    void downloads();
    void faults_data();
    void faults();
    void resumes_data();
    void resumes();
    void shortfilerefused();
    void pauseandcontinue();
    void contentrange_data();
    void contentrange();
    void folderthatcannotbemade();
    void causes_data();
    void causes();
    void gathered_data();
    void gathered();
    void samenametwice();
    void tenatonce();
    void nolostwake();
    void endswhilewaitingforaslot();

private:
    static ContentItem item(itemkind cat, const QString &name, const QString &url);
    // Leftover files under download/, relative to it.
    static QStringList files();
    // Whether the resource host logged a request for `path`.
    bool requested(const QString &path) const;
    // The status and body bytes of each logged GET of `path`, in order.
    QList<QPair<int, qint64>> answers(const QString &path) const;

    QTemporaryDir work;
    QTemporaryDir hosts;
    devhost host;
    QStringList log;
    QByteArray movie;
};

ContentItem tst_downloads::item(itemkind cat, const QString &name, const QString &url)
{
    ContentItem it;
    it.dir = 7;
    it.cat = cat;
    it.name = name;
    it.point = 42;
    it.time = QStringLiteral("2020");
    it.url = url;
    it.pic = QStringLiteral("/pic/1.png");
    return it;
}

QStringList tst_downloads::files()
{
    QStringList out;
    QDirIterator it(QStringLiteral("download"), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(QStringLiteral("download")).relativeFilePath(QFileInfo(it.next()).absoluteFilePath()));
    out.sort();
    return out;
}

bool tst_downloads::requested(const QString &path) const
{
    return loggedget(log, path);
}

QList<QPair<int, qint64>> tst_downloads::answers(const QString &path) const
{
    QList<QPair<int, qint64>> out;
    const QString request = QStringLiteral(" GET ") + path + QLatin1Char(' ');
    for (const QString &line : log) {
        const qsizetype at = line.indexOf(request);
        if (at < 0)
            continue;
        const QStringList rest = line.mid(at + request.size()).split(QLatin1Char(' '));
        if (rest.size() >= 2)
            out.append({rest.at(0).toInt(), rest.at(1).toLongLong()});
    }
    return out;
}

void tst_downloads::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(work.isValid() && hosts.isValid());
    for (int i = 0; i < 4000; ++i)
        movie += QByteArray::number(i) + ' ';
    QVERIFY(QDir(hosts.path()).mkpath("resource/swf/a"));
    QVERIFY(QDir(hosts.path()).mkpath("resource/slow"));
    for (int i = 1; i <= 12; ++i) {
        QFile a(hosts.filePath(QStringLiteral("resource/swf/a/%1.swf").arg(i)));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write(movie);
        QFile slow(hosts.filePath(QStringLiteral("resource/slow/%1.swf").arg(i)));
        QVERIFY(slow.open(QIODevice::WriteOnly));
        slow.write(QByteArray(1000, 'x'));
    }
    host.setlogfile(work.filePath("devhost.log"));
    connect(&host, &devhost::logged, this, [this](const QString &line) { log.append(line); });
    QVERIFY2(host.start(hosts.path()), qPrintable(host.errorstring()));
    qputenv("SUNNYLEAF_RESOURCE_HOST", host.baseurl(devhost::resource).toUtf8());
    QVERIFY(QDir::setCurrent(work.path()));
    userlibrary::createuserdb();
    // Short enough that a stalled transfer fails within the test, long
    // enough that a drip every 200 ms keeps one alive.
    netlimits limits = limitsof(netkind::download);
    limits.idlems = 1500;
    setlimits(netkind::download, limits);
    // The tries after a network failure come soon, still further apart
    // each time.
    downloadtask::setretrypauses({50, 100, 200});
}

void tst_downloads::init()
{
    QDir("download").removeRecursively();
    QFile::remove("download");
    host.clearfaults();
    log.clear();
    QCOMPARE(downloadslots.available(), 10);
}

void tst_downloads::cleanup()
{
    for (const ContentItem &it : userlibrary::listdownloads())
        userlibrary::removedownload(it.url);
    for (const downloadparts::entry &e : downloadparts::list())
        downloadparts::remove(e.item.url);
    // Every test returns every slot it took.
    QTRY_COMPARE(downloadslots.available(), 10);
}

void tst_downloads::sizetext_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("12345678") << qint64(12345678) << "12.345M";
    QTest::newRow("1234567") << qint64(1234567) << "1.234M";
    QTest::newRow("1000000") << qint64(1000000) << "1.000M";
    QTest::newRow("999999") << qint64(999999) << "999K";
    QTest::newRow("512") << qint64(512) << "0K";
    QTest::newRow("none") << qint64(-1) << "0K";
    QTest::newRow("256 MiB") << qint64(268435456) << "268.435M";
}

void tst_downloads::sizetext()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(downloadfiles::sizetext(bytes), text);
}

void tst_downloads::safename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "小兔子乖乖" << "小兔子乖乖";
    QTest::newRow("spaces and dots inside") << "Old Mac. Donald (2)" << "Old Mac. Donald (2)";
    QTest::newRow("slash") << "AC/DC" << "AC_DC";
    QTest::newRow("backslash") << "a\\b" << "a_b";
    QTest::newRow("parent") << "../../etc/passwd" << "_._.._etc_passwd";
    QTest::newRow("dot dot") << ".." << "_.";
    QTest::newRow("hidden") << ".profile" << "_profile";
    QTest::newRow("control") << QStringLiteral("a\nb\tc") + QChar(0x7f) << "a_b_c_";
    QTest::newRow("nul") << QString::fromUtf16(u"a\0b", 3) << "a_b";
    QTest::newRow("empty") << "" << "_";
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + "x" << "_x";
    QTest::newRow("pair kept") << QString::fromUtf16(u"\U0001F600") << QString::fromUtf16(u"\U0001F600");
}

void tst_downloads::safename()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(downloadfiles::safename(name), safe);
}

void tst_downloads::unsafenamesstayinside()
{
    // Names that once written as they are would leave the folder, fail to
    // open or be too long for the file system.
    const QStringList names = {
        QStringLiteral("../逃出去"), QStringLiteral("/abs/path"), QStringLiteral("..\\..\\x"),
        QStringLiteral("line\nbreak"), QString(300, QChar(0x4e00)), QString(400, QLatin1Char('a')),
        QStringLiteral(".."), QString(100, QChar(0xd83d)) + QString::fromUtf16(u"\U0001F600").repeated(70),
    };
    QStringList expected;
    for (int i = 0; i < names.size(); ++i) {
        downloadtask task(item(i % 2 ? itemkind::story : itemkind::song, names.at(i), QStringLiteral("/swf/a/%1.swf").arg(i + 1)), false, nullptr);
        QSignalSpy finished(&task, &downloadtask::finished);
        QSignalSpy dropped(&task, &downloadtask::dropped);
        task.startdownload();
        QVERIFY2(finished.wait(10000), qPrintable(names.at(i)));
        QCOMPARE(dropped.size(), 0);
        const QString path = finished.at(0).at(0).toString();
        const QFileInfo written(path);
        QCOMPARE(written.absolutePath(), QDir(downloadfiles::folderof(i % 2 ? itemkind::story : itemkind::song)).absolutePath());
        QVERIFY(written.fileName().toUtf8().size() <= 255);
        QCOMPARE(written.size(), movie.size());
        expected.append(QDir("download").relativeFilePath(written.absoluteFilePath()));
    }
    expected.sort();
    QCOMPARE(files(), expected);
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
}

void tst_downloads::downloads_data()
{
    QTest::addColumn<itemkind>("cat");
    QTest::addColumn<QString>("folder");
    QTest::newRow("song") << itemkind::song << "儿歌";
    QTest::newRow("story") << itemkind::story << "故事";
    QTest::newRow("game") << itemkind::game << "游戏";
}

void tst_downloads::downloads()
{
    QFETCH(itemkind, cat);
    QFETCH(QString, folder);
    // The folders do not exist yet: the first download makes its own.
    QVERIFY(!QFileInfo::exists("download"));
    downloadslots.acquire();
    downloadboard board;
    downloadtask task(item(cat, QStringLiteral("小星星"), QStringLiteral("/swf/a/3.swf")), false, &board);
    QVERIFY(task.takeover());
    QSignalSpy sized(&task, &downloadtask::sized);
    QSignalSpy progressed(&task, &downloadtask::progressed);
    QSignalSpy finished(&task, &downloadtask::finished);
    task.startdownload();
    QVERIFY(task.running());
    QCOMPARE(files(), QStringList{folder + "/小星星.part"});
    QVERIFY(finished.wait(10000));
    QCOMPARE(sized.size(), 1);
    QCOMPARE(sized.at(0).at(0).toLongLong(), qint64(movie.size()));
    QVERIFY(!progressed.isEmpty());
    QCOMPARE(progressed.constLast().at(0).toLongLong(), qint64(movie.size()));
    QCOMPARE(task.state(), int(downloadtask::receiving));
    QVERIFY(task.done() && !task.running());
    QCOMPARE(downloadslots.available(), 10);

    QCOMPARE(files(), QStringList{folder + "/小星星.swf"});
    QFile written("download/" + folder + "/小星星.swf");
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), movie);
    const ContentItem record = userlibrary::finddownload("/swf/a/3.swf");
    QCOMPARE(record.name, QStringLiteral("小星星"));
    QCOMPARE(record.cat, cat);
    QCOMPARE(record.dir, 7);
    QCOMPARE(record.point, 42);
    QCOMPARE(record.path, QDir::currentPath() + "/download/" + folder + "/小星星.swf");
    QCOMPARE(finished.at(0).at(0).toString(), record.path);
    // Recorded as finished, no longer among the unfinished.
    QVERIFY(downloadparts::list().isEmpty());
}

void tst_downloads::faults_data()
{
    // Each fault of the host: what the user is told (in "下载失败：故事（…）")
    // and what the log says after "failed: ".
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("told");
    // A pattern: the tail of the log line after "failed: ".
    QTest::addColumn<QString>("logged");
    // A network failure: after the tries the part is kept, paused, for a
    // later "继续"; everything else drops the download.
    QTest::addColumn<bool>("kept");
    const QString movie = QStringLiteral("/swf/a/5.swf");
    QTest::newRow("404") << "resource:/swf/a/5.swf=404" << movie << "服务器上没有这个文件" << "the host answered 404" << false;
    QTest::newRow("500") << "resource:/swf/a/5.swf=500" << movie << "服务器出错" << "the host answered 500" << false;
    QTest::newRow("reset") << "resource:/swf/a/5.swf=reset" << movie << "无法连接服务器" << "Connection closed" << true;
    QTest::newRow("truncated body") << "resource:/swf/a/5.swf=truncate:3000" << movie << "网络连接中断"
                                    << "(Connection closed|\\d+ of \\d+ bytes arrived)" << true;
    QTest::newRow("stall before the answer")
        << "resource:/swf/a/5.swf=delay:20000" << movie << "无法连接服务器" << "nothing arrived for 1500 ms" << true;
    QTest::newRow("stall in the body")
        << "resource:/swf/a/5.swf=drip:20000" << movie << "网络连接中断" << "nothing arrived for 1500 ms" << true;
    QTest::newRow("over the size limit")
        << "resource:/swf/a/5.swf=huge" << movie << "文件太大" << "2147483648 bytes announced, 268435456 allowed" << false;
    QTest::newRow("missing file") << "" << "/swf/a/nothere.swf" << "服务器上没有这个文件" << "the host answered 404" << false;
    // The image host serves the same file: a redirect there is not followed.
    QTest::newRow("redirect to another port")
        << "resource:/swf/a/5.swf=redirect:" + host.baseurl(devhost::image) + "/swf/a/5.swf" << movie
        << "服务器出错" << "the host answered 302" << false;
    QTest::newRow("redirect to another scheme")
        << "resource:/swf/a/5.swf=redirect:https" + host.baseurl(devhost::resource).mid(4) + "/swf/a/6.swf" << movie
        << "服务器出错" << "the host answered 302" << false;
    // Rows that name another host or a file are never asked for.
    const QString other = host.baseurl(devhost::image).mid(7);
    const QString unavailable = QStringLiteral("此内容暂不可用");
    QTest::newRow("row naming another port") << "" << "@" + other + "/swf/a/5.swf" << unavailable << "refused: its url .*" << false;
    QTest::newRow("row naming another host") << "" << "//" + other + "/swf/a/5.swf" << unavailable << "refused: its url .*" << false;
    QTest::newRow("row naming a file") << "" << "file:///etc/passwd" << unavailable << "refused: its url .*" << false;
    QTest::newRow("row climbing out") << "" << "/swf/%2e%2e/%2e%2e/etc/passwd" << unavailable << "refused: its url .*" << false;
}

void tst_downloads::faults()
{
    QFETCH(QString, fault);
    QFETCH(QString, url);
    QFETCH(QString, told);
    QFETCH(QString, logged);
    QFETCH(bool, kept);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^download of \"故事\" \\(\"") + QRegularExpression::escape(url)
                                            + (kept ? QStringLiteral("\"\\) stopped after 3 more tries: ")
                                                    : QStringLiteral("\"\\) failed: "))
                                            + logged + QLatin1Char('$')));
    if (!fault.isEmpty())
        QVERIFY(host.addfault(fault));
    QVERIFY(QDir(hosts.path()).mkpath("image/swf/a"));
    QVERIFY(QFile::copy(hosts.filePath("resource/swf/a/5.swf"), hosts.filePath("image/swf/a/5.swf"))
            || QFile::exists(hosts.filePath("image/swf/a/5.swf")));
    downloadslots.acquire();
    downloadboard board;
    auto *task = new downloadtask(item(itemkind::story, QStringLiteral("故事"), url), false, &board);
    QVERIFY(task->takeover());
    QSignalSpy dropped(task, &downloadtask::dropped);
    QSignalSpy paused(task, &downloadtask::pausedchanged);
    QSignalSpy finished(task, &downloadtask::finished);
    task->startdownload();
    if (kept) {
        // Three more tries, then the part waits, paused, with why it stopped.
        QVERIFY(paused.wait(30000));
        QCOMPARE(paused.at(0), (QVariantList{true, true}));
        QCOMPARE(dropped.size(), 0);
        QVERIFY(task->ispaused());
        // The tries themselves show in the log line ("stopped after 3 more
        // tries"); the host logs a dripped answer only once it notices the
        // client gone, which may be long after.
        QCOMPARE(files(), QStringList{"故事/故事.part"});
        QCOMPARE(downloadparts::list().size(), 1);
        QCOMPARE(downloadparts::list().at(0).part, QStringLiteral("download/故事/故事.part"));
    } else {
        // A refused row drops at once.
        QVERIFY(!dropped.isEmpty() || dropped.wait(15000));
        QCOMPARE(files(), QStringList());
        QVERIFY(downloadparts::list().isEmpty());
    }
    QCOMPARE(finished.size(), 0);
    QVERIFY(!task->running());
    QCOMPARE(failuremessage({{task->item().name, task->failure()}}), QStringLiteral("下载失败：故事（%1）").arg(told));
    // No record, the slot back.
    QVERIFY(!userlibrary::isdownloaded(url));
    QCOMPARE(downloadslots.available(), 10);
    // Deleting the dropped task returns nothing twice.
    delete task;
    QCOMPARE(downloadslots.available(), 10);
    QCOMPARE(board.tasks().size(), 0);
    // Nothing went anywhere but the resource host, and a refused row not even there.
    for (const QString &line : std::as_const(log))
        QVERIFY2(line.contains(QLatin1String(" resource ")), qPrintable(line));
    if (fault.isEmpty() && !url.startsWith(QLatin1String("/swf/a/")))
        QCOMPARE(log.size(), 0);
}

void tst_downloads::resumes_data()
{
    // A transfer cut once, then the host as the row says: how the tries
    // after the cut were answered (status, body bytes).
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<answerlist>("expected");
    const QString path = QStringLiteral("resource:/swf/a/7.swf=");
    const qint64 size = movie.size();
    QTest::newRow("cut: the rest with a range")
        << QStringList{path + "truncate:5000@1"} << answerlist{{200, 5000}, {206, size - 5000}};
    QTest::newRow("reset twice: whole on the third try")
        << QStringList{path + "reset@2"} << answerlist{{0, 0}, {0, 0}, {200, size}};
    QTest::newRow("file changed since: If-Range gives it whole")
        << QStringList{path + "truncate:5000@1", path + "changed"} << answerlist{{200, 5000}, {200, size}};
    QTest::newRow("host without ranges: whole again")
        << QStringList{path + "truncate:5000@1", path + "noranges"} << answerlist{{200, 5000}, {200, size}};
}

void tst_downloads::resumes()
{
    QFETCH(QStringList, faults);
    QFETCH(answerlist, expected);
    for (const QString &fault : faults)
        QVERIFY(host.addfault(fault));
    downloadtask task(item(itemkind::song, QStringLiteral("接着"), QStringLiteral("/swf/a/7.swf")), false, nullptr);
    QSignalSpy finished(&task, &downloadtask::finished);
    QSignalSpy dropped(&task, &downloadtask::dropped);
    task.startdownload();
    QVERIFY(finished.wait(15000));
    QCOMPARE(dropped.size(), 0);
    QFile written(finished.at(0).at(0).toString());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), movie);
    QCOMPARE(files(), QStringList{"儿歌/接着.swf"});
    QVERIFY(userlibrary::isdownloaded("/swf/a/7.swf"));
    QVERIFY(downloadparts::list().isEmpty());
    // A reset is logged without a status.
    QList<QPair<int, qint64>> seen;
    for (const auto &answer : answers("/swf/a/7.swf"))
        seen.append(answer);
    QCOMPARE(seen, expected);
}

void tst_downloads::shortfilerefused()
{
    // The answer after the cut says it is whole, yet the file ends early:
    // never renamed into place, tried again, then kept paused.
    const QString url = QStringLiteral("/swf/a/8.swf");
    QVERIFY(host.addfault("resource:/swf/a/8.swf=truncate:5000@1"));
    QVERIFY(host.addfault("resource:/swf/a/8.swf=short:100"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stopped after 3 more tries: .* of " + QString::number(movie.size())
                                                          + " bytes in the file$"));
    downloadslots.acquire();
    downloadboard board;
    downloadtask task(item(itemkind::story, QStringLiteral("短"), url), false, &board);
    QVERIFY(task.takeover());
    QSignalSpy paused(&task, &downloadtask::pausedchanged);
    QSignalSpy finished(&task, &downloadtask::finished);
    task.startdownload();
    QVERIFY(paused.wait(15000));
    QCOMPARE(finished.size(), 0);
    QCOMPARE(task.failure(), downloadcause::interrupted);
    QCOMPARE(files(), QStringList{"故事/短.part"});
    QVERIFY(!userlibrary::isdownloaded(url));
    QCOMPARE(downloadslots.available(), 10);
    // Whatever came stays: "继续" against a sound host fetches only the rest.
    host.clearfaults();
    const qint64 have = QFileInfo("download/故事/短.part").size();
    QVERIFY(have > 5000 && have < movie.size());
    task.resume();
    QCOMPARE(task.state(), int(downloadtask::waiting));
    downloadslots.acquire();
    QVERIFY(task.takeover());
    task.startdownload();
    QVERIFY(finished.wait(10000));
    QFile written("download/故事/短.swf");
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), movie);
    QCOMPARE(answers(url).constLast(), (QPair<int, qint64>(206, movie.size() - have)));
    QCOMPARE(downloadslots.available(), 10);
}

void tst_downloads::pauseandcontinue()
{
    // A drip keeps the transfer going long enough to pause it.
    QVERIFY(host.addfault("resource:/slow/1.swf=drip:20"));
    downloadslots.acquire();
    downloadboard board;
    downloadtask task(item(itemkind::song, QStringLiteral("停停"), QStringLiteral("/slow/1.swf")), false, &board);
    QVERIFY(task.takeover());
    QSignalSpy paused(&task, &downloadtask::pausedchanged);
    QSignalSpy finished(&task, &downloadtask::finished);
    task.startdownload();
    QTRY_VERIFY(QFileInfo("download/儿歌/停停.part").size() >= 5);
    task.pause();
    QVERIFY(paused.wait(5000));
    QCOMPARE(paused.at(0), (QVariantList{true, false}));
    // The slot is back, the part and its facts stay, the scheduler passes
    // the task by.
    QCOMPARE(downloadslots.available(), 10);
    QVERIFY(task.ispaused() && !task.running());
    QVERIFY(!task.takeover());
    const qint64 have = QFileInfo("download/儿歌/停停.part").size();
    QVERIFY(have > 0 && have < 1000);
    QCOMPARE(downloadparts::list().size(), 1);
    QVERIFY(downloadparts::list().at(0).paused);
    QCOMPARE(downloadparts::list().at(0).facts.total, qint64(1000));

    host.clearfaults();
    task.resume();
    QVERIFY(!downloadparts::list().at(0).paused);
    downloadslots.acquire();
    QVERIFY(task.takeover());
    task.startdownload();
    QVERIFY(finished.wait(10000));
    QFile written("download/儿歌/停停.swf");
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray(1000, 'x'));
    // Only the rest was fetched again (the paused answer's line may come
    // after it: the host notices a dripping client gone at its next byte).
    QTRY_VERIFY(answers("/slow/1.swf").contains(QPair<int, qint64>(206, 1000 - have)));
    QVERIFY(!answers("/slow/1.swf").contains(QPair<int, qint64>(200, 1000)));
}

void tst_downloads::contentrange_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("total");
    QTest::newRow("plain") << QByteArray("bytes 100-199/1000") << true << qint64(100) << qint64(199) << qint64(1000);
    QTest::newRow("unknown total") << QByteArray("bytes 100-199/*") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("end past total") << QByteArray("bytes 0-1000/1000") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("backwards") << QByteArray("bytes 9-3/10") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("negative") << QByteArray("bytes -5-3/10") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("other unit") << QByteArray("items 0-3/10") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("garbage") << QByteArray("bytes x-y/z") << false << qint64(0) << qint64(0) << qint64(0);
}

void tst_downloads::contentrange()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, ok);
    qint64 first = 0, last = 0, total = 0;
    QCOMPARE(parsecontentrange(header, &first, &last, &total), ok);
    if (ok) {
        QTEST(first, "first");
        QTEST(last, "last");
        QTEST(total, "total");
    }
}

void tst_downloads::folderthatcannotbemade()
{
    // "download" is a file: neither folder nor .tmp can be made.
    QFile blocker("download");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    downloadslots.acquire();
    downloadtask task(item(itemkind::song, QStringLiteral("歌"), QStringLiteral("/swf/a/1.swf")), false, nullptr);
    QVERIFY(task.takeover());
    QSignalSpy dropped(&task, &downloadtask::dropped);
    // The system's words reach the log.
    QTest::ignoreMessage(QtWarningMsg,
                         "download of \"歌\" (\"/swf/a/1.swf\") failed: cannot write download/儿歌/歌.part: Not a directory");
    task.startdownload();
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(task.failure(), downloadcause::cannotwrite);
    QCOMPARE(causetext(task.failure()), QStringLiteral("无法写入下载文件夹"));
    QVERIFY(!task.running());
    QCOMPARE(downloadslots.available(), 10);
    QVERIFY(QFileInfo("download").isFile());
    QVERIFY(!requested("/swf/a/1.swf"));
    QFile::remove("download");
}

void tst_downloads::causes_data()
{
    // How a transfer's end reads to the user, for ends a loopback host
    // cannot make: a full disk, a file system's file size limit, a folder
    // the user may not write.
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("told");
    using o = netfetch::outcome;
    QTest::newRow("disk full") << int(o::writeerror) << 200 << int(filefault::diskfull) << "磁盘空间不足";
    QTest::newRow("file system's size limit") << int(o::writeerror) << 200 << int(filefault::toolarge) << "文件太大";
    QTest::newRow("no permission") << int(o::writeerror) << 200 << int(filefault::denied) << "无法写入下载文件夹";
    QTest::newRow("other write error") << int(o::writeerror) << 200 << int(filefault::other) << "无法写入下载文件夹";
    QTest::newRow("body over the limit") << int(o::toolarge) << 200 << int(filefault::none) << "文件太大";
    QTest::newRow("no connection") << int(o::neterror) << 0 << int(filefault::none) << "无法连接服务器";
    QTest::newRow("no answer in time") << int(o::timedout) << 0 << int(filefault::none) << "无法连接服务器";
    QTest::newRow("cut in the body") << int(o::neterror) << 200 << int(filefault::none) << "网络连接中断";
    QTest::newRow("gone") << int(o::done) << 410 << int(filefault::none) << "服务器上没有这个文件";
    QTest::newRow("busy") << int(o::done) << 503 << int(filefault::none) << "服务器出错";
    QTest::newRow("cancelled: nothing told") << int(o::aborted) << 200 << int(filefault::none) << "";
    QTest::newRow("whole: nothing told") << int(o::done) << 200 << int(filefault::none) << "";
}

void tst_downloads::causes()
{
    QFETCH(int, result);
    QFETCH(int, status);
    QFETCH(int, fault);
    QTEST(causetext(causeoffetch(netfetch::outcome(result), status, filefault(fault))), "told");
}

void tst_downloads::gathered_data()
{
    QTest::addColumn<QList<failednotice>>("failures");
    QTest::addColumn<QString>("message");
    using c = downloadcause;
    QTest::newRow("one") << QList<failednotice>{{"小星星", c::diskfull}} << "下载失败：小星星（磁盘空间不足）";
    QTest::newRow("one cause")
        << QList<failednotice>{{"一", c::unreachable}, {"二", c::unreachable}} << "下载失败：一、二（无法连接服务器）";
    QTest::newRow("ten of one cause")
        << QList<failednotice>{{"1", c::diskfull}, {"2", c::diskfull}, {"3", c::diskfull}, {"4", c::diskfull},
                               {"5", c::diskfull}, {"6", c::diskfull}, {"7", c::diskfull}, {"8", c::diskfull},
                               {"9", c::diskfull}, {"10", c::diskfull}}
        << "下载失败：1、2、3等10个（磁盘空间不足）";
    QTest::newRow("two causes, in the order they came")
        << QList<failednotice>{{"一", c::notfound}, {"二", c::diskfull}, {"三", c::notfound}}
        << "下载失败：一、三（服务器上没有这个文件）\n下载失败：二（磁盘空间不足）";
    QTest::newRow("a cancel is not told")
        << QList<failednotice>{{"一", c::cancelled}, {"二", c::toolarge}} << "下载失败：二（文件太大）";
}

void tst_downloads::gathered()
{
    QFETCH(QList<failednotice>, failures);
    QTEST(failuremessage(failures), "message");
}

void tst_downloads::samenametwice()
{
    // Two items with one display name: neither overwrites the other, not
    // even while both are running.
    downloadtask first(item(itemkind::song, QStringLiteral("同名"), QStringLiteral("/swf/a/1.swf")), false, nullptr);
    downloadtask second(item(itemkind::song, QStringLiteral("同名"), QStringLiteral("/swf/a/2.swf")), false, nullptr);
    QSignalSpy one(&first, &downloadtask::finished);
    QSignalSpy two(&second, &downloadtask::finished);
    first.startdownload();
    second.startdownload();
    QVERIFY(one.wait(10000) || !one.isEmpty());
    QTRY_COMPARE(two.size(), 1);
    QCOMPARE(files(), (QStringList{"儿歌/同名 (2).swf", "儿歌/同名.swf"}));
    QVERIFY(userlibrary::finddownload("/swf/a/1.swf").path.endsWith("/同名.swf"));
    QVERIFY(userlibrary::finddownload("/swf/a/2.swf").path.endsWith("/同名 (2).swf"));
}

void tst_downloads::tenatonce()
{
    QVERIFY(host.addfault("resource:/slow/*=drip:200"));
    downloadboard board;
    threadmanager scheduler(&board);
    scheduler.start();
    std::vector<std::unique_ptr<downloadtask>> tasks;
    for (int i = 1; i <= 12; ++i)
        tasks.push_back(std::make_unique<downloadtask>(
            item(itemkind::song, QStringLiteral("慢%1").arg(i), QStringLiteral("/slow/%1.swf").arg(i)), false, &board));
    downloadwakeevent.set();

    // Ten start, in order; then every slot is taken and the rest wait.
    for (int i = 0; i < 10; ++i)
        QTRY_VERIFY_WITH_TIMEOUT(tasks[i]->running(), 5000);
    QTRY_COMPARE(downloadslots.available(), 0);
    QCOMPARE(tasks[10]->state(), int(downloadtask::waiting));
    QCOMPARE(tasks[11]->state(), int(downloadtask::waiting));
    QTRY_COMPARE(files().size(), 10);

    // A waiting task deleted goes without a request.
    tasks[11].reset();

    // One ends: the eleventh starts.
    QSignalSpy dropped(tasks[3].get(), &downloadtask::dropped);
    tasks[3]->cancel();
    QVERIFY(dropped.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(tasks[10]->running(), 5000);
    QCOMPARE(downloadslots.available(), 0);

    // Deleting running tasks (a quit) returns their slots and keeps their
    // parts for the next start; the cancelled one left nothing.
    for (auto &task : tasks)
        task.reset();
    QTRY_COMPARE(downloadslots.available(), 10);
    const QStringList left = files();
    QCOMPARE(left.size(), 10);
    for (const QString &file : left)
        QVERIFY2(file.endsWith(".part") && !file.endsWith("/慢4.part"), qPrintable(file));
    scheduler.finish();
    QCOMPARE(downloadslots.available(), 10);
    // Every started transfer reaches the host's log once cut off; the
    // deleted waiting one never asked.
    for (int i = 1; i <= 11; ++i)
        QTRY_VERIFY_WITH_TIMEOUT(requested(QStringLiteral("/slow/%1.swf").arg(i)), 10000);
    QVERIFY(!requested("/slow/12.swf"));
}

void tst_downloads::nolostwake()
{
    downloadboard board;
    threadmanager scheduler(&board);
    // The scheduler stops right after a pass that found nothing, until the
    // test has queued a task and woken it there.
    QSemaphore idle;
    QSemaphore proceed;
    std::atomic<bool> hold{true};
    scheduler.setidlehook([&] {
        if (hold.exchange(false)) {
            idle.release();
            proceed.acquire();
        }
    });
    scheduler.start();
    downloadwakeevent.set();
    QVERIFY(idle.tryAcquire(1, 5000));
    downloadtask task(item(itemkind::story, QStringLiteral("迟到"), QStringLiteral("/swf/a/4.swf")), false, &board);
    QSignalSpy finished(&task, &downloadtask::finished);
    downloadwakeevent.set();
    proceed.release();
    QVERIFY(finished.wait(5000));
    scheduler.finish();
    QCOMPARE(downloadslots.available(), 10);
}

void tst_downloads::endswhilewaitingforaslot()
{
    // Ten transfers hold every slot and a task waits: the program quits.
    // The end may meet the scheduler before, in or after its wait for a slot;
    // repeated so that more than one of them comes up.
    downloadboard board;
    downloadtask task(item(itemkind::song, QStringLiteral("等位"), QStringLiteral("/swf/a/6.swf")), false, &board);
    downloadslots.acquire(10);
    for (int i = 0; i < 20; ++i) {
        threadmanager scheduler(&board);
        scheduler.start();
        downloadwakeevent.set();
        scheduler.finish();
        QVERIFY(scheduler.isFinished());
        QCOMPARE(task.state(), int(downloadtask::waiting));
        QCOMPARE(downloadslots.available(), 0);
    }
    downloadslots.release(10);
    downloadwakeevent.reset();
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_downloads)
#include "tst_downloads.moc"
