/*
 * Tests the network policy layer, meaning fetches, their limits and row URLs, against a loopback
 * QTcpServer whose answer each test scripts through serve(). The server gathers each connection's
 * bytes until the blank line that ends the headers, stores them in lastrequest, then hands the
 * socket to the current script. init saves the portal kind's limits, and cleanup restores them and
 * checks that no fetch is still running, so a test that changes limits or leaves a fetch open
 * cannot affect the next. Most fetches take the test object as parent, are awaited with finish()
 * and are deleted by hand. The cases cover body limits, idle and overall deadlines, truncated
 * bodies, output to a file, building and refusing row URLs, redirect confinement, non-HTTP
 * schemes, read buffer bounds and a reply deleted out from under its fetch.
 */
#include "net/netfetch.h"
#include "net/netpolicy.h"
#include "net/rowurl.h"
#include "tests/testmain.h"

#include <QFile>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

// The policy against a scripted HTTP peer on loopback: each test says what the
// peer answers, byte for byte and at what pace.
class tst_netpolicy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wholebody();
    void httperrorkeepsitspage();
    void oversize_data();
    void oversize();
    void slowhosts_data();
    void slowhosts();
    void cutshort();
    void filemode();
    void unwritablefile();
    void ownerlessendsitself();
    void rowurls_data();
    void rowurls();
    void redirects_data();
    void redirects();
    void onlyhttp();
    void readbuffer_data();
    void readbuffer();
    void replygone();

private:
    using script = std::function<void(QTcpSocket *)>;
    // The script stays in place for every later request until it is replaced, so one script
    // answers both the first request and the followed request in the redirect test.
    void serve(const script &answer) { next = answer; }
    QUrl url(const QString &path = QStringLiteral("/x")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }
    // Runs a fetch to its end.
    static void finish(netfetch *fetch)
    {
        // The spy exists before control returns to the event loop, so it still catches a finished
        // signal queued since get(); the count check catches a second emission delivered during
        // the wait.
        QSignalSpy over(fetch, &netfetch::finished);
        QVERIFY(over.wait(10000));
        QCOMPARE(over.count(), 1);
    }
    // A negative length leaves out Content-Length, so the body ends only when the peer closes. For
    // example, head(200, 5) gives a 200 status line, Content-Length: 5, Connection: close and the
    // blank line.
    static QByteArray head(int status, qint64 length)
    {
        QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
        if (length >= 0)
            text += "Content-Length: " + QByteArray::number(length) + "\r\n";
        return text + "Connection: close\r\n\r\n";
    }

    QTcpServer server;
    script next;
    // Headers of the most recent request, up to and including the blank line, kept so tests can
    // inspect what the client sent.
    QByteArray lastrequest;
    QTemporaryDir dir;
    // The portal kind's limits as they stood before the current test; tests derive their own
    // limits from it, and cleanup restores it.
    netlimits saved;
};

void tst_netpolicy::initTestCase()
{
    // Binds an ephemeral loopback port once for all tests; url() reads it back.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // Per-connection header buffer on the heap, freed together with the socket when the
            // peer disconnects.
            auto *request = new QByteArray;
            connect(socket, &QTcpSocket::disconnected, socket, [socket, request] {
                delete request;
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                // Once the headers are complete, further bytes such as a POST body are read and
                // dropped, so the script runs only once per connection.
                if (request->contains("\r\n\r\n"))
                    return socket->readAll(), void();
                request->append(socket->readAll());
                // Headers may arrive in several reads; the script waits until the terminating
                // blank line has been gathered.
                if (request->contains("\r\n\r\n")) {
                    lastrequest = *request;
                    next(socket);
                }
            });
        }
    });
}

void tst_netpolicy::init()
{
    saved = limitsof(netkind::portal);
    QVERIFY(dir.isValid());
}

void tst_netpolicy::cleanup()
{
    setlimits(netkind::portal, saved);
    // A fetch left running here would still be holding a connection or timers when the next test
    // starts.
    QCOMPARE(netpolicy::shared()->running(), 0);
}

