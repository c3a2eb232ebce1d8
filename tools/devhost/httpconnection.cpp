/*
 * Serves one client socket as a small HTTP/1.1 server with keep-alive and pipelining. Incoming
 * bytes gather in inbuf, and processbuffer() steps through the head and body states, with
 * parsehead() filling method, target, headers and contentlength. dispatch() normalises the path,
 * routes control and statistics requests and consults the fault list. Files go out through
 * servefile(), which writes the head with sendhead() and lets pump() feed the body as the socket
 * drains. finish() logs the exchange, clears the per-request fields and either closes or waits for
 * the next head; the state field keeps each slot from acting after closing or during a delay.
 */
#include "httpconnection.h"

#include "hostworker.h"
#include "requestpath.h"
#include "statsrecorder.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTcpSocket>

#include <limits>

#include <sys/socket.h>

namespace {

// maxhead bounds the request head and maxbody the declared Content-Length; onreadyread drops a
// connection whose buffer exceeds both together.
constexpr qsizetype maxhead = 64 * 1024;
constexpr qint64 maxbody = 1024 * 1024;
// Size of each file read or run of zeros written by pump().
constexpr qint64 chunksize = 64 * 1024;
// Read more of a file only when less than this waits in the socket: memory
// stays flat however big the file and however slow the reader.
constexpr qint64 highwater = 256 * 1024;
// A connection with no traffic for this long is dropped: an idle keep-alive
// or a half-sent request soon, a reader that stopped taking the body (a
// paused player) only after a good while.
constexpr int idletimeoutms = 30 * 1000;
// touch() picks this one while a body is being sent or the connection is closing.
constexpr int stalltimeoutms = 300 * 1000;

QByteArray reason(int code)
{
    switch (code) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 410: return "Gone";
    case 413: return "Content Too Large";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Unlisted codes get a phrase by class, e.g. 418 gives 'Error' and 299 gives 'OK'.
    default: return code < 400 ? "OK" : "Error";
    }
}

} // namespace

httpconnection::httpconnection(QTcpSocket *s, const hostcontext *h, hostworker *w)
    : QObject(w), socket(s), host(h), worker(w)
{
    // The socket becomes a child of this connection, which is itself a child of the worker.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &httpconnection::onreadyread);
    connect(socket, &QTcpSocket::bytesWritten, this, &httpconnection::onbyteswritten);
    connect(socket, &QTcpSocket::disconnected, this, &httpconnection::ondisconnected);
    idle.setSingleShot(true);
    connect(&idle, &QTimer::timeout, this, &httpconnection::onidle);
    dripping.setSingleShot(true);
    // Each drip tick counts as traffic and sends the next byte only while still sending.
    connect(&dripping, &QTimer::timeout, this, [this] {
        touch();
        if (now == state::sending)
            pump();
    });
    touch();
    // Bytes that arrived before readyRead was connected raise no signal, so they are read on the
    // next event-loop round.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &httpconnection::onreadyread);
}

void httpconnection::onreadyread()
{
    if (now == state::closing)
        return;
    inbuf.append(socket->readAll());
    // Bytes that arrive during a delay leave the idle timer stopped, so a delayed answer is not
    // dropped as idle.
    if (now != state::delaying)
        touch();
    // Pipelined requests count toward this limit too, so many queued requests also count as a
    // flood.
    if (inbuf.size() > maxhead + maxbody) {
        abandon(QStringLiteral("request flood"));
        return;
    }
    processbuffer();
}

void httpconnection::onbyteswritten()
{
    // Writes during a delay, such as a 100 Continue, also leave the idle timer off.
    if (now == state::delaying)
        return;
    touch();
    if (now == state::sending)
        pump();
}

void httpconnection::ondisconnected()
{
    // Only an exchange cut off mid-answer is logged; a quiet keep-alive closing is not.
    if (now == state::sending || now == state::delaying)
        writelog(status ? QString::number(status) : QStringLiteral("-"), QStringLiteral("aborted-by-client"));
    now = state::closing;
    idle.stop();
    dripping.stop();
    file.close();
    deleteLater();
}

