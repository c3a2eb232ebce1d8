/*
 * Runs the thumbnail loader against a devhost whose image host serves two copies of the same
 * picture from a temporary folder, with the working folder moved to a second temporary folder that
 * holds the relative cache folder. Each load case prepares a cache folder, an existing cached copy
 * and a host fault, runs one loader until its thread ends, and then checks the number of over
 * signals, the bytes cached, whether the host was asked, and that no stray file remains. Whether
 * the host was asked is learned afterwards by sending a probe request and searching the host's
 * log, which the logged signal fills. The thumbnail network limits are shortened once, in
 * initTestCase, for the whole run.
 */
#include "catalogue/threadoneimgloader.h"
#include "devhost.h"
#include "net/netfetch.h"
#include "net/netpolicy.h"
#include "tests/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>

// The thumbnail loader against a real HTTP peer on loopback.
class tst_thumbnails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cachefilename_data();
    void cachefilename();
    void load_data();
    void load();
    void loadtwice();
    void stopallendsrunningloads();

private:
    // Whether the image host was asked for `path`. A request that ran its
    // course is logged before a later probe; one the client cut off is logged
    // when the host notices, possibly after it, so an expected one is waited for.
    bool requested(const QString &path, bool expected);
    // Reads a file from the cache folder under the working folder; a missing file gives an empty
    // array, which the load rows use to mean that no file was left.
    QByteArray cached(const QString &name) const;

    QTemporaryDir work;
    // The folder the host serves; initTestCase puts pic/7/1.png and pic/7/2.png in its image
    // subfolder.
    QTemporaryDir hosts;
    devhost host;
    // Every line the host logs, appended by the connection made in initTestCase; requested
    // searches it, and each case clears it before its load so it only sees its own lines.
    QStringList log;
    // The bytes of both served pictures; the explicit length of 23 makes the array hold exactly
    // the bytes written, with no terminating zero.
    const QByteArray picture = QByteArray("\x89PNG fake picture bytes", 23);
};