void tst_netpolicy::wholebody()
{
    serve([](QTcpSocket *s) { s->write(head(200, 5) + "hello"); s->disconnectFromHost(); });
    netfetch *fetch = netpolicy::shared()->get(netkind::portal, url(), this);
    finish(fetch);
    QVERIFY(fetch->ok());
    QCOMPARE(fetch->body(), QByteArray("hello"));
    // The request must carry the policy's User-Agent header.
    QVERIFY(lastrequest.contains("\r\nUser-Agent: sunnyleaf/"));
    delete fetch;
}

void tst_netpolicy::httperrorkeepsitspage()
{
    serve([](QTcpSocket *s) { s->write(head(404, 9) + "404-error"); s->disconnectFromHost(); });
    netfetch *fetch = netpolicy::shared()->get(netkind::portal, url(), this);
    finish(fetch);
    // An HTTP error status still ends as done, with its page body kept, while ok() reports false.
    QCOMPARE(fetch->result(), netfetch::outcome::done);
    QCOMPARE(fetch->status(), 404);
    QVERIFY(!fetch->ok());
    QCOMPARE(fetch->body(), QByteArray("404-error"));
    delete fetch;
}

void tst_netpolicy::oversize_data()
{
    QTest::addColumn<bool>("announced");
    // The limit is the request's own, below its kind's.
    QTest::addColumn<bool>("ownlimit");
    // A host that claims 2 GB fails before any body; one that just keeps
    // sending fails at the limit, never holding more than it.
    QTest::newRow("Content-Length over the limit") << true << false;
    QTest::newRow("endless body without a length") << false << false;
    QTest::newRow("Content-Length over the request's own limit") << true << true;
    QTest::newRow("endless body over the request's own limit") << false << true;
}

void tst_netpolicy::oversize()
{
    QFETCH(bool, announced);
    QFETCH(bool, ownlimit);
    netlimits limits = saved;
    // 64 KiB is far below both the announced length and what the endless pump would send.
    limits.maxbody = 64 * 1024;
    netlimits kindlimits = limits;
    // With its own limit, the kind's limit is raised to 2^40 bytes, so only the 64 KiB set through
    // setmaxbody can stop the fetch.
    if (ownlimit)
        kindlimits.maxbody = 1ll << 40;
    setlimits(netkind::portal, kindlimits);
    serve([announced](QTcpSocket *s) {
        // The announced length, 2ll << 30, is 2 GiB, over either limit; -1 sends no length at all.
        s->write(head(200, announced ? 2ll << 30 : -1));
        // Keeps writing as long as the client reads.
        auto *pump = new QTimer(s);
        QObject::connect(pump, &QTimer::timeout, s, [s] {
            // Adds 32 KiB every millisecond while less than 256 KiB is waiting in the socket, so
            // the server only sends as fast as the client drains.
            if (s->bytesToWrite() < 256 * 1024)
                s->write(QByteArray(32 * 1024, 'z'));
        });
        pump->start(1);
    });
    netfetch *fetch = netpolicy::shared()->get(netkind::portal, url(), this);
    if (ownlimit)
        fetch->setmaxbody(limits.maxbody);
    const QString file = dir.filePath("big.tmp");
    QVERIFY(fetch->writeto(file));
    finish(fetch);
    QCOMPARE(fetch->result(), netfetch::outcome::toolarge);
    QVERIFY(fetch->received() <= limits.maxbody);
    if (announced)
        QCOMPARE(fetch->received(), 0);
    // A failed fetch must remove the partial file it was writing.
    QVERIFY(!QFile::exists(file));
    delete fetch;
}

void tst_netpolicy::slowhosts_data()
{
    QTest::addColumn<bool>("trickle");
    // A deadline of the request's own in place of its kind's (0: none).
    QTest::addColumn<int>("owndeadline");
    QTest::newRow("silent after the request") << false << 0;
    QTest::newRow("one byte at a time, never done") << true << 0;
    QTest::newRow("one byte at a time, past a deadline of its own") << true << 1000;
}

