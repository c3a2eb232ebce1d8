/*
 * Tests devhost, a set of four HTTP hosts that each serve one subfolder of a root, both as an
 * in-process class and as a standalone executable. initTestCase builds a root with a folder per
 * host, plus a file outside the root that can be reached only through a symbolic link inside it,
 * and then starts the class with log and statistics files. Requests go through a
 * QNetworkAccessManager where the library's handling is wanted, and over raw sockets where bytes
 * must reach the host untouched or the exact framing matters. Faults are added per case and
 * removed in cleanup; the executable cases launch their own process and wait for its ready line
 * first.
 */
#include "devhost.h"
#include "faultrule.h"
#include "tests/testmain.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using header = QPair<QByteArray, QByteArray>;

namespace {

// Bytes that differ from position to position, so a wrong slice shows.
QByteArray pattern(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed * 13 + i / 251) & 0xff);
    return data;
}

// What fetch reads from a finished reply; status stays 0 when no HTTP answer came.
struct reply {
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray type;
    // Stays -1 when no Content-Length header came, which keeps a missing header apart from a zero
    // length.
    qint64 length = -1;
    QByteArray contentrange;
    // Milliseconds from sending to finishing, checked against the delay faults.
    qint64 elapsed = 0;
};

reply fetch(QNetworkAccessManager &nam, const QByteArray &verb, const QUrl &url,
            const QList<header> &headers = {}, const QByteArray &body = {})
{
    QNetworkRequest request(url);
    // Qt aborts a transfer that is idle for 5 s, so a stalled host makes the call fail rather than
    // run to the 10-second wait below.
    request.setTransferTimeout(5000);
    for (const header &h : headers)
        request.setRawHeader(h.first, h.second);
    QElapsedTimer timer;
    timer.start();
    // HEAD and POST are chosen by name and anything else is a GET; the unique_ptr deletes the
    // reply on return.
    std::unique_ptr<QNetworkReply> r(verb == "HEAD" ? nam.head(request)
                                     : verb == "POST" ? nam.post(request, body)
                                                      : nam.get(request));
    QSignalSpy done(r.get(), &QNetworkReply::finished);
    reply result;
    // A reply may already be finished when it is created; otherwise up to 10 s is waited.
    result.finished = r->isFinished() || done.wait(10000);
    result.elapsed = timer.elapsed();
    result.error = r->error();
    result.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = r->readAll();
    result.type = r->rawHeader("Content-Type");
    if (r->hasRawHeader("Content-Length"))
        result.length = r->rawHeader("Content-Length").toLongLong();
    result.contentrange = r->rawHeader("Content-Range");
    return result;
}

// complete is set only once the head and all Content-Length body bytes have arrived.
struct rawresponse {
    bool complete = false;
    int status = 0;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// Reads one response off a raw connection; leaves what follows in buffer.
rawresponse readresponse(QTcpSocket &socket, QByteArray &buffer, bool head = false)
{
    rawresponse r;
    // A single 5-second budget covers the whole response, not each read.
    const QDeadlineTimer deadline(5000);
    for (;;) {
        // The head ends at the first blank line; nothing is parsed until that has arrived.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            // The status is the second space-separated word of the first line; a malformed line
            // gives 0.
            r.status = lines.first().split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Names are lower-cased for lookup; the carriage return left by splitting on '\n'
                // is removed by trimmed.
                r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
            }
            // A HEAD answer, or one without Content-Length, counts as bodiless; this is why a 100
            // interim answer is complete as soon as its head arrives.
            const qint64 length = head ? 0 : r.headers.value("content-length", "0").toLongLong();
            // Until the whole body is buffered, more is read and the head is parsed again on the
            // next pass.
            if (buffer.size() >= end + 4 + length) {
                r.body = buffer.mid(end + 4, length);
                // The consumed bytes are removed, so the next call starts at the following
                // response, as the pipelined requests need.
                buffer.remove(0, end + 4 + length);
                r.complete = true;
                return r;
            }
        }
        // Returns the incomplete response when the time is up or the socket delivers nothing more,
        // for instance because it closed.
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return r;
        buffer += socket.readAll();
    }
}

// Sends one request on a fresh connection, byte for byte; a failed connect gives an empty,
// incomplete response.
rawresponse rawexchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(request);
    QByteArray buffer;
    return readresponse(socket, buffer);
}

// Reads VmHWM, the peak resident size in kB, from the process's Linux /proc status file; -1 when
// the file or the line is missing.
qint64 peakmemorykb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The executable, started and read up to its "ready" line.
struct runninghost {
    QProcess process;
    // Lines printed up to and including ready, trimmed; value looks up name=value pairs among
    // them.
    QStringList lines;

