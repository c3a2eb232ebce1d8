/*
 * Drives one network reply under the limits of its kind, keeping the body in memory or writing it
 * to a userfile as it arrives. An idle timer restarts on every sign of activity, while a deadline
 * timer runs once for the whole request. Every ending goes through fail() or replyfinished(), and
 * both lead to end(), which stops the timers, lowers the manager's in-flight count and posts
 * finished(). The state field guards all of this: once it leaves running, every handler returns
 * early, so the request ends only once.
 */
#include "net/netfetch.h"

#include "net/reachability.h"
#include "platform/userfile.h"

#include <QLoggingCategory>
#include <QNetworkReply>

#include <algorithm>

// Messages below warning level are off by default. The other network files declare this same
// category and log to it.
Q_LOGGING_CATEGORY(netlog, "sunnyleaf.net", QtWarningMsg)

netfetch::netfetch(netkind kind, QNetworkReply *reply, netpolicy *owner, QObject *parent)
    : QObject(parent ? parent : owner)
    , what(kind)
    , limits(limitsof(kind))
    , networkreply(reply)
    , address(reply->url())
    , manager(owner)
{
    // This count is lowered once, either by end() or by the destructor when the fetch is dropped
    // while still running.
    ++owner->inflight;
    // The reply now dies with this fetch. The QPointer to it goes null if the reply is destroyed
    // first.
    reply->setParent(this);
    reply->setReadBufferSize(readahead);

    idle.setSingleShot(true);
    idle.setInterval(limits.idlems);
    connect(&idle, &QTimer::timeout, this, [this] {
        fail(outcome::timedout, QStringLiteral("nothing arrived for %1 ms").arg(limits.idlems));
    });
    deadline.setSingleShot(true);
    deadline.setInterval(limits.deadlinems);
    connect(&deadline, &QTimer::timeout, this, [this] {
        fail(outcome::timedout, QStringLiteral("not over after %1 ms").arg(limits.deadlinems));
    });
    // A limit of 0 leaves its timer off.
    if (limits.idlems > 0)
        idle.start();
    if (limits.deadlinems > 0)
        deadline.start();

    // Uploads and redirects count as activity. The check on state keeps the idle timer from
    // starting again after end() has stopped it.
    auto alive = [this] {
        if (limits.idlems > 0 && state == outcome::running)
            idle.start();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, &netfetch::metadata);
    connect(reply, &QNetworkReply::readyRead, this, &netfetch::readable);
    connect(reply, &QNetworkReply::uploadProgress, this, alive);
    connect(reply, &QNetworkReply::redirected, this, alive);
    connect(reply, &QNetworkReply::finished, this, &netfetch::replyfinished);
}

netfetch::~netfetch()
{
    if (state == outcome::running) {
        // Dropped while running: nothing half-written stays behind.
        state = outcome::aborted;
        if (networkreply)
            networkreply->abort();
        letgooffile();
        if (manager)
            --manager->inflight;
    }
    // letgooffile() has already closed or removed the file, so this only frees the object.
    delete file;
}

QNetworkReply *netfetch::reply() const
{
    return networkreply;
}

bool netfetch::ok() const
{
    // A whole 404 answer is done but not ok().
    return state == outcome::done && httpstatus >= 200 && httpstatus < 300;
}

bool netfetch::writeto(const QString &path)
{
    return openfile(path, false);
}

bool netfetch::continueinto(const QString &path)
{
    return openfile(path, true);
}

bool netfetch::placeat(qint64 offset)
{
    if (!file || state != outcome::running)
        return false;
    // This is set even when the cut fails, because the fetch has failed then anyway.
    placed = true;
    if (!file->cutat(offset)) {
        filefailure = file->fault();
        fail(outcome::writeerror, QStringLiteral("cannot write %1: %2").arg(filename, file->errortext()));
        return false;
    }
    return true;
}

void netfetch::letgooffile()
{
    if (!file)
        return;
    if (keeping)
        file->close();
    else
        file->remove();
}

bool netfetch::openfile(const QString &path, bool keep)
{
    // No body may have arrived before this call; otherwise bytes already buffered would never
    // reach the file.
    Q_ASSERT(!file && buffer.isEmpty());
    filename = path;
    keeping = keep;
    // Never through a link, nor into a pipe or a device.
    file = new userfile(path);
    if (!(keep ? file->openkeeping() : file->open(false))) {
        // The error text and fault are read before the userfile is deleted.
        const QString text = file->errortext();
        filefailure = file->fault();
        delete file;
        file = nullptr;
        fail(outcome::writeerror, QStringLiteral("cannot write %1: %2").arg(path, text));
        return false;
    }
    return true;
}

void netfetch::abort()
{
    if (state == outcome::running)
        fail(outcome::aborted, QStringLiteral("aborted"));
}

void netfetch::setdeadline(int ms)
{
    if (state != outcome::running)
        return;
    limits.deadlinems = ms;
    deadline.start(ms);
}

void netfetch::setreadahead(qint64 bytes)
{
    if (networkreply && bytes > 0)
        networkreply->setReadBufferSize(bytes);
}