void tst_thumbnails::initTestCase()
{
    // Test mode points the standard locations at test folders, so the run does not touch the
    // user's own data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(work.isValid() && hosts.isValid());
    QVERIFY(QDir(hosts.path()).mkpath("image/pic/7"));
    for (const char *name : {"image/pic/7/1.png", "image/pic/7/2.png"}) {
        QFile file(hosts.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(picture);
    }
    host.setlogfile(work.filePath("devhost.log"));
    // Connected before the host starts, so no logged line can be missed.
    connect(&host, &devhost::logged, this, [this](const QString &line) { log.append(line); });
    QVERIFY2(host.start(hosts.path()), qPrintable(host.errorstring()));
    // The cache folder is relative, so the working folder decides where it lands: in work, apart
    // from the folder the host serves.
    QVERIFY(QDir::setCurrent(work.path()));
    // Short limits, so a host that never finishes is cut off within the test.
    netlimits limits = limitsof(netkind::thumbnail);
    // With 2 s idle and 3 s overall, a host that trickles is cut off long before load's 30-second
    // wait ends; 1 << 20 is 1,048,576 bytes, far above the 23-byte pictures.
    limits.idlems = 2000;
    limits.deadlinems = 3000;
    limits.maxbody = 1 << 20;
    setlimits(netkind::thumbnail, limits);
}

void tst_thumbnails::init()
{
    // Every case starts with no cache folder, which the no-cache-folder row relies on, and with
    // the previous case's faults removed.
    QDir("cache").removeRecursively();
    host.clearfaults();
}

bool tst_thumbnails::requested(const QString &path, bool expected)
{
    // A request for /probe on the same image host, whose only purpose is to put a known line in
    // the log after the load.
    netfetch *probe = netpolicy::shared()->get(netkind::portal, QUrl(host.baseurl(devhost::image) + "/probe"), this);
    QSignalSpy done(probe, &netfetch::finished);
    // QVERIFY returns from the function it sits in, so it is wrapped in a lambda: a failure is
    // still recorded, and requested still returns a bool.
    [&] { QVERIFY(done.wait(5000)); }();
    delete probe;
    auto logged = [this](const QString &what) {
        return std::any_of(log.cbegin(), log.cend(), [&what](const QString &line) { return line.contains(what); });
    };
    // The probe's own line may arrive after its reply has finished, so it is waited for.
    [&] { QTRY_VERIFY(logged("/probe")); }();
    // Only an expected request is waited for, for up to 10 s; for an unexpected one the log is
    // judged right after the probe, so a missing line is reported without delay.
    if (expected)
        [&] { QTRY_VERIFY_WITH_TIMEOUT(logged(path), 10000); }();
    return logged(path);
}

QByteArray tst_thumbnails::cached(const QString &name) const
{
    QFile file("cache/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_thumbnails::cachefilename_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("name");

    // Every '/' in the path becomes '#'; scheme, host, port and query are dropped, so two
    // addresses that differ only in those share one cache file.
    QTest::newRow("item pic") << "/a/b.png" << "#a#b.png";
    QTest::newRow("deeper") << "/pic/2013/a.jpg" << "#pic#2013#a.jpg";
    QTest::newRow("full address") << "http://127.0.0.1:8080/pic/2013/a.jpg" << "#pic#2013#a.jpg";
    QTest::newRow("query left out") << "http://127.0.0.1/pic/a.jpg?v=2" << "#pic#a.jpg";
}

void tst_thumbnails::cachefilename()
{
    QFETCH(QString, picture);
    QFETCH(QString, name);
    QCOMPARE(::cachefilename(picture), name);
}

void tst_thumbnails::load_data()
{
    // Columns: whether a cache folder exists, a host fault rule, the bytes already cached, the
    // count of over signals, the cache content afterwards, and whether the host was asked.
    QTest::addColumn<bool>("cachefolder");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("overs");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("fetched");

    QTest::newRow("stored") << true << "" << QByteArray() << 1 << picture << true;
    QTest::newRow("not found: no file") << true << "image:/pic/7/1.png=404" << QByteArray() << 1 << QByteArray() << true;
    QTest::newRow("reset: no file") << true << "image:/pic/7/1.png=reset" << QByteArray() << 1 << QByteArray() << true;
    QTest::newRow("cut short: no file") << true << "image:/pic/7/1.png=truncate:5" << QByteArray() << 1 << QByteArray()
                                        << true;
    QTest::newRow("trickle: cut off, no file") << true << "image:/pic/7/1.png=drip:500" << QByteArray() << 1
                                               << QByteArray() << true;
    QTest::newRow("2 GB promised: refused, no file") << true << "image:/pic/7/1.png=huge" << QByteArray() << 1
                                                     << QByteArray() << true;
    // With no cache folder the loader neither signals nor asks the host.
    QTest::newRow("no cache folder: silent") << false << "" << QByteArray() << 0 << QByteArray() << false;
    // An existing cached copy is kept and answered from, even when its bytes are not a picture,
    // and nothing is fetched.
    QTest::newRow("cached copy stays, nothing fetched") << true << "" << QByteArray("older copy") << 1
                                                        << QByteArray("older copy") << false;
}

void tst_thumbnails::load()
{
    QFETCH(bool, cachefolder);
    QFETCH(QString, fault);
    QFETCH(QByteArray, before);
    QFETCH(int, overs);
    QFETCH(QByteArray, after);
    QFETCH(bool, fetched);

    if (cachefolder)
        QVERIFY(QDir().mkdir("cache"));
    if (!before.isEmpty()) {
        // The name cachefilename gives for /pic/7/1.png.
        QFile file("cache/#pic#7#1.png");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    if (!fault.isEmpty()) {
        QString error;
        QVERIFY2(host.addfault(fault, &error), qPrintable(error));
    }
    log.clear();

    threadoneimgloader loader(host.baseurl(devhost::image) + "/pic/7/1.png");
    QSignalSpy over(&loader, &threadoneimgloader::over);
    loader.start();
    // wait returns false when the thread has not ended within 30 s.
    QVERIFY(loader.wait(30000));

    QCOMPARE(over.count(), overs);
    QCOMPARE(cached("#pic#7#1.png"), after);
    // Compared in both directions: a fetched row must find the path in the log, and an unfetched
    // row must not find it.
    QCOMPARE(requested("/pic/7/1.png", fetched), fetched);
    // Nothing half-written is left behind.
    const QStringList left = QDir("cache").entryList(QDir::Files);
    // The cache folder ends up holding either the finished file or nothing; no partial file
    // survives a failed load.
    QCOMPARE(left, after.isEmpty() ? QStringList() : QStringList{"#pic#7#1.png"});
}

void tst_thumbnails::loadtwice()
{
    // A page shown twice: the second loader answers from the cache.
    QVERIFY(QDir().mkdir("cache"));
    QObject receiver;
    int overs = 0;
    for (int i = 0; i < 2; ++i) {
        log.clear();
        // The callback counts over signals on the receiver's side, and the QPointer becomes null
        // once the loader has deleted itself.
        QPointer<threadoneimgloader> loader = threadoneimgloader::startloader(
            host.baseurl(devhost::image) + "/pic/7/2.png", &receiver, [&overs] { ++overs; });
        QTRY_COMPARE(overs, i + 1);
        // It goes away by itself once its thread has ended.
        QTRY_VERIFY(loader.isNull());
        // Only the first pass may reach the host; the second is answered from the file that the
        // first one left.
        QCOMPARE(requested("/pic/7/2.png", i == 0), i == 0);
    }
    QCOMPARE(cached("#pic#7#2.png"), picture);
}

void tst_thumbnails::stopallendsrunningloads()
{
    // The program quits while a host trickles: the loader ends at once, says
    // nothing and leaves no file.
    QVERIFY(QDir().mkdir("cache"));
    QVERIFY(host.addfault("image:/pic/7/2.png=drip:1000"));
    threadoneimgloader loader(host.baseurl(devhost::image) + "/pic/7/2.png");
    QSignalSpy over(&loader, &threadoneimgloader::over);
    loader.start();
    // Waits until the loader has begun writing, so stopall meets a load in progress with a partial
    // file on disk.
    QTRY_VERIFY(!QDir("cache").entryList(QDir::Files).isEmpty());
    // stopall is given 10 s; the loader's thread must have finished by the time it returns.
    threadoneimgloader::stopall(10000);
    QVERIFY(loader.isFinished());
    QCOMPARE(over.count(), 0);
    QCOMPARE(QDir("cache").entryList(QDir::Files), QStringList());
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_thumbnails)
#include "tst_thumbnails.moc"