    bool start(const QStringList &arguments)
    {
        // DEVHOST_EXECUTABLE is a macro holding the program to run.
        process.start(QStringLiteral(DEVHOST_EXECUTABLE), arguments);
        if (!process.waitForStarted(5000))
            return false;
        const QDeadlineTimer deadline(5000);
        // Whole lines only: a partial line waits for more output. The wait gives up after 5 s in
        // total, or as soon as output stops.
        while (!lines.contains(QLatin1String("ready"))) {
            while (process.canReadLine())
                lines.append(QString::fromUtf8(process.readLine()).trimmed());
            if (lines.contains(QLatin1String("ready")))
                break;
            if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
        return true;
    }
    // The first line starting with name= wins; with no such line the result is empty.
    QString value(const QString &name) const
    {
        for (const QString &line : lines) {
            if (line.startsWith(name + QLatin1Char('=')))
                return line.mid(name.size() + 1);
        }
        return {};
    }
    ~runninghost()
    {
        // A host still running when the object goes is killed, so a failed case does not leave a
        // process behind.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

} // namespace

class tst_devhost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void serves_data();
    void serves();
    void head();
    void ranges_data();
    void ranges();
    void ifrange_data();
    void ifrange();
    void faultfornrequests();
    void paths_data();
    void paths();
    void keepaliveandcontinue();
    void stats();
    void faultrules_data();
    void faultrules();
    void faults_data();
    void faults();
    void redirectfault();
    void controlpath();
    void concurrentdownloads();
    void executable();
    void executablefails_data();
    void executablefails();
    void bigfilestreams();
    void endless();

private:
    QUrl url(devhost::host h, const QString &path) const
    {
        // TolerantMode keeps percent-encoded paths, such as the utf-8 row's, as they were given.
        return QUrl(host.baseurl(h) + path, QUrl::TolerantMode);
    }
    QByteArray content(const QString &file) const
    {
        // Reads a file under root; a missing file gives empty bytes, as the 404 rows expect.
        QFile f(dir.filePath(QStringLiteral("root/") + file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString &file, const QByteArray &data)
    {
        // Parent folders are created first; QVERIFY here returns only from write, so the caller
        // checks currentTestFailed afterwards.
        const QString path = dir.filePath(file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    QTemporaryDir dir;
    QString root;
    // The in-process host every case uses, except the ones that start the executable.
    devhost host;
    QNetworkAccessManager nam;
};

void tst_devhost::initTestCase()
{
    QVERIFY(dir.isValid());
    root = dir.filePath(QStringLiteral("root"));
    // Each host folder gets a who.txt holding the host's name, so a reply shows which folder
    // served it.
    for (const char *name : { "portal", "resource", "image", "update" })
        write(QStringLiteral("root/%1/who.txt").arg(QLatin1String(name)), name);
    write(QStringLiteral("root/portal/index.html"), "<p>portal</p>\n");
    write(QStringLiteral("root/portal/desk/adm/ad.js"), "var ad = 1;\n");
    write(QStringLiteral("root/portal/desk/adm/ad.css"), "body { margin: 0; }\n");
    write(QStringLiteral("root/portal/floor/core.wasm"), QByteArray("\0asm\1\0\0\0", 8));
    write(QStringLiteral("root/resource/swf/a.swf"), "FWS" + pattern(997, 1));
    write(QStringLiteral("root/resource/mp3/x.mp3"), pattern(4000, 2));
    // A name with a space and non-ASCII letters, requested percent-encoded in serves_data.
    write(QStringLiteral("root/resource/mp3/儿歌 一.mp3"), pattern(300, 3));
    // 2 MiB, large enough that the concurrent downloads overlap.
    write(QStringLiteral("root/resource/big.bin"), pattern(2 * 1024 * 1024, 4));
    write(QStringLiteral("root/image/pic/a.png"), "\x89PNG" + pattern(200, 5));
    write(QStringLiteral("root/image/pic/b.JPG"), pattern(210, 6));
    write(QStringLiteral("root/image/pic/c.gif"), "GIF89a" + pattern(50, 7));
    write(QStringLiteral("root/update/versionnew.txt"), "1.0.0.1\n\xd0\xc2\xb0\xe6\n");
    write(QStringLiteral("root/update/Data.db"), pattern(5000, 8));
    write(QStringLiteral("root/update/desk/adm/index.html"), "<p>adm</p>\n");
    // Outside root: no path case may return its content.
    write(QStringLiteral("secret.txt"), "outside\n");
    // write only records its failures, so they are checked once after all the writes.
    QVERIFY(!QTest::currentTestFailed());
    // A link inside the resource folder that points out of root, for the link row in paths_data.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("secret.txt")), root + QStringLiteral("/resource/escape.mp3")));

    // No proxy, so requests go straight to the hosts on loopback.
    nam.setProxy(QNetworkProxy::NoProxy);
    host.setlogfile(dir.filePath(QStringLiteral("log.txt")));
    host.setstatsfile(dir.filePath(QStringLiteral("stats.txt")));
    QVERIFY2(host.start(root), qPrintable(host.errorstring()));
    // After start, each host must have a nonzero port.
    for (int h = 0; h < devhost::hostcount; ++h)
        QVERIFY(host.port(devhost::host(h)) != 0);
}

void tst_devhost::cleanup()
{
    // Faults and the report checker belong to one case; clearing them here lets the next case see
    // plain serving.
    host.clearfaults();
    host.setreportchecker(nullptr);
}

void tst_devhost::serves_data()
{
    // Columns: the host as int, the request path, the expected status, the file under root whose
    // bytes must come back, and the Content-Type.
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("swf") << int(devhost::resource) << "/swf/a.swf" << 200 << "resource/swf/a.swf" << QByteArray("application/x-shockwave-flash");
    QTest::newRow("mp3") << int(devhost::resource) << "/mp3/x.mp3" << 200 << "resource/mp3/x.mp3" << QByteArray("audio/mpeg");
    // On the resource host the mp3file prefix is an alias for its own folder, and a doubled slash
    // after it still finds the file.
    QTest::newRow("mp3 alias") << int(devhost::resource) << "/mp3file/mp3/x.mp3" << 200 << "resource/mp3/x.mp3" << QByteArray("audio/mpeg");
    QTest::newRow("mp3 alias, slash doubled") << int(devhost::resource) << "/mp3file//mp3/x.mp3" << 200 << "resource/mp3/x.mp3" << QByteArray("audio/mpeg");
    // The percent-encoded UTF-8 path decodes to the file named with a space and non-ASCII letters.
    QTest::newRow("utf-8 name") << int(devhost::resource) << "/mp3/%E5%84%BF%E6%AD%8C%20%E4%B8%80.mp3" << 200 << "resource/mp3/儿歌 一.mp3" << QByteArray("audio/mpeg");
    QTest::newRow("png") << int(devhost::image) << "/pic/a.png" << 200 << "image/pic/a.png" << QByteArray("image/png");
    QTest::newRow("jpg, upper case") << int(devhost::image) << "/pic/b.JPG" << 200 << "image/pic/b.JPG" << QByteArray("image/jpeg");
    QTest::newRow("gif") << int(devhost::image) << "/pic/c.gif" << 200 << "image/pic/c.gif" << QByteArray("image/gif");
    // Plain text gets no charset, while HTML gets utf-8.
    QTest::newRow("txt has no charset") << int(devhost::update) << "/versionnew.txt" << 200 << "update/versionnew.txt" << QByteArray("text/plain");
    QTest::newRow("db") << int(devhost::update) << "/Data.db" << 200 << "update/Data.db" << QByteArray("application/octet-stream");
    QTest::newRow("js") << int(devhost::portal) << "/desk/adm/ad.js" << 200 << "portal/desk/adm/ad.js" << QByteArray("text/javascript");
    QTest::newRow("wasm") << int(devhost::portal) << "/floor/core.wasm" << 200 << "portal/floor/core.wasm" << QByteArray("application/wasm");
    QTest::newRow("css") << int(devhost::portal) << "/desk/adm/ad.css" << 200 << "portal/desk/adm/ad.css" << QByteArray("text/css");
    QTest::newRow("root index") << int(devhost::portal) << "/" << 200 << "portal/index.html" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("query ignored") << int(devhost::portal) << "/index.html?t=1" << 200 << "portal/index.html" << QByteArray("text/html; charset=utf-8");
    // A folder path serves its index.html, with or without the trailing slash.
    QTest::newRow("folder index") << int(devhost::update) << "/desk/adm/" << 200 << "update/desk/adm/index.html" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("folder index, no slash") << int(devhost::update) << "/desk/adm" << 200 << "update/desk/adm/index.html" << QByteArray("text/html; charset=utf-8");
    QTest::newRow("missing") << int(devhost::resource) << "/swf/none.swf" << 404 << "" << QByteArray();
    // 404 for a folder with no index, for the alias on a host other than resource, and for a file
    // that exists only in another host's folder.
    QTest::newRow("folder without index") << int(devhost::image) << "/pic/" << 404 << "" << QByteArray();
    QTest::newRow("alias only on resource") << int(devhost::image) << "/mp3file/pic/a.png" << 404 << "" << QByteArray();
    QTest::newRow("own folder only") << int(devhost::image) << "/swf/a.swf" << 404 << "" << QByteArray();
}

void tst_devhost::serves()
{
    QFETCH(int, server);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, file);
    QFETCH(QByteArray, type);

    const reply r = fetch(nam, "GET", url(devhost::host(server), path));
    QVERIFY(r.finished);
    QCOMPARE(r.status, status);
    // In each row, 404 included, the stated Content-Length equals the body received.
    QCOMPARE(r.length, qint64(r.body.size()));
    if (status == 200) {
        QCOMPARE(r.error, QNetworkReply::NoError);
        QCOMPARE(r.body, content(file));
        QCOMPARE(r.type, type);
    }
}

void tst_devhost::head()
{
    reply r = fetch(nam, "HEAD", url(devhost::resource, QStringLiteral("/mp3file/mp3/x.mp3")));
    QVERIFY(r.finished);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.length, qint64(4000));
    QCOMPARE(r.type, QByteArray("audio/mpeg"));
    // HEAD gives the file's length in its header but sends no body.
    QVERIFY(r.body.isEmpty());

    r = fetch(nam, "HEAD", url(devhost::resource, QStringLiteral("/mp3/none.mp3")));
    QCOMPARE(r.status, 404);
    QVERIFY(r.body.isEmpty());

    // The connection is still in step after bodiless answers.
    r = fetch(nam, "GET", url(devhost::resource, QStringLiteral("/mp3/x.mp3")));
    // Had a body followed a HEAD answer, it would be read as the start of this answer and the
    // bytes would not match.
    QCOMPARE(r.body, content(QStringLiteral("resource/mp3/x.mp3")));
}

void tst_devhost::ranges_data()
{
    // first and last are inclusive offsets into the 4000-byte file; a 416 row's body is not
    // compared.
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QByteArray>("contentrange");

    // An open end runs to 3999, a suffix of 5 gives 3995 to 3999, an end beyond the file is
    // clamped, and a suffix longer than the file gives all of it.
    QTest::newRow("first ten") << QByteArray("bytes=0-9") << 206 << 0 << 9 << QByteArray("bytes 0-9/4000");
    QTest::newRow("open end") << QByteArray("bytes=3990-") << 206 << 3990 << 3999 << QByteArray("bytes 3990-3999/4000");
    QTest::newRow("suffix") << QByteArray("bytes=-5") << 206 << 3995 << 3999 << QByteArray("bytes 3995-3999/4000");
    QTest::newRow("end clamped") << QByteArray("bytes=3000-99999") << 206 << 3000 << 3999 << QByteArray("bytes 3000-3999/4000");
    QTest::newRow("suffix beyond start") << QByteArray("bytes=-9999") << 206 << 0 << 3999 << QByteArray("bytes 0-3999/4000");
    QTest::newRow("start past end") << QByteArray("bytes=4000-") << 416 << 0 << -1 << QByteArray("bytes */4000");
    QTest::newRow("empty suffix") << QByteArray("bytes=-0") << 416 << 0 << -1 << QByteArray("bytes */4000");
    // Several ranges, reversed bounds and an unknown unit are all ignored, and the whole file
    // comes back as 200.
    QTest::newRow("two ranges: whole") << QByteArray("bytes=0-1,5-6") << 200 << 0 << 3999 << QByteArray();
    QTest::newRow("reversed: whole") << QByteArray("bytes=9-3") << 200 << 0 << 3999 << QByteArray();
    QTest::newRow("other unit: whole") << QByteArray("items=0-3") << 200 << 0 << 3999 << QByteArray();
}

void tst_devhost::ranges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QByteArray, contentrange);

    const reply r = fetch(nam, "GET", url(devhost::resource, QStringLiteral("/mp3file/mp3/x.mp3")),
                          { { "Range", range } });
    QVERIFY(r.finished);
    QCOMPARE(r.status, status);
    QCOMPARE(r.contentrange, contentrange);
    if (status != 416) {
        // The body runs from first for last - first + 1 bytes, for example 3990 to 3999 gives 10
        // bytes.
        QCOMPARE(r.body, content(QStringLiteral("resource/mp3/x.mp3")).mid(first, last - first + 1));
        QCOMPARE(r.length, qint64(last - first + 1));
    }
}

void tst_devhost::ifrange_data()
{
    // A client continuing a file: Range from 1000 with If-Range naming what
    // it was told, against the host as the rule makes it.
    QTest::addColumn<QString>("validator"); // etag, date, stale or none
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QByteArray>("contentrange");
    // The rules below target x.mp3 on the resource host; the word after '=' names the fault.
    const QString path = QStringLiteral("resource:/mp3/x.mp3=");
    QTest::newRow("same ETag: the rest") << "etag" << "" << 206 << 1000 << 3999 << QByteArray("bytes 1000-3999/4000");
    QTest::newRow("same date: the rest") << "date" << "" << 206 << 1000 << 3999 << QByteArray("bytes 1000-3999/4000");
    QTest::newRow("other ETag: whole") << "stale" << "" << 200 << 0 << 3999 << QByteArray();
    QTest::newRow("file changed: whole") << "etag" << path + "changed" << 200 << 0 << 3999 << QByteArray();
    QTest::newRow("changed, by date: whole") << "date" << path + "changed" << 200 << 0 << 3999 << QByteArray();
    QTest::newRow("no ranges: whole") << "etag" << path + "noranges" << 200 << 0 << 3999 << QByteArray();
    QTest::newRow("no If-Range: the rest") << "none" << "" << 206 << 1000 << 3999 << QByteArray("bytes 1000-3999/4000");
    // short:100 stops the range 100 bytes early, at 3899, while Content-Range still gives 4000 as
    // the total.
    QTest::newRow("short: ends early, says whole size")
        << "etag" << path + "short:100" << 206 << 1000 << 3899 << QByteArray("bytes 1000-3899/4000");
}

void tst_devhost::ifrange()
{
    QFETCH(QString, validator);
    QFETCH(QString, rule);
    QFETCH(int, status);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QByteArray, contentrange);

