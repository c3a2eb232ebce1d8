#include "library/downloadtask.h"

#include "library/downloadboard.h"
#include "library/downloadfailure.h"
#include "library/downloadfiles.h"
#include "library/userlibrary.h"
#include "library/downloadtransfer.h"
#include "net/rowurl.h"
#include "platform/endpoints.h"
#include "platform/processwide.h"
#include "platform/userfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(downlog, "sunnyleaf.downloads", QtWarningMsg)

namespace {

// Every transfer runs an event loop of its own on one of these threads. More
// of them than download slots, so a transfer that starts never waits for the
// thread of one that is just ending.
offthread::pool &transferthreads()
{
    static offthread::pool threads(QStringLiteral("download"), 16);
    return threads;
}

} // namespace

downloadtask::downloadtask(const ContentItem &item, bool complete, downloadboard *board, QObject *parent)
    : QObject(parent)
    , record(item)
    , board(board)
    , current(complete ? started : waiting)
    , begun(complete)
    , recorded(complete)
{
    if (board)
        board->add(this);
}

downloadtask::~downloadtask()
{
    // Off the board before anything else, so the scheduler never meets a
    // task that is half gone.
    withdraw();
    if (transfer) {
        // The transfer removes its file as it stops.
        transfer.drop();
        transfer.wait();
        QFile::remove(tmppath());
    }
    returnslot();
}

void downloadtask::withdraw()
{
    if (board)
        board->remove(this);
    board = nullptr;
}

QString downloadtask::tmppath() const
{
    return base.isEmpty() ? QString() : folder + base + QStringLiteral(".tmp");
}

QString downloadtask::swfpath() const
{
    return base.isEmpty() ? QString() : folder + base + QStringLiteral(".swf");
}

bool downloadtask::takeover()
{
    // A task marked waiting again after its hand-over still has its slot.
    if (holdsslot.load())
        return false;
    int expected = waiting;
    if (!current.compare_exchange_strong(expected, started))
        return false;
    holdsslot.store(true);
    return true;
}

void downloadtask::returnslot()
{
    if (holdsslot.exchange(false))
        downloadslots.release();
}

void downloadtask::startdownload()
{
    if (begun)
        return;
    begun = true;
    // The row's url is a path on the resource host and nothing else; a row
    // that names another host or a file costs no request and no file.
    QString refused;
    const QUrl address = rowurl(endpoints::resourcehost(), record.url, {}, &refused);
    if (address.isEmpty()) {
        drop(downloadcause::unavailable, QStringLiteral("refused: its url ") + refused);
        return;
    }
    folder = downloadfiles::folderof(record.cat);
    if (folder.isEmpty()) {
        drop(downloadcause::cannotwrite, QStringLiteral("kind %1 has no download folder").arg(storedkind(record.cat)));
        return;
    }
    // A folder that cannot be made shows in the file below, with the
    // system's words.
    QDir().mkpath(folder);
    base = downloadfiles::uniquename(folder, downloadfiles::safename(record.name));
    {
        // Made new before the request, so a file that cannot be written costs
        // no traffic; never through a link left at the name.
        userfile probe(tmppath());
        if (!probe.open(true)) {
            const downloadcause cause = causeoffile(probe.fault());
            const QString why = QStringLiteral("cannot write %1: %2").arg(tmppath(), probe.errortext());
            base.clear();
            drop(cause == downloadcause::none ? downloadcause::cannotwrite : cause, why);
            return;
        }
    }

    // The reports and the end come back on this task's thread, and not at all
    // once it is gone; only they use `this`.
    transfer = transferthreads().run(
        this,
        [this, address, path = tmppath()](offthread::job &job) {
            downloadtransfer::reports to;
            to.headers = [this, &job](int status, qint64 length) {
                job.post([this, status, length] { headers(status, length); });
            };
            to.progress = [this, &job](qint64 received, qint64 total) {
                job.post([this, received, total] {
                    current.store(receiving);
                    emit progressed(received, total);
                });
            };
            return downloadtransfer::run(address, path, job, to);
        },
        [this](const downloadtransfer::end &end) { ended(end); });
}

void downloadtask::headers(int status, qint64 length)
{
    if (status != 200) {
        // Not the file: the transfer stops without its body.
        if (!refused)
            refused = status;
        return;
    }
    emit sized(length);
}

void downloadtask::cancel()
{
    if (transfer && !aborted) {
        aborted = true;
        transfer.stop();
    }
}

void downloadtask::ended(const downloadtransfer::end &end)
{
    // The transfer is over.
    transfer = {};
    const bool ok = end.ok;
    const int status = end.status;
    const int cause = end.cause;
    const QString &why = end.why;
    if (aborted) {
        drop(downloadcause::cancelled, QStringLiteral("cancelled"));
        return;
    }
    if (refused || (ok && status != 200)) {
        const int answer = refused ? refused : status;
        drop(causeofstatus(answer), QStringLiteral("the host answered %1").arg(answer));
        return;
    }
    if (!ok) {
        const auto said = downloadcause(cause);
        drop(said == downloadcause::none || said == downloadcause::cancelled ? downloadcause::interrupted : said, why);
        return;
    }

    // Never over another file: a name taken since the start gets a new one.
    const QString tmp = tmppath();
    const QFileInfo there(swfpath());
    if (there.exists() || there.isSymLink())
        base = downloadfiles::uniquename(folder, base);
    QFile moving(tmp);
    if (!moving.rename(swfpath())) {
        const QString reason = QStringLiteral("cannot rename %1 to %2: %3").arg(tmp, swfpath(), moving.errorString());
        QFile::remove(tmp);
        base.clear();
        drop(downloadcause::cannotwrite, reason);
        return;
    }
    const QString path = QDir::currentPath() + QLatin1Char('/') + swfpath();
    if (!userlibrary::adddownload(record.dir, record.cat, record.name, record.point, record.time, record.url,
                                  record.pic, path)) {
        // Without its record the copy could never be found or deleted.
        QFile::remove(swfpath());
        base.clear();
        drop(downloadcause::cannotrecord, QStringLiteral("cannot record ") + path);
        return;
    }
    record.path = path;
    recorded = true;
    returnslot();
    emit finished(path);
}

void downloadtask::drop(downloadcause cause, const QString &why)
{
    failurecause = cause;
    // The url quoted and cut short: it is the catalogue's text.
    const QString what = QStringLiteral("download of \"%1\" (%2)").arg(record.name, QDebug::toString(record.url.left(200)));
    if (cause == downloadcause::cancelled)
        qCInfo(downlog).noquote() << what << "cancelled";
    else
        qCWarning(downlog).noquote() << what << "failed:" << why;
    if (!base.isEmpty())
        QFile::remove(tmppath());
    returnslot();
    emit dropped();
}