void httpconnection::touch()
{
    // A slow reader of a body gets five minutes between writes, while a wait for a head or body
    // gets 30 seconds.
    idle.start(now == state::sending || now == state::closing ? stalltimeoutms : idletimeoutms);
}

void httpconnection::onidle()
{
    abandon(QStringLiteral("idle-timeout"));
}

void httpconnection::processbuffer()
{
    if (now == state::head) {
        // Blank lines between pipelined requests are skipped before the head's end is looked for.
        while (inbuf.startsWith("\r\n"))
            inbuf.remove(0, 2);
        const qsizetype end = inbuf.indexOf("\r\n\r\n");
        // A head ending past maxhead counts as not found; once more than maxhead bytes are
        // buffered without an acceptable end, the client gets 431 and the connection closes.
        if (end < 0 || end > maxhead) {
            if (inbuf.size() > maxhead) {
                keepalive = false;
                answerstatus(431);
            }
            return;
        }
        const QByteArray head = inbuf.left(end);
        inbuf.remove(0, end + 4);
        // parsehead() has already answered on failure, and because it cleared keepalive first,
        // that answer closes the connection.
        if (!parsehead(head))
            return;
        now = state::body;
        // 100 Continue is sent only if the client asked for it and the body is not already
        // buffered.
        if (contentlength > inbuf.size()
            && headers.value("expect").toLower() == "100-continue")
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    if (now == state::body) {
        // contentlength stays 0 when no Content-Length came, so a request without a body
        // dispatches at once.
        if (inbuf.size() < contentlength)
            return;
        body = inbuf.left(contentlength);
        inbuf.remove(0, contentlength);
        dispatch();
    }
}

bool httpconnection::parsehead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    // Splitting on single spaces means a doubled space or a missing part gives a size other than 3
    // or an empty field, and a 400.
    const QList<QByteArray> request = lines.first().trimmed().split(' ');
    // Cleared before any check so that every early error answer closes the connection.
    keepalive = false;
    if (request.size() != 3 || request[0].isEmpty() || request[1].isEmpty()
        || !request[2].startsWith("HTTP/1.")) {
        answerstatus(400);
        return false;
    }
    method = request[0];
    target = request[1];
    http10 = request[2] == "HTTP/1.0";

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        // Folded lines beginning with a space or tab, and lines with no name before ':', are
        // rejected rather than joined.
        if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t')) {
            answerstatus(400);
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated headers are joined with ', ', so two Range lines become one comma-separated
        // value.
        headers[name] = headers.contains(name) ? headers[name] + ", " + value : value;
    }

    if (headers.contains("transfer-encoding")
        && headers.value("transfer-encoding").toLower() != "identity") {
        answerstatus(501);
        return false;
    }
    if (headers.contains("content-length")) {
        bool ok = false;
        contentlength = headers.value("content-length").toLongLong(&ok);
        if (!ok || contentlength < 0) {
            answerstatus(400);
            return false;
        }
        if (contentlength > maxbody) {
            answerstatus(413);
            return false;
        }
    }

    const QByteArray connection = headers.value("connection").toLower();
    // HTTP/1.0 closes unless keep-alive is asked for; HTTP/1.1 stays open unless close is asked
    // for.
    keepalive = http10 ? connection.contains("keep-alive") : !connection.contains("close");
    return true;
}