void tst_netpolicy::slowhosts()
{
    QFETCH(bool, trickle);
    QFETCH(int, owndeadline);
    netlimits limits = saved;
    // Idle limit of 300 ms: the silent row ends on this, while the trickle's byte every 20 ms
    // keeps resetting it.
    limits.idlems = 300;
    // A kind's deadline the wait below would not see the end of.
    limits.deadlinems = owndeadline > 0 ? 60000 : 1000;
    setlimits(netkind::portal, limits);
    serve([trickle](QTcpSocket *s) {
        // The silent script writes nothing and leaves the connection open.
        if (!trickle)
            return;
        // At one byte per 20 ms, the 1 MiB announced here would take about 21,000 s, so only a
        // deadline ends it.
        s->write(head(200, 1 << 20));
        auto *drip = new QTimer(s);
        QObject::connect(drip, &QTimer::timeout, s, [s] { s->write("x"); });
        drip->start(20);
    });
    netfetch *fetch = netpolicy::shared()->get(netkind::portal, url(), this);
    if (owndeadline > 0)
        fetch->setdeadline(owndeadline);
    const QString file = dir.filePath("slow.tmp");
    QVERIFY(fetch->writeto(file));
    finish(fetch);
    QCOMPARE(fetch->result(), netfetch::outcome::timedout);
    QVERIFY(!QFile::exists(file));
    delete fetch;
}

void tst_netpolicy::cutshort()
{
    // The headers promise 1000 bytes, but only 100 arrive before the close; that counts as a
    // network error, not a completed body.
    serve([](QTcpSocket *s) { s->write(head(200, 1000) + QByteArray(100, 'a')); s->disconnectFromHost(); });
    netfetch *fetch = netpolicy::shared()->get(netkind::portal, url(), this);
    const QString file = dir.filePath("short.tmp");
    QVERIFY(fetch->writeto(file));
    finish(fetch);
    QCOMPARE(fetch->result(), netfetch::outcome::neterror);
    QVERIFY(!QFile::exists(file));
    delete fetch;
}

void tst_netpolicy::filemode()
{
    // A 300 KiB body, large enough to arrive over several reads and so raise progress.
    const QByteArray body(300 * 1024, 'm');
    serve([body](QTcpSocket *s) { s->write(head(200, body.size()) + body); s->disconnectFromHost(); });
    netfetch *fetch = netpolicy::shared()->get(netkind::portal, url(), this);
    const QString path = dir.filePath("whole.tmp");
    QVERIFY(fetch->writeto(path));
    // Spies on progress after writeto() and before the event loop runs, so every emission is
    // counted.
    QSignalSpy moving(fetch, &netfetch::progress);
    finish(fetch);
    QVERIFY(fetch->ok());
    // In file mode the body goes only to disk; nothing is kept in memory.
    QVERIFY(fetch->body().isEmpty());
    QVERIFY(!moving.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), body);
    delete fetch;
}

void tst_netpolicy::unwritablefile()
{
    serve([](QTcpSocket *s) { s->write(head(200, 2) + "ok"); s->disconnectFromHost(); });
    netfetch *fetch = netpolicy::shared()->get(netkind::portal, url(), this);
    QSignalSpy over(fetch, &netfetch::finished);
    // writeto() reports false at once when the folder does not exist, yet the fetch still ends
    // through finished.
    QVERIFY(!fetch->writeto(dir.filePath("no/such/folder/x.tmp")));
    // The end still comes from the event loop, after the caller connected.
    QCOMPARE(over.count(), 0);
    QVERIFY(over.wait(5000));
    // The write failure is recorded as writeerror, not as a network error.
    QCOMPARE(fetch->result(), netfetch::outcome::writeerror);
    delete fetch;
}