    const QUrl address = url(devhost::resource, QStringLiteral("/mp3/x.mp3"));
    // A HEAD first, to learn the validators a client would have been given.
    std::unique_ptr<QNetworkReply> head(nam.head(QNetworkRequest(address)));
    QSignalSpy headdone(head.get(), &QNetworkReply::finished);
    QVERIFY(head->isFinished() || headdone.wait(10000));
    const QByteArray etag = head->rawHeader("ETag");
    const QByteArray date = head->rawHeader("Last-Modified");
    // The ETag is a quoted string and Last-Modified is an HTTP date in GMT.
    QVERIFY(etag.startsWith('"') && etag.endsWith('"'));
    QVERIFY(date.endsWith(" GMT"));
    // The fault is added after the HEAD, so the validators come from the unchanged file.
    if (!rule.isEmpty())
        QVERIFY(host.addfault(rule));
    QList<header> asked{{"Range", "bytes=1000-"}};
    if (validator == QLatin1String("etag"))
        asked.append(header("If-Range", etag));
    else if (validator == QLatin1String("date"))
        asked.append(header("If-Range", date));
    else if (validator == QLatin1String("stale"))
        asked.append(header("If-Range", "\"elsewhere\""));
    const reply r = fetch(nam, "GET", address, asked);
    host.clearfaults();
    QVERIFY(r.finished);
    QCOMPARE(r.status, status);
    QCOMPARE(r.contentrange, contentrange);
    // A 200 row has first 0 and last 3999, so the whole file is compared.
    QCOMPARE(r.body, content(QStringLiteral("resource/mp3/x.mp3")).mid(first, last - first + 1));
}