void httpconnection::dispatch()
{
    // Any status other than 200 from normalise() is sent back unchanged.
    const requestpath::normalised n = requestpath::normalise(target);
    if (n.status != 200) {
        answerstatus(n.status);
        return;
    }
    segments = n.segments;
    const QString path = n.path();
    // The control paths are never faulted, so a test can always clear its faults.
    if (segments.value(0) == QLatin1String("__devhost")) {
        control(path);
        return;
    }

    QStringList spellings{ path };
    // On the resource host '/mp3file/a.mp3' also gets the spelling '/a.mp3', so a rule on either
    // matches, and segments now lead to the file without the alias.
    if (host->mp3alias && segments.value(0) == QLatin1String("mp3file")) {
        segments.removeFirst();
        spellings.append(QLatin1Char('/') + segments.join(QLatin1Char('/')));
    }

    // The matched rule is kept for the whole request; servefile, sendhead and pump read it to
    // shape the answer, and finish() clears it.
    fault = worker->faults()->match(host->name, spellings);
    if (fault) {
        switch (fault->what) {
        case faultrule::kind::status:
            answerstatus(fault->value);
            return;
        case faultrule::kind::reset:
            reset();
            return;
        case faultrule::kind::redirect:
            answerstatus(fault->value, {}, { { "Location", fault->location.toUtf8() } });
            return;
        case faultrule::kind::delay:
            now = state::delaying;
            idle.stop();
            // The answer comes after value ms with the idle timer off; answer() returns early if
            // the client left meanwhile.
            QTimer::singleShot(fault->value, this, &httpconnection::answer);
            return;
        case faultrule::kind::truncate:
        case faultrule::kind::drip:
        case faultrule::kind::huge:
        case faultrule::kind::endless:
        case faultrule::kind::noranges:
        case faultrule::kind::changed:
        case faultrule::kind::shortened:
            // These kinds change how the answer is sent, so the request goes on to answer() with
            // fault still set.
            break;
        }
    }
    answer();
}

void httpconnection::answer()
{
    if (now == state::closing)
        return;
    touch();
    // HEAD shares the GET path; sendhead still announces the length, and no body is written.
    if (method == "GET" || method == "HEAD")
        servefile();
    else if (method == "POST")
        post();
    else
        answerstatus(405, {}, { { "Allow", "GET, HEAD, POST" } });
}

void httpconnection::control(const QString &path)
{
    if (method != "POST") {
        answerstatus(405, {}, { { "Allow", "POST" } });
        return;
    }
    if (path == QLatin1String("/__devhost/fault")) {
        QString error;
        const std::optional<faultrule> rule = faultrule::parse(QString::fromUtf8(body), &error);
        if (!rule) {
            answerstatus(400, error.toUtf8() + '\n');
            return;
        }
        worker->faults()->add(*rule);
        note = QStringLiteral("added=") + rule->text;
        answerstatus(200, "ok");
    } else if (path == QLatin1String("/__devhost/clear")) {
        worker->faults()->clear();
        answerstatus(200, "ok");
    } else {
        answerstatus(404);
    }
}

void httpconnection::post()
{
    // POSTs are taken only on the stats host at /apptj/app_action.php; anything else is 404.
    if (!host->stats || segments != QStringList{ QStringLiteral("apptj"), QStringLiteral("app_action.php") }) {
        answerstatus(404);
        return;
    }
    // A verdict from the recorder is appended to this request's log line through note.
    const QString verdict = worker->stats()->record(body);
    worker->recorded(body);
    if (!verdict.isEmpty())
        note = QStringLiteral("report=") + verdict;
    answerstatus(200, "ok");
}

