#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class netfetch;
class netpolicy;

namespace offthread {
class job;
}

// What a host said of a file: enough to ask for the rest of it later, and to
// know when it is whole.
struct filefacts
{
    qint64 total = -1;   // the whole file's length, -1 when not said
    QByteArray etag;     // a strong ETag, or empty
    QByteArray modified; // Last-Modified as sent, or empty
    // What If-Range names: the ETag, else the date; empty when neither.
    QByteArray validator() const { return etag.isEmpty() ? modified : etag; }
    // A part of this file can be continued: its length and a validator are
    // known.
    bool resumable() const { return total >= 0 && !validator().isEmpty(); }
};

// The network and file side of one download, run off the GUI thread in an
// event loop of its own, so that neither the network nor a slow disk ever
// holds up the window. It fetches `url` under the download policy into
// `path` as the body arrives. An answer other than 200 or the 206 asked for
// is not the file: its body is not fetched.
//
// A file begun earlier continues: with `have` bytes in `path` and the facts
// the host gave then, the request asks for the rest with Range and If-Range.
// A 206 that continues exactly there is appended; a 200 (a host without
// ranges, or a file changed since) replaces the part from its first byte.
// Whatever was written stays in `path` when the transfer fails.
class downloadtransfer : public QObject
{
    Q_OBJECT

public:
    // How a transfer ended. `ok`: the whole file is in `path`, closed, as
    // long as announced. `cause`: a downloadcause, what the end comes to;
    // `why` the words for the log. `restart`: the host's answer does not
    // continue the part (a range it would not give, another file): the part
    // is worth nothing and the next try starts from zero.
    struct end
    {
        bool ok = false;
        int status = 0;
        int cause = 0;
        QString why;
        bool restart = false;
        filefacts facts;
        qint64 fetched = 0; // body bytes of this request
    };
    // Called on the transfer's thread.
    struct reports
    {
        // The file's answer came (200 or 206): what it says of the file.
        std::function<void(int status, const filefacts &facts)> headers;
        // At most ten times a second, and once more at the end; counted over
        // the whole file, the part before this request included.
        std::function<void(qint64 received, qint64 total)> progress;
    };

    // One whole transfer on the calling thread, in an event loop of its own:
    // returns once it ends, whole, failed, refused, or stopped through `job`.
    static end run(const QUrl &url, const QString &path, qint64 have, const filefacts &known, offthread::job &job,
                   const reports &to);

    downloadtransfer(const QUrl &url, const QString &path, qint64 have, const filefacts &known);
    ~downloadtransfer() override;

    void begin();
    void abort();

signals:
    void headers(int status, const filefacts &facts);
    void progress(qint64 received, qint64 total);
    void ended(const downloadtransfer::end &end);

private:
    void answered(int status);
    void finished();

    QUrl url;
    QString path;
    qint64 have = 0;
    filefacts known;
    bool askedrange = false;
    // Where this request's body starts in the file, and what it says.
    qint64 base = 0;
    filefacts facts;
    bool restart = false;
    bool accepted = false; // the answer is the file, placed
    netpolicy *manager = nullptr;
    QPointer<netfetch> fetch;
    QElapsedTimer sincereport;
    bool stopped = false;
};

// "bytes 100-199/1000" as first, last and total; false when it is not that
// (a total of "*" included).
bool parsecontentrange(const QByteArray &header, qint64 *first, qint64 *last, qint64 *total);
