#include "library/downloadtransfer.h"

#include "library/downloadfailure.h"

#include "net/netfetch.h"
#include "net/netpolicy.h"
#include "platform/offthread.h"

#include <QEventLoop>

namespace {

constexpr qint64 reportms = 100;

} // namespace

downloadtransfer::end downloadtransfer::run(const QUrl &url, const QString &path, offthread::job &job,
                                            const reports &to)
{
    downloadtransfer transfer(url, path);
    end result;
    bool over = false;
    QEventLoop loop;
    connect(&transfer, &downloadtransfer::headers, &transfer, to.headers);
    connect(&transfer, &downloadtransfer::progress, &transfer, to.progress);
    connect(&transfer, &downloadtransfer::ended, &loop, [&](bool ok, int status, int cause, const QString &why) {
        result = {ok, status, cause, why};
        over = true;
        loop.quit();
    });
    job.onstop(&transfer, [&transfer] { transfer.abort(); });
    transfer.begin();
    // A transfer that could not start has ended already.
    if (!over)
        loop.exec();
    return result;
}

downloadtransfer::downloadtransfer(const QUrl &url, const QString &path)
    : url(url)
    , path(path)
{
}

downloadtransfer::~downloadtransfer()
{
    // A running fetch removes its file when dropped.
    delete fetch;
    delete manager;
}

void downloadtransfer::begin()
{
    if (stopped)
        return;
    // A manager of its own: one manager opens at most six connections to a
    // host, and ten downloads run at once.
    manager = new netpolicy;
    // The fetch bounds its own read-ahead, so memory stays flat however
    // fast the host is and however big the file.
    fetch = manager->get(netkind::download, url, this);
    connect(fetch, &netfetch::headersarrived, this, [this](int status) {
        emit headers(status, fetch->declaredlength());
        // Not the file: its body is not fetched.
        if (status != 200)
            abort();
    });
    connect(fetch, &netfetch::progress, this, [this](qint64 received, qint64 total) {
        if (sincereport.isValid() && sincereport.elapsed() < reportms)
            return;
        sincereport.start();
        emit progress(received, total);
    });
    connect(fetch, &netfetch::finished, this, [this] {
        if (fetch->ok())
            emit progress(fetch->received(), fetch->declaredlength());
        const downloadcause cause = causeoffetch(fetch->result(), fetch->status(), fetch->writefault());
        emit ended(fetch->ok(), fetch->status(), int(cause), fetch->errortext());
    });
    fetch->writeto(path);
}

void downloadtransfer::abort()
{
    stopped = true;
    if (fetch)
        fetch->abort();
}