void tst_netpolicy::ownerlessendsitself()
{
    serve([](QTcpSocket *s) { s->write(head(200, 2) + "ok"); s->disconnectFromHost(); });
    // Without a parent, the fetch deletes itself when done; the QPointer turns null at that
    // moment.
    QPointer<netfetch> fetch = netpolicy::shared()->get(netkind::portal, url());
    QCOMPARE(netpolicy::shared()->running(), 1);
    // QTRY_VERIFY keeps the event loop running while it polls, which lets the fetch finish and
    // delete itself.
    QTRY_VERIFY(fetch.isNull());
    QCOMPARE(netpolicy::shared()->running(), 0);
}

void tst_netpolicy::rowurls_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");  // empty: refused

    // The host is only text passed to rowurl(); nothing connects to this port.
    const QString host = QStringLiteral("http://127.0.0.1:47802");
    // What the demo catalogue holds.
    QTest::newRow("movie") << "/swf/3/12.swf" << "" << host + "/swf/3/12.swf";
    QTest::newRow("picture") << "/pic/3/12.png" << "" << host + "/pic/3/12.png";
    QTest::newRow("album with its query")
        << "/album/5/2.html?idlist='1,2,3'" << "" << host + "/album/5/2.html?idlist='1,2,3'";
    // The prefix sits between the host and the path exactly as given. With a trailing slash it
    // yields a double slash, which is not collapsed.
    QTest::newRow("track, no separator") << "/mp3/7.mp3" << "/mp3file" << host + "/mp3file/mp3/7.mp3";
    QTest::newRow("track, separator") << "/mp3/7.mp3" << "/mp3file/" << host + "/mp3file//mp3/7.mp3";
    // Other plain paths.
    QTest::newRow("query") << "/swf/a.swf?id=3&v=2" << "" << host + "/swf/a.swf?id=3&v=2";
    // Spaces and non-ASCII characters come out percent-encoded as UTF-8 in the fully encoded form.
    QTest::newRow("spaces and Chinese") << "/swf/儿歌 1.swf" << "" << host + "/swf/%E5%84%BF%E6%AD%8C%201.swf";
    QTest::newRow("escapes kept") << "/swf/a%20b.swf" << "" << host + "/swf/a%20b.swf";
    QTest::newRow("fragment never sent") << "/swf/a.swf#top" << "" << host + "/swf/a.swf";
    // A '..' that does not climb above the root is kept as written, not normalised away.
    QTest::newRow("'..' that stays inside") << "/swf/x/../a.swf" << "" << host + "/swf/x/../a.swf";
    QTest::newRow("scheme in the query is only text")
        << "/swf/a.swf?from=http://x" << "" << host + "/swf/a.swf?from=http://x";

    // Another host, port or scheme, or a file of this machine.
    for (const char *hostile : {"file:///etc/passwd", "file:/etc/passwd", "http://127.0.0.1:48020/x.swf",
                                "HTTPS://evil.example/x.swf", "javascript:alert(1)", "@127.0.0.1:48020/x.swf",
                                "/x@127.0.0.1:48020/y.swf", "//127.0.0.1:48020/x.swf", "//evil.example/x.swf",
                                "127.0.0.1:48020/x.swf", "evil.example/x.swf", "swf/relative.swf",
                                "\\\\evil\\x.swf", "/swf\\..\\..\\x.swf", "/swf/a%5c..%5c..%5cx.swf",
                                "/swf/%40evil/x.swf"})
        QTest::newRow(hostile) << QString::fromUtf8(hostile) << "" << "";
    // Out of the root, plainly or escaped.
    for (const char *climbing : {"/../etc/passwd", "/swf/../../etc/passwd", "/swf/./../..", "/..",
                                 "/swf/%2e%2e/%2E%2E/etc/passwd", "/swf/%2e%2e%2f%2e%2e%2fetc/passwd",
                                 "/swf/.%2e/.%2e/x"})
        QTest::newRow(climbing) << QString::fromUtf8(climbing) << "" << "";
    // Control characters, raw or escaped; nothing at all; far too much.
    QTest::newRow("line feed") << "/swf/a.swf\nX: y" << "" << "";
    QTest::newRow("carriage return and line feed") << "/swf/a\r\nHost: evil" << "" << "";
    QTest::newRow("escaped line break") << "/swf/a.swf%0d%0aX:%20y" << "" << "";
    QTest::newRow("escaped zero byte") << "/swf/a%00.swf" << "" << "";
    QTest::newRow("tab") << "/swf/a\t.swf" << "" << "";
    QTest::newRow("delete") << "/swf/a\x7f.swf" << "" << "";
    QTest::newRow("C1 control") << QStringLiteral("/swf/a\u0085.swf") << "" << "";
    QTest::newRow("escaped control in the query") << "/swf/a.swf?x=%0a" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("64 KiB") << "/" + QString(64 * 1024, u'a') << "" << "";
    // A slash plus maxrowpath characters is one character over the bound.
    QTest::newRow("just over the bound") << "/" + QString(maxrowpath, u'a') << "" << "";
}