void netfetch::setmaxbody(qint64 bytes)
{
    if (state != outcome::running)
        return;
    // The limit can only be lowered: with a kind limit of 64 KiB, setmaxbody(1 MiB) leaves it at
    // 64 KiB.
    limits.maxbody = std::min(limits.maxbody, bytes);
    // Bytes already announced or received are checked too, so a late call still takes effect.
    if (declared > limits.maxbody || got > limits.maxbody)
        fail(outcome::toolarge, QStringLiteral("more than %1 bytes").arg(limits.maxbody));
}

void netfetch::metadata()
{
    if (state != outcome::running)
        return;
    if (limits.idlems > 0)
        idle.start();
    const QVariant code = networkreply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    httpstatus = code.isValid() ? code.toInt() : 0;
    // Whatever the status, a host answered: the client is not offline.
    if (httpstatus > 0 && !heard) {
        heard = true;
        reachability::report(true);
    }
    const QVariant length = networkreply->header(QNetworkRequest::ContentLengthHeader);
    declared = length.isValid() ? length.toLongLong() : -1;
    // A missing length is -1, which never exceeds the limit.
    if (declared > limits.maxbody) {
        fail(outcome::toolarge, QStringLiteral("%1 bytes announced, %2 allowed")
                                    .arg(declared).arg(limits.maxbody));
        return;
    }
    emit headersarrived(httpstatus);
}

bool netfetch::take(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return true;
    // With a 4 MiB limit and 10 bytes of room left, a 20-byte chunk fails the fetch, and none of
    // that chunk is stored.
    if (got + chunk.size() > limits.maxbody) {
        fail(outcome::toolarge, QStringLiteral("more than %1 bytes").arg(limits.maxbody));
        return false;
    }
    if (file) {
        // For continueinto() without placeat(), the first chunk places the body at 0 and cuts the
        // file there.
        if (keeping && !placed && !placeat(0))
            return false;
        if (!file->write(chunk)) {
            filefailure = file->fault();
            fail(outcome::writeerror, QStringLiteral("cannot write %1: %2")
                                          .arg(filename, file->errortext()));
            return false;
        }
    } else {
        buffer.append(chunk);
    }
    // Bytes are counted only once they are stored.
    got += chunk.size();
    return true;
}

void netfetch::readable()
{
    if (state != outcome::running)
        return;
    if (limits.idlems > 0)
        idle.start();
    // Read in bounded pieces so a fast host never grows the reply's buffer.
    while (state == outcome::running && networkreply->bytesAvailable() > 0) {
        if (!take(networkreply->read(qMin<qint64>(networkreply->bytesAvailable(), 1 << 20))))
            return;
    }
    emit progress(got, declared);
}

void netfetch::replyfinished()
{
    if (state != outcome::running)
        return;
    // Whatever is still unread is taken before the reply is judged.
    readable();
    if (state != outcome::running)
        return;

    const QNetworkReply::NetworkError error = networkreply->error();
    // An HTTP error status still delivered a whole answer (its page is read
    // by some callers); only a failure below HTTP, or a body cut short, fails.
    const bool httplevel = httpstatus > 0
                           && ((error >= QNetworkReply::ContentAccessDenied
                                && error < QNetworkReply::ProtocolUnknownError)
                               || (error >= QNetworkReply::InternalServerError
                                   && error <= QNetworkReply::UnknownServerError));
    if (error != QNetworkReply::NoError && !httplevel) {
        fail(outcome::neterror, networkreply->errorString());
        return;
    }
    // With a Content-Length of 1000 and only 800 bytes received, the fetch fails as neterror.
    if (declared >= 0 && got < declared) {
        fail(outcome::neterror, QStringLiteral("%1 of %2 bytes arrived").arg(got).arg(declared));
        return;
    }
    if (file) {
        // An empty body still replaces what an earlier request left.
        if (keeping && !placed && !placeat(0))
            return;
        if (!file->close()) {
            filefailure = file->fault();
            fail(outcome::writeerror, QStringLiteral("cannot write %1: %2")
                                          .arg(filename, file->errortext()));
            return;
        }
    }
    state = outcome::done;
    end();
}

void netfetch::fail(outcome why, const QString &text)
{
    if (state != outcome::running)
        return;
    state = why;
    this->why = text;
    // No host answered at all: worth checking whether any can be reached.
    if (!heard && (why == outcome::neterror || why == outcome::timedout))
        reachability::report(false);
    qCWarning(netlog).noquote() << kindname(what) << address.toString() << text;
    if (networkreply) {
        // Disconnecting first keeps the aborted reply's own signals from reaching this fetch.
        networkreply->disconnect(this);
        networkreply->abort();
    }
    // The file is removed unless continueinto() asked for it to be kept.
    letgooffile();
    end();
}

void netfetch::end()
{
    idle.stop();
    deadline.stop();
    if (manager)
        --manager->inflight;
    // Always from the event loop, so a caller that has just started the
    // request has connected before the end arrives.
    QMetaObject::invokeMethod(this, [this] {
        emit finished();
        // Only a fetch owned by the manager deletes itself; a fetch given an owner is left to that
        // owner.
        if (parent() == manager.data())
            deleteLater();
    }, Qt::QueuedConnection);
}
