#pragma once

#include "net/netpolicy.h"
#include "platform/userfile.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

// One request under the policy's limits. The body is kept in memory, or, after
// writeto(), written to a file as it arrives. finished() comes exactly once,
// after which the outcome and the status stay readable; a fetch whose request
// failed has removed its file.
class netfetch : public QObject
{
    Q_OBJECT

public:
    enum class outcome {
        running,
        done,        // the whole body arrived (any HTTP status; see status())
        neterror,    // the connection failed or was cut
        timedout,    // idle too long or past the deadline
        toolarge,    // the body is over the kind's limit
        writeerror,  // the file could not take the body
        aborted,     // abort() was called
    };

    // However fast a host sends, the network reads no further ahead of the
    // body's reader than this: without a bound Qt buffers whatever arrives.
    static constexpr qint64 readahead = 1 << 20;

    ~netfetch() override;

    netkind kind() const { return what; }
    outcome result() const { return state; }
    bool isfinished() const { return state != outcome::running; }
    // Done with a 2xx status.
    bool ok() const;
    // HTTP status, 0 before the headers or without any.
    int status() const { return httpstatus; }
    // Content-Length of the reply, -1 when none was given.
    qint64 declaredlength() const { return declared; }
    qint64 received() const { return got; }
    // The body so far (memory mode only).
    const QByteArray &body() const { return buffer; }
    // Why it failed, for the log and for messages.
    QString errortext() const { return why; }
    // What the file met when a write failed (writeerror).
    filefault writefault() const { return filefailure; }
    // Null once the reply is gone.
    QNetworkReply *reply() const;

    // Writes the body to `path` (created or truncated) instead of memory. Call
    // at once after the request started. False when the file cannot be made:
    // the request is then aborted and finished() follows.
    bool writeto(const QString &path);
    // Like writeto(), for a file that may hold the start of the body from an
    // earlier request: nothing is emptied before placeat() (or the first
    // byte, which places it at 0), and a request that fails or is dropped
    // leaves what was written, closed.
    bool continueinto(const QString &path);
    // Before any body: the body's first byte goes at `offset`, the file cut
    // there. False (and the fetch failed as writeerror) when the file would
    // not.
    bool placeat(qint64 offset);
    // The file written to, closed and complete once ok().
    QString filepath() const { return filename; }

    // Ends the request now; finished() follows at once.
    void abort();
    // Ends the request as timed out `ms` from now unless it is over by then,
    // in place of its kind's deadline (a short text need not have the half
    // hour a program may take). Call at once after the request started.
    void setdeadline(int ms);
    // Reads at most `bytes` ahead of the body's reader instead of readahead.
    // Whatever waits there when a connection breaks is lost with it, so a
    // body that continues later loses less with less. Call at once after
    // the request started.
    void setreadahead(qint64 bytes);
    // Lowers the kind's body limit for this request: a reply over `bytes`
    // ends as toolarge (a short text is not the megabytes a program may be).
    // Call at once after the request started.
    void setmaxbody(qint64 bytes);

signals:
    void headersarrived(int status);
    void progress(qint64 received, qint64 total);
    void finished();

private:
    friend class netpolicy;
    netfetch(netkind kind, QNetworkReply *reply, netpolicy *manager, QObject *parent);

    void metadata();
    void readable();
    void replyfinished();
    void fail(outcome why, const QString &text);
    void end();
    bool take(const QByteArray &chunk);
    bool openfile(const QString &path, bool keep);
    void letgooffile();

    netkind what;
    netlimits limits;
    QPointer<QNetworkReply> networkreply;
    QUrl address; // for the log, whatever became of the reply
    QPointer<netpolicy> manager;
    outcome state = outcome::running;
    int httpstatus = 0;
    // Headers of some status arrived (told to the reachability once).
    bool heard = false;
    qint64 declared = -1;
    qint64 got = 0;
    QByteArray buffer;
    QString why;
    userfile *file = nullptr;
    bool keeping = false;  // a failure leaves the file
    bool placed = false;   // the body's place in the file is set
    filefault filefailure = filefault::none;
    QString filename;
    QTimer idle;
    QTimer deadline;
};