void tst_netpolicy::rowurls()
{
    QFETCH(QString, path);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);

    // why starts non-empty, so the check below proves that rowurl() clears it on success and fills
    // it on refusal.
    QString why = QStringLiteral("stale");
    const QUrl url = rowurl(QStringLiteral("http://127.0.0.1:47802"), path, prefix, &why);
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    QCOMPARE(why.isEmpty(), !expected.isEmpty());
    // rowpathrefusal() must refuse exactly the paths that rowurl() refuses.
    QCOMPARE(rowpathrefusal(path).isEmpty(), !expected.isEmpty());
    if (!expected.isEmpty()) {
        // The joined address stays on the host, and parses back to itself.
        QCOMPARE(url.scheme(), QStringLiteral("http"));
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url.port(), 47802);
        // Re-parsing the fully encoded text must give an equal QUrl, so nothing is reinterpreted
        // on the way to the wire.
        QCOMPARE(QUrl(url.toString(QUrl::FullyEncoded)), url);
    }
    // Only http and https hosts take a row at all.
    QVERIFY(rowurl(QStringLiteral("file:///srv"), u"/swf/a.swf").isEmpty());
    QVERIFY(rowurl(QString(), u"/swf/a.swf").isEmpty());
}

void tst_netpolicy::redirects_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("followed");
    // %1 the peer's port, %2 another listening port.
    QTest::newRow("same place, relative") << "/moved" << true;
    QTest::newRow("same place, absolute") << "http://127.0.0.1:%1/moved" << true;
    QTest::newRow("another port") << "http://127.0.0.1:%2/moved" << false;
    QTest::newRow("another host") << "http://localhost:%1/moved" << false;
    QTest::newRow("another scheme") << "https://127.0.0.1:%1/moved" << false;
    QTest::newRow("a file of this machine") << "file:///etc/passwd" << false;
}