void httpconnection::servefile()
{
    const requestpath::resolved r = requestpath::resolve(host->root, segments);
    if (r.status != 200) {
        answerstatus(r.status);
        return;
    }
    file.setFileName(r.file);
    // A path that resolves to a file that cannot be opened is answered 403.
    if (!file.open(QIODevice::ReadOnly)) {
        answerstatus(403);
        return;
    }
    const qint64 size = file.size();
    const bool noranges = fault && fault->what == faultrule::kind::noranges;
    QList<header> extra{ { "Content-Type", requestpath::contenttype(r.file) } };
    if (!noranges)
        extra.append(header{ "Accept-Ranges", "bytes" });
    // Validators from the file's size and time, as a plain static host makes
    // them; "changed" gives others, as if the file had been replaced since.
    QDateTime modified = QFileInfo(r.file).lastModified().toUTC();
    // The ETag is the size and modification time in hex; a 4096-byte file, for example, starts it
    // with '1000-'.
    QByteArray etag = '"' + QByteArray::number(size, 16) + '-'
        + QByteArray::number(modified.toMSecsSinceEpoch(), 16) + '"';
    if (fault && fault->what == faultrule::kind::changed) {
        modified = modified.addSecs(3600);
        // Inserting before the closing quote keeps the tag quoted, and the added hour makes
        // Last-Modified differ as well.
        etag.insert(etag.size() - 1, "-changed");
    }
    const QByteArray lastmodified =
        QLocale::c().toString(modified, u"ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1();
    extra.append(header{ "ETag", etag });
    extra.append(header{ "Last-Modified", lastmodified });
    // If-Range: the range only while the client's copy is of this file.
    bool rangeapplies = headers.contains("range") && !noranges;
    if (rangeapplies && headers.contains("if-range")) {
        const QByteArray given = headers.value("if-range");
        // A quoted If-Range is compared with the ETag, anything else with the Last-Modified text,
        // byte for byte; a mismatch serves the whole file with 200.
        rangeapplies = given.startsWith('"') ? given == etag : given == lastmodified;
    }
    int code = 200;
    qint64 first = 0;
    qint64 length = size;
    if (rangeapplies) {
        const requestpath::byterange range = requestpath::parserange(headers.value("range"), size);
        if (range.what == requestpath::byterange::unsatisfiable) {
            file.close();
            answerstatus(416, {}, { { "Content-Range", "bytes */" + QByteArray::number(size) } });
            return;
        }
        if (range.what == requestpath::byterange::partial) {
            code = 206;
            first = range.first;
            // With first 100 and last 199 on a 1000-byte file, length is 100 and Content-Range
            // reads 'bytes 100-199/1000'.
            length = range.last - range.first + 1;
            extra.append(header{ "Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                                + QByteArray::number(range.last) + '/'
                                                + QByteArray::number(size) });
        }
    }

    if (fault && fault->what == faultrule::kind::shortened && length > 0) {
        // A consistent head for a body that stops early: the client sees the
        // whole of what was promised, and only the file's size tells.
        const qint64 cut = fault->value < 0 ? length / 2 : qMin<qint64>(fault->value, length - 1);
        length -= cut;
        // A 206 head is rewritten to end where the shortened body ends, keeping the whole size
        // after the slash.
        if (code == 206) {
            extra.removeIf([](const header &h) { return h.name == "Content-Range"; });
            extra.append(header{ "Content-Range", "bytes " + QByteArray::number(first) + '-'
                                                + QByteArray::number(first + length - 1) + '/'
                                                + QByteArray::number(size) });
        }
    }
    if (fault && fault->what == faultrule::kind::huge) {
        code = 200;
        // 2 << 30 is 2 GiB; zeros makes pump() write zero bytes instead of reading the file.
        length = qint64(2) << 30;
        zeros = true;
    }
    if (fault && fault->what == faultrule::kind::endless) {
        // No length: the body ends only when the connection does.
        code = 200;
        // -1 makes sendhead omit Content-Length and close afterwards; below it becomes the largest
        // qint64 so pump() never runs out.
        length = -1;
        zeros = true;
    }
    sendhead(code, extra, length);
    // An empty body, a truncate limit of 0 or a failed seek ends the answer right after the head.
    if (method == "HEAD" || length == 0 || limit == 0 || !file.seek(first)) {
        file.close();
        finish();
        return;
    }
    if (length < 0)
        length = std::numeric_limits<qint64>::max();
    // A truncate limit caps what pump() sends below the promised length, and since sendhead
    // cleared keepalive, finish() then closes.
    remaining = limit >= 0 ? qMin(limit, length) : length;
    now = state::sending;
    pump();
}

void httpconnection::answerstatus(int code, const QByteArray &content, QList<header> extra)
{
    // A non-200 code with no content gets a one-line body such as '404 Not Found'; a 200 with no
    // content sends an empty body.
    const QByteArray text = content.isEmpty() && code != 200
        ? QByteArray::number(code) + ' ' + reason(code) + '\n'
        : content;
    extra.prepend({ "Content-Type", "text/plain; charset=utf-8" });
    sendhead(code, extra, text.size());
    if (method != "HEAD") {
        // truncate applies here as well, sending only the first limit bytes of the text.
        const QByteArray out = limit >= 0 ? text.left(limit) : text;
        socket->write(out);
        sent += out.size();
    }
    finish();
}

void httpconnection::sendhead(int code, const QList<header> &extra, qint64 length)
{
    status = code;
    if (fault && fault->what == faultrule::kind::truncate) {
        // The header still promises the whole body; the connection then closes early.
        limit = fault->value < 0 ? length / 2 : qMin<qint64>(fault->value, length);
        keepalive = false;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(code) + ' ' + reason(code) + "\r\n";
    out += "Date: "
        + QLocale::c().toString(QDateTime::currentDateTimeUtc(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1()
        + "\r\n";
    out += "Server: devhost\r\n";
    out += "Cache-Control: no-cache\r\n";
    for (const header &h : extra)
        out += h.name + ": " + h.value + "\r\n";
    if (length >= 0)
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    else
        keepalive = false;
    out += keepalive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    socket->write(out);
}

void httpconnection::pump()
{
    if (fault && fault->what == faultrule::kind::drip && remaining > 0) {
        // A pending drip tick will call pump() again, so calls from bytesWritten do nothing until
        // then.
        if (dripping.isActive())
            return;
        const QByteArray one = file.read(1);
        if (one.isEmpty()) {
            abandon(QStringLiteral("read-error"));
            return;
        }
        socket->write(one);
        --remaining;
        ++sent;
        // After the last byte the loop below sees remaining 0 and finishes.
        if (remaining > 0) {
            dripping.start(fault->value);
            return;
        }
    }
    // Writing pauses once highwater bytes are queued, and the next bytesWritten resumes the loop.
    while (remaining > 0 && socket->bytesToWrite() < highwater) {
        const QByteArray chunk = zeros ? QByteArray(qMin(chunksize, remaining), '\0')
                                       : file.read(qMin(chunksize, remaining));
        // An empty read before remaining reaches zero means the file ended early or failed, and
        // the connection is dropped.
        if (chunk.isEmpty()) {
            abandon(QStringLiteral("read-error"));
            return;
        }
        socket->write(chunk);
        remaining -= chunk.size();
        sent += chunk.size();
    }
    if (remaining == 0) {
        file.close();
        finish();
    }
}

void httpconnection::finish()
{
    // Logged before the fields it reads are cleared.
    writelog(QString::number(status));
    method.clear();
    target.clear();
    headers.clear();
    contentlength = 0;
    body.clear();
    segments.clear();
    fault.reset();
    zeros = false;
    dripping.stop();
    status = 0;
    limit = -1;
    sent = 0;
    remaining = 0;
    note.clear();
    // Closing waits for queued bytes to be sent, and the closing state makes touch() use the stall
    // timeout meanwhile.
    if (!keepalive) {
        now = state::closing;
        socket->disconnectFromHost();
        return;
    }
    now = state::head;
    touch();
    // A pipelined request may already be waiting.
    if (!inbuf.isEmpty())
        QTimer::singleShot(0, this, &httpconnection::processbuffer);
}

void httpconnection::reset()
{
    // Logged with '-' because no status line is ever sent.
    writelog(QStringLiteral("-"));
    now = state::closing;
    idle.stop();
    // Linger on with a zero timeout: closing sends a TCP reset, not a FIN.
    const qintptr fd = socket->socketDescriptor();
    // A socket with no descriptor skips the linger setting and is simply aborted.
    if (fd >= 0) {
        const linger hard{ 1, 0 };
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    socket->abort();
    deleteLater();
}

void httpconnection::abandon(const QString &why)
{
    // Only an answer cut off mid-body is logged; dropping an idle or half-read request leaves no
    // line.
    if (now == state::sending)
        writelog(QString::number(status), why);
    now = state::closing;
    idle.stop();
    file.close();
    socket->abort();
    deleteLater();
}

void httpconnection::writelog(const QString &statustext, const QString &extranote)
{
    // The line holds time, host, method, target, status and bytes sent, then the fault rule, the
    // note and the extra note when present, with '-' for a missing method or target.
    QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)
        + QLatin1Char(' ') + host->name
        + QLatin1Char(' ') + (method.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(method))
        + QLatin1Char(' ') + (target.isEmpty() ? QStringLiteral("-") : QString::fromUtf8(target))
        + QLatin1Char(' ') + statustext
        + QLatin1Char(' ') + QString::number(sent);
    if (fault)
        line += QStringLiteral(" fault=") + fault->text;
    if (!note.isEmpty())
        line += QLatin1Char(' ') + note;
    if (!extranote.isEmpty())
        line += QLatin1Char(' ') + extranote;
    worker->log(line);
}