void tst_devhost::faultfornrequests()
{
    // "@2": the first two requests meet the fault, the third the file.
    QVERIFY(host.addfault(QStringLiteral("resource:/mp3/x.mp3=404@2")));
    const QUrl address = url(devhost::resource, QStringLiteral("/mp3/x.mp3"));
    QCOMPARE(fetch(nam, "GET", address).status, 404);
    QCOMPARE(fetch(nam, "GET", address).status, 404);
    const reply r = fetch(nam, "GET", address);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, content(QStringLiteral("resource/mp3/x.mp3")));
}

void tst_devhost::paths_data()
{
    // Sent byte for byte: a client library would tidy these up first.
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");

    // Each path that resolves outside the host's folder is refused with 403, whether it uses dots,
    // encoded dots, an encoded slash, the alias or a link.
    QTest::newRow("dot dot") << QByteArray("/../secret.txt") << 403;
    QTest::newRow("encoded dot dot") << QByteArray("/%2e%2e/secret.txt") << 403;
    QTest::newRow("climbs past a folder") << QByteArray("/mp3/%2E%2E/%2e%2e/secret.txt") << 403;
    QTest::newRow("encoded slash") << QByteArray("/..%2fsecret.txt") << 403;
    QTest::newRow("through the alias") << QByteArray("/mp3file/../../secret.txt") << 403;
    QTest::newRow("link out of the folder") << QByteArray("/escape.mp3") << 403;
    // Dots that resolve inside the folder are followed.
    QTest::newRow("dots that stay inside") << QByteArray("/mp3/../swf/./a.swf") << 200;
    // A backslash is not a separator, so the path is only a name that does not exist.
    QTest::newRow("backslash is a name") << QByteArray("/mp3\\x.mp3") << 404;
    // An invalid UTF-8 escape, an encoded NUL byte and a target not starting with '/' all get 400.
    QTest::newRow("invalid utf-8") << QByteArray("/%ff.mp3") << 400;
    QTest::newRow("encoded nul") << QByteArray("/a%00.mp3") << 400;
    QTest::newRow("not a path") << QByteArray("mp3/x.mp3") << 400;
}

void tst_devhost::paths()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);

    const rawresponse r = rawexchange(host.port(devhost::resource),
                                      "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QVERIFY(r.complete);
    QCOMPARE(r.status, status);
    // Checked for each status, so that no answer at all carries the outside file's text.
    QVERIFY(!r.body.contains("outside"));
}

void tst_devhost::keepaliveandcontinue()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, host.port(devhost::portal));
    QVERIFY(socket.waitForConnected(3000));
    QByteArray buffer;

    // Two pipelined requests, answered in order on one connection.
    socket.write("GET /who.txt HTTP/1.1\r\nHost: x\r\n\r\nHEAD /index.html HTTP/1.1\r\nHost: x\r\n\r\n");
    rawresponse r = readresponse(socket, buffer);
    QVERIFY(r.complete);
    QCOMPARE(r.body, QByteArray("portal"));
    QCOMPARE(r.headers.value("connection"), QByteArray("keep-alive"));
    // Read as HEAD: the Content-Length is the file's, but no body bytes follow.
    r = readresponse(socket, buffer, true);
    QVERIFY(r.complete);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.headers.value("content-length"), QByteArray::number(content(QStringLiteral("portal/index.html")).size()));

    // Expect: 100-continue gets the interim answer before the body is sent.
    const QByteArray body = "tid=t&version=v&code=continue";
    // Only the head is sent; the body waits for the 100 answer.
    socket.write("POST /apptj/app_action.php HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n");
    // A 100 answer has no Content-Length, so readresponse counts it complete with an empty body.
    r = readresponse(socket, buffer);
    QVERIFY(r.complete);
    QCOMPARE(r.status, 100);
    socket.write(body);
    r = readresponse(socket, buffer);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, QByteArray("ok"));
    // Even a body sent after the interim answer becomes a statistics line.
    QVERIFY(host.statslines().contains(body));

    // Connection: close is honoured.
    socket.write("GET /who.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    r = readresponse(socket, buffer);
    QVERIFY(r.complete);
    QCOMPARE(r.headers.value("connection"), QByteArray("close"));
    // The host closes its side; the socket may already be unconnected before the wait.
    QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(3000));

    // HTTP/1.0 closes unless asked to keep alive.
    const rawresponse old = rawexchange(host.port(devhost::portal), "GET /who.txt HTTP/1.0\r\n\r\n");
    QVERIFY(old.complete);
    QCOMPARE(old.headers.value("connection"), QByteArray("close"));
}