void tst_netpolicy::redirects()
{
    QFETCH(QString, location);
    QFETCH(bool, followed);

    // A second listener stands for any target the redirect may not reach.
    QTcpServer elsewhere;
    QVERIFY(elsewhere.listen(QHostAddress::LocalHost));
    int strays = 0;
    // Any connection to the second listener is counted and closed; a redirect followed there would
    // leave strays above zero.
    connect(&elsewhere, &QTcpServer::newConnection, this, [&] {
        ++strays;
        delete elsewhere.nextPendingConnection();
    });
    const QByteArray target = QString(location)
                                  .replace(QStringLiteral("%1"), QString::number(server.serverPort()))
                                  .replace(QStringLiteral("%2"), QString::number(elsewhere.serverPort()))
                                  .toUtf8();

    // Every kind that follows redirects at all.
    for (const netkind kind : {netkind::movie, netkind::portal, netkind::update, netkind::download}) {
        int requests = 0;
        // The first request in each kind's loop gets the 302; a followed redirect produces a
        // second request, which gets the 200.
        serve([&](QTcpSocket *s) {
            if (++requests == 1)
                s->write("HTTP/1.1 302 Found\r\nLocation: " + target
                         + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            else
                s->write(head(200, 5) + "moved");
            s->disconnectFromHost();
        });
        netfetch *fetch = netpolicy::shared()->get(kind, url(QStringLiteral("/start")), this);
        finish(fetch);
        QVERIFY2(fetch->ok() == followed, kindname(kind));
        QCOMPARE(fetch->body(), followed ? QByteArray("moved") : QByteArray());
        // A refused redirect must not even reach the peer a second time.
        QCOMPARE(requests, followed ? 2 : 1);
        delete fetch;
    }
    QCOMPARE(strays, 0);
}

void tst_netpolicy::onlyhttp()
{
    // However a request comes, the manager reads no file and no resource.
    QTemporaryFile local;
    QVERIFY(local.open());
    local.write("secret");
    local.close();
    // A local file, a compiled-in resource and a data URL, each holding readable content.
    for (const QUrl &address : {QUrl::fromLocalFile(local.fileName()), QUrl(QStringLiteral("qrc:/qtwebchannel/qwebchannel.js")),
                                QUrl(QStringLiteral("data:text/plain,secret"))}) {
        netfetch *fetch = netpolicy::shared()->get(netkind::portal, address, this);
        finish(fetch);
        QCOMPARE(fetch->result(), netfetch::outcome::neterror);
        QVERIFY(fetch->body().isEmpty());
        delete fetch;
        // Also asks the shared policy directly in its QNetworkAccessManager role, so even a plain
        // get() that bypasses netfetch reads nothing.
        QNetworkAccessManager *manager = netpolicy::shared();
        QNetworkReply *plain = manager->get(QNetworkRequest(address));
        QSignalSpy over(plain, &QNetworkReply::finished);
        QVERIFY(over.wait(5000));
        QVERIFY(plain->error() != QNetworkReply::NoError);
        QVERIFY(plain->readAll().isEmpty());
        delete plain;
    }
}

void tst_netpolicy::readbuffer_data()
{
    QTest::addColumn<int>("kind");
    // One row per kind, from 0 up to netkindcount.
    for (int kind = 0; kind < netkindcount; ++kind)
        QTest::newRow(kindname(netkind(kind))) << kind;
}

void tst_netpolicy::readbuffer()
{
    // Without a bound the network thread buffers whatever a fast host sends
    // while the reader is busy: hundreds of megabytes before the body limit.
    QFETCH(int, kind);
    serve([](QTcpSocket *s) { s->write(head(200, 2) + "ok"); s->disconnectFromHost(); });
    // A separate policy instance, so the bound is checked on one that is not shared, and for
    // post() as well as get().
    netpolicy own;
    const QList<netfetch *> fetches{netpolicy::shared()->get(netkind(kind), url(), this),
                                    own.get(netkind(kind), netpolicy::request(netkind(kind), url()), this),
                                    own.post(netkind(kind), netpolicy::request(netkind(kind), url()), "body", this)};
    // Deletes all three fetches even when a QCOMPARE returns early.
    const auto drop = qScopeGuard([&fetches] { qDeleteAll(fetches); });
    QVERIFY(netfetch::readahead > 0);
    for (netfetch *fetch : fetches) {
        QVERIFY(fetch->reply());
        // Each reply's read buffer must be capped at readahead.
        QCOMPARE(fetch->reply()->readBufferSize(), netfetch::readahead);
    }
}

void tst_netpolicy::replygone()
{
    // Whatever drops the reply, the fetch still ends through its own timers.
    netlimits limits = saved;
    // An idle limit of 200 ms, so the fetch ends quickly once it loses its reply.
    limits.idlems = 200;
    setlimits(netkind::portal, limits);
    // The peer reads the request and never answers, so only a timer can end the fetch.
    serve([](QTcpSocket *) {});
    netfetch *fetch = netpolicy::shared()->get(netkind::portal, url(), this);
    // Deleting the reply directly must leave reply() null rather than pointing at freed memory.
    delete fetch->reply();
    QVERIFY(!fetch->reply());
    finish(fetch);
    // Without a reply, the idle timer still ends the fetch as timedout.
    QCOMPARE(fetch->result(), netfetch::outcome::timedout);
    delete fetch;
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_netpolicy)
#include "tst_netpolicy.moc"
