#include "library/downloadtransfer.h"

#include "library/downloadfailure.h"

#include "net/netfetch.h"
#include "net/netpolicy.h"
#include "platform/offthread.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkReply>

namespace {

constexpr qint64 reportms = 100;
constexpr qint64 downloadreadahead = 256 * 1024;

// A weak ETag cannot be compared byte for byte: If-Range refuses it.
QByteArray strongetag(const QByteArray &etag)
{
    return etag.startsWith("W/") ? QByteArray() : etag;
}

} // namespace

bool parsecontentrange(const QByteArray &header, qint64 *first, qint64 *last, qint64 *total)
{
    const QByteArray text = header.trimmed();
    if (!text.startsWith("bytes "))
        return false;
    const QByteArray range = text.mid(6).trimmed();
    const qsizetype dash = range.indexOf('-');
    const qsizetype slash = range.indexOf('/');
    if (dash <= 0 || slash <= dash + 1)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    *first = range.left(dash).toLongLong(&ok1);
    *last = range.mid(dash + 1, slash - dash - 1).toLongLong(&ok2);
    *total = range.mid(slash + 1).toLongLong(&ok3);
    return ok1 && ok2 && ok3 && *first >= 0 && *last >= *first && *total > *last;
}

downloadtransfer::end downloadtransfer::run(const QUrl &url, const QString &path, qint64 have,
                                            const filefacts &known, offthread::job &job, const reports &to)
{
    downloadtransfer transfer(url, path, have, known);
    end result;
    bool over = false;
    QEventLoop loop;
    connect(&transfer, &downloadtransfer::headers, &transfer, to.headers);
    connect(&transfer, &downloadtransfer::progress, &transfer, to.progress);
    connect(&transfer, &downloadtransfer::ended, &loop, [&](const downloadtransfer::end &e) {
        result = e;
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

downloadtransfer::downloadtransfer(const QUrl &url, const QString &path, qint64 have, const filefacts &known)
    : url(url)
    , path(path)
    , have(have)
    , known(known)
{
}

downloadtransfer::~downloadtransfer()
{
    // A running fetch lets go of its file when dropped; the part stays.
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
    QNetworkRequest request = netpolicy::request(netkind::download, url);
    askedrange = have > 0 && known.resumable() && have < known.total;
    if (askedrange) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(have) + '-');
        // The rest only of the same file: a changed one comes whole.
        request.setRawHeader("If-Range", known.validator());
    }
    // The fetch bounds its own read-ahead, so memory stays flat however
    // fast the host is and however big the file.
    fetch = manager->get(netkind::download, request, this);
    // What the network layer holds unread when a connection breaks is lost
    // and fetched again: a quarter of the usual read-ahead kept a cut 50 MiB
    // file's second fetch under 1 % of it (1.6 % with 1 MiB).
    fetch->setreadahead(downloadreadahead);
    connect(fetch, &netfetch::headersarrived, this, &downloadtransfer::answered);
    connect(fetch, &netfetch::progress, this, [this](qint64 received, qint64) {
        // Only the file's own answer moves the bar: a try that finds the
        // host gone leaves it where the part is.
        if (!accepted || (sincereport.isValid() && sincereport.elapsed() < reportms))
            return;
        sincereport.start();
        emit progress(base + received, facts.total);
    });
    connect(fetch, &netfetch::finished, this, &downloadtransfer::finished);
    fetch->continueinto(path);
}

void downloadtransfer::answered(int status)
{
    QNetworkReply *reply = fetch->reply();
    if (reply) {
        facts.etag = strongetag(reply->rawHeader("ETag"));
        facts.modified = reply->rawHeader("Last-Modified");
    }
    if (status == 206 && askedrange) {
        qint64 first = 0, last = 0, total = 0;
        const bool parsed = reply && parsecontentrange(reply->rawHeader("Content-Range"), &first, &last, &total);
        // Only the rest of the very file the part holds continues it.
        if (!parsed || first != have || total != known.total) {
            restart = true;
            abort();
            return;
        }
        base = have;
        facts.total = total;
        if (facts.validator().isEmpty()) {
            facts.etag = known.etag;
            facts.modified = known.modified;
        }
        if (!fetch->placeat(base))
            return;
    } else if (status == 200) {
        // The whole file from its first byte: whatever the part held goes.
        base = 0;
        facts.total = fetch->declaredlength();
        if (!fetch->placeat(0))
            return;
    } else {
        // A range beyond the file: it is not the file the part came from.
        if (status == 416 && askedrange)
            restart = true;
        emit headers(status, facts);
        // Not the file: its body is not fetched.
        abort();
        return;
    }
    accepted = true;
    emit headers(status, facts);
}

void downloadtransfer::finished()
{
    end result;
    result.status = fetch->status();
    result.facts = facts;
    result.fetched = fetch->received();
    result.restart = restart;
    const bool good = fetch->ok() && !restart;
    const qint64 size = good ? QFileInfo(path).size() : -1;
    if (good)
        emit progress(size, facts.total);
    if (good && facts.total >= 0 && size != facts.total) {
        // Whole as far as the answer went, yet not the file announced: never
        // renamed into place. Shorter continues; longer is worth nothing.
        result.cause = int(downloadcause::interrupted);
        result.why = QStringLiteral("%1 of %2 bytes in the file").arg(size).arg(facts.total);
        result.restart = size > facts.total;
    } else if (good) {
        result.ok = true;
    } else {
        result.cause = int(causeoffetch(fetch->result(), fetch->status(), fetch->writefault()));
        result.why = restart ? QStringLiteral("the answer does not continue the part") : fetch->errortext();
    }
    emit ended(result);
}

void downloadtransfer::abort()
{
    stopped = true;
    if (fetch)
        fetch->abort();
}