void tst_devhost::stats()
{
    QSignalSpy recorded(&host, &devhost::statsrecorded);
    QSignalSpy logged(&host, &devhost::logged);
    // The checker's verdict shows up in the log as report=valid or report=invalid.
    host.setreportchecker([](const QByteArray &body) {
        return body.contains("code=good") ? QStringLiteral("valid") : QStringLiteral("invalid");
    });
    const QList<header> form{ { "Content-Type", "application/x-www-form-urlencoded" } };
    const QUrl action = url(devhost::portal, QStringLiteral("/apptj/app_action.php"));
    // Lines from earlier cases are skipped by counting from here.
    const qsizetype before = host.statslines().size();

    const QByteArray body = "tid=demo0001&version=1.0.0.0&code=good";
    reply r = fetch(nam, "POST", action, form, body);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.body, QByteArray("ok"));
    QCOMPARE(host.statslines().mid(before), QByteArrayList{ body });
    // The signal may come after the reply has finished, hence the wait.
    QTRY_VERIFY(std::any_of(recorded.cbegin(), recorded.cend(), [&](const QList<QVariant> &args) {
        return args.first().toByteArray() == body;
    }));
    QTRY_VERIFY(std::any_of(logged.cbegin(), logged.cend(), [](const QList<QVariant> &args) {
        // The log gives host, method, path, status, the body size (2 for ok) and the checker's
        // verdict.
        return args.first().toString().contains(QLatin1String(" portal POST /apptj/app_action.php 200 2 report=valid"));
    }));

    // A line break in a body does not split the line in the file.
    r = fetch(nam, "POST", action, form, "tid=a\nb");
    QCOMPARE(r.status, 200);

    // Not the statistics path, or not the portal host; or the post fails.
    QCOMPARE(fetch(nam, "POST", url(devhost::portal, QStringLiteral("/apptj/other.php")), form, "x").status, 404);
    QCOMPARE(fetch(nam, "POST", url(devhost::resource, QStringLiteral("/apptj/app_action.php")), form, "x").status, 404);
    QVERIFY(host.addfault(QStringLiteral("portal:/apptj/app_action.php=503")));
    QCOMPARE(fetch(nam, "POST", action, form, "x").status, 503);
    // Of the posts since before, only the two to the statistics path that succeeded were recorded;
    // the two 404s and the 503 were not.
    QCOMPARE(host.statslines().size(), before + 2);

    QFile file(dir.filePath(QStringLiteral("stats.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArrayList lines = file.readAll().split('\n');
    QVERIFY(lines.contains(body));
    QVERIFY(lines.contains("tid=a%0Ab"));
    // The x sent by the refused posts never reached the file.
    QVERIFY(!lines.contains("x"));
}

void tst_devhost::faultrules_data()
{
    // For a valid rule: its kind, its number, the path it matches, and whether that path is a
    // prefix.
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("prefix");

    using k = faultrule::kind;
    QTest::newRow("plain status") << "portal:/a.html=404" << true << int(k::status) << 404 << "/a.html" << false;
    // A trailing * marks a prefix and is dropped from the path; * as the host means any host.
    QTest::newRow("status prefix") << "*:/mp3/*=status:503" << true << int(k::status) << 503 << "/mp3/" << true;
    // A path of * alone is an empty prefix, so it matches every path.
    QTest::newRow("every path") << "image:*=reset" << true << int(k::reset) << 0 << "" << true;
    QTest::newRow("delay") << "update:/x=delay:250" << true << int(k::delay) << 250 << "/x" << false;
    // Without a number, truncate and short hold -1, which faults_data shows cuts the body at half
    // the file.
    QTest::newRow("truncate half") << "resource:/a.swf=truncate" << true << int(k::truncate) << -1 << "/a.swf" << false;
    QTest::newRow("truncate bytes") << "resource:/a.swf=truncate:10" << true << int(k::truncate) << 10 << "/a.swf" << false;
    // The path may itself contain '='.
    QTest::newRow("equals in path") << "portal:/a=b=404" << true << int(k::status) << 404 << "/a=b" << false;
    QTest::newRow("unknown host") << "cdn:/a=404" << false << 0 << 0 << "" << false;
    QTest::newRow("no host") << "/a=404" << false << 0 << 0 << "" << false;
    QTest::newRow("relative path") << "portal:a=404" << false << 0 << 0 << "" << false;
    QTest::newRow("no kind") << "portal:/a" << false << 0 << 0 << "" << false;
    QTest::newRow("empty kind") << "portal:/a=" << false << 0 << 0 << "" << false;
    // A bare number is taken as a status only with three digits.
    QTest::newRow("two digits") << "portal:/a=99" << false << 0 << 0 << "" << false;
    QTest::newRow("status out of range") << "portal:/a=status:700" << false << 0 << 0 << "" << false;
    QTest::newRow("negative delay") << "portal:/a=delay:-1" << false << 0 << 0 << "" << false;
    QTest::newRow("delay without time") << "portal:/a=delay" << false << 0 << 0 << "" << false;
    QTest::newRow("reset with argument") << "portal:/a=reset:3" << false << 0 << 0 << "" << false;
    QTest::newRow("truncate not a number") << "portal:/a=truncate:x" << false << 0 << 0 << "" << false;
    // endless takes no argument.
    QTest::newRow("endless") << "update:/Data.db=endless" << true << int(k::endless) << 0 << "/Data.db" << false;
    QTest::newRow("endless with argument") << "update:/Data.db=endless:5" << false << 0 << 0 << "" << false;
    QTest::newRow("unknown kind") << "portal:/a=explode" << false << 0 << 0 << "" << false;
    // A redirect holds 302, the status it answers with.
    QTest::newRow("redirect") << "resource:/a.swf=redirect:http://127.0.0.1:9/b.swf" << true << int(k::redirect) << 302
                              << "/a.swf" << false;
    QTest::newRow("redirect nowhere") << "resource:/a.swf=redirect" << false << 0 << 0 << "" << false;
    QTest::newRow("no ranges") << "resource:/a.swf=noranges" << true << int(k::noranges) << 0 << "/a.swf" << false;
    QTest::newRow("changed") << "resource:/a.swf=changed" << true << int(k::changed) << 0 << "/a.swf" << false;
    QTest::newRow("short half") << "resource:/a.swf=short" << true << int(k::shortened) << -1 << "/a.swf" << false;
    QTest::newRow("short bytes") << "resource:/a.swf=short:100" << true << int(k::shortened) << 100 << "/a.swf" << false;
    QTest::newRow("short zero") << "resource:/a.swf=short:0" << false << 0 << 0 << "" << false;
    // @n limits the rule to n requests and does not enter the value; n must be a positive number.
    QTest::newRow("once") << "resource:/a.swf=truncate:10@1" << true << int(k::truncate) << 10 << "/a.swf" << false;
    QTest::newRow("count not a number") << "resource:/a.swf=reset@x" << false << 0 << 0 << "" << false;
    QTest::newRow("count zero") << "resource:/a.swf=reset@0" << false << 0 << 0 << "" << false;
    // An @ inside the redirect address is not read as a count.
    QTest::newRow("redirect with @ in it") << "resource:/a.swf=redirect:http://u@127.0.0.1:9/b" << true << int(k::redirect)
                                           << 302 << "/a.swf" << false;
}

void tst_devhost::faultrules()
{
    QFETCH(QString, rule);
    QFETCH(bool, valid);

    QString error;
    const std::optional<faultrule> parsed = faultrule::parse(rule, &error);
    QCOMPARE(parsed.has_value(), valid);
    if (!valid) {
        // The error text quotes the rule that was refused.
        QVERIFY(error.contains(rule));
        return;
    }
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(QString, path);
    QFETCH(bool, prefix);
    QCOMPARE(int(parsed->what), kind);
    QCOMPARE(parsed->value, value);
    QCOMPARE(parsed->path, path);
    QCOMPARE(parsed->prefix, prefix);
}

void tst_devhost::faults_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");       // 0: no answer at all
    QTest::addColumn<bool>("failed");      // the client sees a network error
    QTest::addColumn<int>("bytes");        // body bytes received, -1: the whole file
    QTest::addColumn<int>("mindelay");
    QTest::addColumn<QString>("applied");  // the rule named in the log

    const int portal = devhost::portal;
    const int resource = devhost::resource;
    const int image = devhost::image;
    const int update = devhost::update;
    QTest::newRow("404") << QStringList{ "image:/pic/a.png=404" } << image << "/pic/a.png" << 404 << true << 0 << 0 << "image:/pic/a.png=404";
    QTest::newRow("status on a prefix") << QStringList{ "resource:/swf/*=status:503" } << resource << "/swf/a.swf" << 503 << true << 0 << 0 << "resource:/swf/*=status:503";
    QTest::newRow("any host") << QStringList{ "*:/versionnew.txt=status:500" } << update << "/versionnew.txt" << 500 << true << 0 << 0 << "*:/versionnew.txt=status:500";
    // A rule for the image host leaves the portal serving normally, with no fault in its log line.
    QTest::newRow("other host untouched") << QStringList{ "image:/index.html=404" } << portal << "/index.html" << 200 << false << -1 << 0 << "";
    // Rules are tried in the order added, and the first that matches applies.
    QTest::newRow("first rule wins") << QStringList{ "resource:/swf/a.swf=status:410", "resource:/swf/*=404" } << resource << "/swf/a.swf" << 410 << true << 0 << 0 << "resource:/swf/a.swf=status:410";
    // A rule for the file path also catches a request made through the alias; a rule on the alias
    // catches only alias requests.
    QTest::newRow("file rule hits the alias") << QStringList{ "resource:/mp3/x.mp3=404" } << resource << "/mp3file//mp3/x.mp3" << 404 << true << 0 << 0 << "resource:/mp3/x.mp3=404";
    QTest::newRow("alias rule hits the alias") << QStringList{ "resource:/mp3file/*=404" } << resource << "/mp3file//mp3/x.mp3" << 404 << true << 0 << 0 << "resource:/mp3file/*=404";
    QTest::newRow("alias rule spares the file") << QStringList{ "resource:/mp3file/*=404" } << resource << "/mp3/x.mp3" << 200 << false << -1 << 0 << "";
    QTest::newRow("delay") << QStringList{ "portal:/index.html=delay:400" } << portal << "/index.html" << 200 << false << -1 << 400 << "portal:/index.html=delay:400";
    // Bare truncate sends 2000 of the 4000 bytes promised.
    QTest::newRow("truncate half") << QStringList{ "resource:/mp3/x.mp3=truncate" } << resource << "/mp3/x.mp3" << 200 << true << 2000 << 0 << "resource:/mp3/x.mp3=truncate";
    QTest::newRow("truncate bytes") << QStringList{ "resource:/swf/*=truncate:100" } << resource << "/swf/a.swf" << 200 << true << 100 << 0 << "resource:/swf/*=truncate:100";
    // reset drops the connection with no answer, so the status stays 0.
    QTest::newRow("reset") << QStringList{ "update:/Data.db=reset" } << update << "/Data.db" << 0 << true << 0 << 0 << "update:/Data.db=reset";
}

void tst_devhost::faults()
{
    QFETCH(QStringList, rules);
    QFETCH(int, server);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(bool, failed);
    QFETCH(int, bytes);
    QFETCH(int, mindelay);
    QFETCH(QString, applied);

    for (const QString &rule : rules)
        QVERIFY(host.addfault(rule));
    QSignalSpy logged(&host, &devhost::logged);
    const reply r = fetch(nam, "GET", url(devhost::host(server), path));
    QVERIFY(r.finished);
    QCOMPARE(r.status, status);
    QCOMPARE(r.error != QNetworkReply::NoError, failed);
    // The elapsed time is printed on failure.
    QVERIFY2(r.elapsed >= mindelay, qPrintable(QString::number(r.elapsed)));
    // A truncated body comes with status 200 and a Content-Length larger than what arrived; for
    // whole-file rows the body must match the header.
    if (bytes >= 0 && status == 200) {
        // Cut short: fewer bytes than the header promised.
        QCOMPARE(int(r.body.size()), bytes);
        QVERIFY(r.length > bytes);
    } else if (bytes < 0) {
        QCOMPARE(qint64(r.body.size()), r.length);
    }

    const QString mark = QStringLiteral(" fault=") + applied;
    // The log signal may follow the reply.
    QTRY_VERIFY(!logged.isEmpty());
    if (applied.isEmpty())
        QVERIFY(!logged.first().first().toString().contains(QLatin1String(" fault=")));
    else
        QTRY_VERIFY(std::any_of(logged.cbegin(), logged.cend(), [&](const QList<QVariant> &args) {
            // A faulted line ends with fault= and the rule as it was written.
            return args.first().toString().endsWith(mark);
        }));
}

void tst_devhost::redirectfault()
{
    QVERIFY(host.addfault(QStringLiteral("resource:/swf/*=redirect:http://127.0.0.1:9/elsewhere.swf")));
    const rawresponse r = rawexchange(host.port(devhost::resource),
                                      "GET /swf/a.swf HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QVERIFY(r.complete);
    QCOMPARE(r.status, 302);
    QCOMPARE(r.headers.value("location"), QByteArray("http://127.0.0.1:9/elsewhere.swf"));
}

void tst_devhost::controlpath()
{
    const QList<header> text{ { "Content-Type", "text/plain" } };
    const QUrl page = url(devhost::portal, QStringLiteral("/index.html"));
    // Posting to /__devhost/fault on any host adds a rule for any host: here the image host adds
    // one for the portal.
    QCOMPARE(fetch(nam, "POST", url(devhost::image, QStringLiteral("/__devhost/fault")), text, "portal:/index.html=404").status, 200);
    QCOMPARE(fetch(nam, "GET", page).status, 404);

    const reply bad = fetch(nam, "POST", url(devhost::image, QStringLiteral("/__devhost/fault")), text, "portal:/index.html=boom");
    // A bad rule is refused with 400, and the body carries the parse error naming it.
    QCOMPARE(bad.status, 400);
    QVERIFY(bad.body.contains("boom"));
    // clear accepts only POST, so a GET gets 405.
    QCOMPARE(fetch(nam, "GET", url(devhost::image, QStringLiteral("/__devhost/clear"))).status, 405);

    // Even a rule that breaks every path leaves the control path working.
    QCOMPARE(fetch(nam, "POST", url(devhost::portal, QStringLiteral("/__devhost/fault")), text, "*:/*=reset").status, 200);
    QVERIFY(fetch(nam, "GET", url(devhost::update, QStringLiteral("/who.txt"))).error != QNetworkReply::NoError);
    // Cleared through yet another host, after which the portal serves again.
    QCOMPARE(fetch(nam, "POST", url(devhost::update, QStringLiteral("/__devhost/clear")), text).status, 200);
    QCOMPARE(fetch(nam, "GET", page).status, 200);
}

void tst_devhost::concurrentdownloads()
{
    // One manager per download, as the client's tasks do; a manager alone
    // would queue beyond six connections.
    constexpr int count = 12;
    const QByteArray expected = content(QStringLiteral("resource/big.bin"));
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    for (int i = 0; i < count; ++i) {
        managers.push_back(std::make_unique<QNetworkAccessManager>());
        managers.back()->setProxy(QNetworkProxy::NoProxy);
        // Odd and even downloads alternate between the plain path and the alias.
        QNetworkRequest request(url(devhost::resource, i % 2 ? QStringLiteral("/big.bin") : QStringLiteral("/mp3file/big.bin")));
        request.setTransferTimeout(5000);
        replies.emplace_back(managers.back()->get(request));
    }
    // Up to 15 s for all twelve to finish; each body is then compared whole.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(replies.cbegin(), replies.cend(),
                                         [](const auto &r) { return r->isFinished(); }),
                             15000);
    for (const auto &r : replies) {
        QCOMPARE(r->error(), QNetworkReply::NoError);
        QCOMPARE(r->readAll(), expected);
    }
}

