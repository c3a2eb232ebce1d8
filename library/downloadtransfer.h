#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class netfetch;
class netpolicy;

// The network and file side of one download, run on a thread of its own so
// that neither the network nor a slow disk ever holds up the window. It
// fetches `url` under the download policy into `path` as the body arrives
// and reports back through queued signals.
class downloadtransfer : public QObject
{
    Q_OBJECT

public:
    downloadtransfer(const QUrl &url, const QString &path);
    ~downloadtransfer() override;

public slots:
    // On the transfer's thread.
    void begin();
    void abort();

signals:
    void headers(int status, qint64 length);
    // At most ten times a second, and once more at the end.
    void progress(qint64 received, qint64 total);
    // `ok`: the whole body of a 2xx answer is in the file, closed. `cause`:
    // a downloadcause, what the end comes to; `why` the words for the log.
    void ended(bool ok, int status, int cause, const QString &why);

private:
    QUrl url;
    QString path;
    netpolicy *manager = nullptr;
    QPointer<netfetch> fetch;
    QElapsedTimer sincereport;
    bool stopped = false;
};
