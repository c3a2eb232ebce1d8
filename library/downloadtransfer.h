#pragma once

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

// The network and file side of one download, run off the GUI thread in an
// event loop of its own, so that neither the network nor a slow disk ever
// holds up the window. It fetches `url` under the download policy into
// `path` as the body arrives. An answer other than 200 is not the file: its
// body is not fetched.
class downloadtransfer : public QObject
{
    Q_OBJECT

public:
    // How a transfer ended. `ok`: the whole body of a 2xx answer is in the
    // file, closed. `cause`: a downloadcause, what the end comes to; `why`
    // the words for the log.
    struct end
    {
        bool ok = false;
        int status = 0;
        int cause = 0;
        QString why;
    };
    // Called on the transfer's thread.
    struct reports
    {
        std::function<void(int status, qint64 length)> headers;
        // At most ten times a second, and once more at the end.
        std::function<void(qint64 received, qint64 total)> progress;
    };

    // One whole transfer on the calling thread, in an event loop of its own:
    // returns once it ends, whole, failed, refused, or stopped through `job`.
    static end run(const QUrl &url, const QString &path, offthread::job &job, const reports &to);

    downloadtransfer(const QUrl &url, const QString &path);
    ~downloadtransfer() override;

    void begin();
    void abort();

signals:
    void headers(int status, qint64 length);
    void progress(qint64 received, qint64 total);
    void ended(bool ok, int status, int cause, const QString &why);

private:
    QUrl url;
    QString path;
    netpolicy *manager = nullptr;
    QPointer<netfetch> fetch;
    QElapsedTimer sincereport;
    bool stopped = false;
};