void tst_devhost::executable()
{
    // Finds a free port by listening and then closing, so it can be given to the executable as the
    // update host's port.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 chosen = probe.serverPort();
    probe.close();

    const QString statsfile = dir.filePath(QStringLiteral("exe-stats.txt"));
    const QString logfile = dir.filePath(QStringLiteral("exe-log.txt"));
    runninghost exe;
    QVERIFY(exe.start({ QStringLiteral("--root"), root, QStringLiteral("--update"), QString::number(chosen),
                        QStringLiteral("--stats"), statsfile, QStringLiteral("--log"), logfile,
                        QStringLiteral("--fault"), QStringLiteral("image:/pic/a.png=404") }));
    // Five lines: one address per host, then ready.
    QCOMPARE(exe.lines.size(), 5);
    QCOMPARE(exe.lines.last(), QStringLiteral("ready"));
    // The update host takes the given port, while the others pick their own.
    QCOMPARE(exe.value(QStringLiteral("SUNNYLEAF_UPDATE_HOST")), QStringLiteral("http://127.0.0.1:%1").arg(chosen));

    // Each host serves its own folder.
    for (const char *name : { "portal", "resource", "image", "update" }) {
        const QString base = exe.value(QStringLiteral("SUNNYLEAF_%1_HOST").arg(QString::fromLatin1(name).toUpper()));
        QVERIFY2(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:\\d+$")).match(base).hasMatch(), qPrintable(base));
        const reply r = fetch(nam, "GET", QUrl(base + QStringLiteral("/who.txt")));
        QCOMPARE(r.body, QByteArray(name));
    }
    const QString image = exe.value(QStringLiteral("SUNNYLEAF_IMAGE_HOST"));
    QCOMPARE(fetch(nam, "GET", QUrl(image + QStringLiteral("/pic/a.png"))).status, 404);
    const QByteArray body = "tid=demo0001&version=1.0.0.0&code=exe";
    QCOMPARE(fetch(nam, "POST", QUrl(exe.value(QStringLiteral("SUNNYLEAF_PORTAL_HOST")) + QStringLiteral("/apptj/app_action.php")),
                   { { "Content-Type", "application/x-www-form-urlencoded" } }, body).status, 200);
    QFile stats(statsfile);
    QVERIFY(stats.open(QIODevice::ReadOnly));
    // The statistics file is new, so it holds exactly this post followed by a newline.
    QCOMPARE(stats.readAll(), body + '\n');

    // terminate asks the process to stop rather than killing it, and the host must then exit
    // normally with code 0.
    exe.process.terminate();
    QVERIFY(exe.process.waitForFinished(5000));
    QCOMPARE(exe.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(exe.process.exitCode(), 0);

    QFile log(logfile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // A log line gives the UTC time to the millisecond, then host, method, path, status, body size
    // and the fault applied.
    const QRegularExpression faulted(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z image GET /pic/a\\.png 404 \\d+ fault=image:/pic/a\\.png=404$"),
        QRegularExpression::MultilineOption);
    QVERIFY2(faulted.match(text).hasMatch(), qPrintable(text));
    // The resource folder's who.txt holds the eight bytes of its host's name.
    QVERIFY2(text.contains(QLatin1String(" resource GET /who.txt 200 8\n")), qPrintable(text));
}

void tst_devhost::executablefails_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // ROOT and BUSY are replaced in the case with the root folder and a port this test holds open.
    QTest::newRow("no root") << QStringList{} << "--root";
    QTest::newRow("missing root") << QStringList{ "--root", "/nonexistent/devhost" } << "does not exist";
    QTest::newRow("bad port") << QStringList{ "--root", "ROOT", "--image", "70000" } << "invalid port";
    QTest::newRow("bad fault") << QStringList{ "--root", "ROOT", "--fault", "portal:/a=explode" } << "unknown kind";
    QTest::newRow("port taken") << QStringList{ "--root", "ROOT", "--resource", "BUSY" } << "resource host";
}

void tst_devhost::executablefails()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    QTcpServer busy;
    // Listening for the whole case, so BUSY names a port already in use.
    QVERIFY(busy.listen(QHostAddress::LocalHost));
    arguments.replaceInStrings(QStringLiteral("ROOT"), root);
    arguments.replaceInStrings(QStringLiteral("BUSY"), QString::number(busy.serverPort()));

    QProcess process;
    process.start(QStringLiteral(DEVHOST_EXECUTABLE), arguments);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    // A failed start never prints ready, and the reason goes to standard error.
    QVERIFY(!process.readAllStandardOutput().contains("ready"));
    const QString error = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
}

void tst_devhost::bigfilestreams()
{
    // A sparse file: big on the wire, nothing on the disk.
    constexpr qint64 size = 256 * 1024 * 1024;
    const QString big = root + QStringLiteral("/resource/huge.swf");
    {
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
    }
    runninghost exe;
    QVERIFY(exe.start({ QStringLiteral("--root"), root, QStringLiteral("--log"), dir.filePath(QStringLiteral("big-log.txt")) }));
    const QUrl base(exe.value(QStringLiteral("SUNNYLEAF_RESOURCE_HOST")));

    QTcpSocket socket;
    // The body is counted in pieces and then dropped, never kept whole on this side.
    socket.setReadBufferSize(1024 * 1024);
    socket.connectToHost(QHostAddress::LocalHost, quint16(base.port()));
    QVERIFY(socket.waitForConnected(3000));
    socket.write("GET /mp3file/huge.swf HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    qint64 received = 0;
    const QDeadlineTimer deadline(15000);
    // Reads until the host closes, as Connection: close asks, or until 15 s have passed.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(int(deadline.remainingTime())))
            received += socket.readAll().size();
    }
    received += socket.readAll().size();
    // More than size, because the head's bytes come on top of the body.
    QVERIFY2(received > size, qPrintable(QString::number(received)));

    // Peak resident memory of the host, read while it still runs; under 64 * 1024 kB, a quarter of
    // the file, it shows the file was streamed rather than held whole.
    const qint64 peak = peakmemorykb(exe.process.processId());
    QVERIFY(peak > 0);
#ifndef SUNNYLEAF_SANITIZED
    // AddressSanitizer's shadow memory and quarantine make the figure meaningless.
    QVERIFY2(peak < 64 * 1024, qPrintable(QStringLiteral("peak %1 kB").arg(peak)));
#endif
    // Removed so the 256 MiB file does not stay in root for later cases.
    QFile::remove(big);
}

void tst_devhost::endless()
{
    // No length, so nothing but the body limit stops a client; the host
    // sends for as long as it reads.
    QVERIFY(host.addfault(QStringLiteral("update:/Data.db=endless")));
    QSignalSpy logged(&host, &devhost::logged);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, host.port(devhost::update));
    QVERIFY(socket.waitForConnected(3000));
    socket.write("GET /Data.db HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray received;
    const QDeadlineTimer deadline(15000);
    // Reads in 1 MiB pieces until 16 MiB have arrived, the host closes, or 15 s pass.
    while (received.size() < (16 << 20) && socket.state() == QAbstractSocket::ConnectedState
           && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(int(deadline.remainingTime())))
            received += socket.read(1 << 20);
    }
    // 16 << 20 is 16 MiB, far beyond the 5000-byte Data.db, so the body cannot simply be the file.
    QVERIFY2(received.size() >= (16 << 20), qPrintable(QString::number(received.size())));
    const QByteArray head = received.left(received.indexOf("\r\n\r\n")).toLower();
    QVERIFY(head.startsWith("http/1.1 200 "));
    // With no Content-Length and Connection: close, only the connection's close could end the
    // body.
    QVERIFY(!head.contains("content-length"));
    QVERIFY(head.contains("connection: close"));
    // Once the client drops the connection, the request's log line with the fault must appear.
    socket.abort();
    QTRY_VERIFY(std::any_of(logged.cbegin(), logged.cend(), [](const QList<QVariant> &args) {
        return args.first().toString().contains(QLatin1String(" fault=update:/Data.db=endless"));
    }));
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_devhost)
#include "tst_devhost.moc"
