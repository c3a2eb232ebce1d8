#include "library/downloadtask.h"

#include "library/downloadboard.h"
#include "library/downloadfailure.h"
#include "library/downloadfiles.h"
#include "library/downloadparts.h"
#include "library/downloadtransfer.h"
#include "library/userlibrary.h"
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

// A host gone for a moment, a connection reset: worth trying again soon; a
// host gone for longer gets a little more time at each try.
QList<int> &pauses()
{
    static QList<int> ms{1000, 4000, 16000};
    return ms;
}

bool worthanothertry(downloadcause cause)
{
    return cause == downloadcause::unreachable || cause == downloadcause::interrupted;
}

// A part that is there and ours to write on: a regular file, not a link.
bool usablepart(const QString &path)
{
    const QFileInfo part(path);
    return part.isFile() && !part.isSymLink();
}

} // namespace

void downloadtask::setretrypauses(const QList<int> &ms)
{
    pauses() = ms;
}

QList<int> downloadtask::retrypauses()
{
    return pauses();
}

downloadtask::downloadtask(const ContentItem &item, bool complete, downloadboard *board, QObject *parent)
    : QObject(parent)
    , record(item)
    , board(board)
    , current(complete ? started : waiting)
    , begun(complete)
    , recorded(complete)
{
    retrytimer.setSingleShot(true);
    connect(&retrytimer, &QTimer::timeout, this, &downloadtask::attempt);
    if (board)
        board->add(this);
}

downloadtask::~downloadtask()
{
    // Off the board before anything else, so the scheduler never meets a
    // task that is half gone.
    withdraw();
    if (transfer) {
        // The part stays, with what arrived, for the next start.
        transfer.drop();
        transfer.wait();
    }
    returnslot();
}

void downloadtask::withdraw()
{
    if (board)
        board->remove(this);
    board = nullptr;
}

QString downloadtask::partpath() const
{
    return base.isEmpty() ? QString() : folder + base + downloadfiles::partextension;
}

QString downloadtask::finalpath() const
{
    return base.isEmpty() ? QString() : folder + base + extension;
}

void downloadtask::restore(const QString &part, const filefacts &facts)
{
    if (begun || !downloadfiles::ispartname(part, record.cat))
        return;
    folder = downloadfiles::folderof(record.cat);
    extension = downloadfiles::extensionof(record.cat);
    base = part.mid(folder.size(), part.size() - folder.size() - downloadfiles::partextension.size());
    known = facts;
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

void downloadtask::log(const QString &what) const
{
    // The url quoted and cut short: it is the catalogue's text.
    qCInfo(downlog).noquote() << QStringLiteral("download of \"%1\" (%2)")
                                     .arg(record.name, QDebug::toString(record.url.left(200)))
                              << what;
}

void downloadtask::startdownload()
{
    // A start queued before a pause finds the task paused: nothing to do.
    if (begun || state() == paused)
        return;
    begun = true;
    // The row's url is a path on the resource host and nothing else; a row
    // that names another host or a file costs no request and no file.
    QString refusal;
    address = rowurl(endpoints::resourcehost(), record.url, downloadfiles::hostprefixof(record.cat), &refusal);
    if (address.isEmpty()) {
        drop(downloadcause::unavailable, QStringLiteral("refused: its url ") + refusal);
        return;
    }
    folder = downloadfiles::folderof(record.cat);
    extension = downloadfiles::extensionof(record.cat);
    if (folder.isEmpty()) {
        drop(downloadcause::cannotwrite, QStringLiteral("kind %1 has no download folder").arg(storedkind(record.cat)));
        return;
    }
    if (!base.isEmpty() && usablepart(partpath())) {
        attempt();
        return;
    }
    // A folder that cannot be made shows in the file below, with the
    // system's words.
    QDir().mkpath(folder);
    if (base.isEmpty() || QFileInfo(partpath()).exists() || QFileInfo(partpath()).isSymLink())
        base = downloadfiles::uniquename(folder, downloadfiles::safename(record.name), extension);
    known = {};
    {
        // Made new before the request, so a file that cannot be written costs
        // no traffic; never through a link left at the name.
        userfile probe(partpath());
        if (!probe.open(true)) {
            const downloadcause cause = causeoffile(probe.fault());
            const QString why = QStringLiteral("cannot write %1: %2").arg(partpath(), probe.errortext());
            base.clear();
            drop(cause == downloadcause::none ? downloadcause::cannotwrite : cause, why);
            return;
        }
    }
    downloadparts::setpart(record, partpath(), known);
    attempt();
}

void downloadtask::attempt()
{
    if (state() == paused || recorded)
        return;
    const qint64 have = known.resumable() ? QFileInfo(partpath()).size() : 0;
    if (have > 0 && have == known.total) {
        // A part already whole (the end came just before a quit).
        finishwhole();
        return;
    }
    refused = 0;
    // The reports and the end come back on this task's thread, and not at all
    // once it is gone; only they use `this`.
    transfer = transferthreads().run(
        this,
        [this, url = address, path = partpath(), have, facts = known](offthread::job &job) {
            downloadtransfer::reports to;
            to.headers = [this, &job](int status, const filefacts &said) {
                job.post([this, status, said] { headers(status, said); });
            };
            to.progress = [this, &job](qint64 received, qint64 total) {
                job.post([this, received, total] {
                    if (state() != paused)
                        current.store(receiving);
                    emit progressed(received, total);
                });
            };
            return downloadtransfer::run(url, path, have, facts, job, to);
        },
        [this](const downloadtransfer::end &end) { ended(end); });
}

void downloadtask::headers(int status, const filefacts &facts)
{
    if (status != 200 && status != 206) {
        // Not the file: the transfer stops without its body.
        if (!refused)
            refused = status;
        return;
    }
    known = facts;
    // Kept at once, so a kill from here on still continues the part.
    downloadparts::setpart(record, partpath(), known);
    emit sized(facts.total);
}

void downloadtask::cancel()
{
    if (transfer && !aborted) {
        aborted = true;
        transfer.stop();
    } else if (retrytimer.isActive()) {
        retrytimer.stop();
        drop(downloadcause::cancelled, QStringLiteral("cancelled"));
    }
}

void downloadtask::pause()
{
    if (recorded || state() == paused || aborted)
        return;
    downloadparts::setpaused(record.url, true);
    if (transfer) {
        // The end of the transfer finishes the pause.
        if (!pausing) {
            pausing = true;
            transfer.stop();
        }
        return;
    }
    retrytimer.stop();
    becomepaused(false);
}

void downloadtask::resume()
{
    if (state() != paused || pausing)
        return;
    downloadparts::setpaused(record.url, false);
    tries = 0;
    failurecause = downloadcause::none;
    begun = false;
    current.store(waiting);
    log(QStringLiteral("continued"));
    emit pausedchanged(false, false);
    downloadwakeevent.set();
}

void downloadtask::forget()
{
    if (running() || recorded)
        return;
    withdraw();
    if (!base.isEmpty())
        QFile::remove(partpath());
    downloadparts::remove(record.url);
    returnslot();
}

void downloadtask::becomepaused(bool triesover)
{
    pausing = false;
    begun = false;
    current.store(paused);
    returnslot();
    log(triesover ? QStringLiteral("paused: its tries ran out") : QStringLiteral("paused"));
    emit pausedchanged(true, triesover);
}

void downloadtask::ended(const downloadtransfer::end &end)
{
    // The transfer is over.
    transfer = {};
    if (aborted) {
        drop(downloadcause::cancelled, QStringLiteral("cancelled"));
        return;
    }
    if (end.restart) {
        // What the part holds is not the start of the host's file: the next
        // try fetches it whole.
        known = {};
        QFile::resize(partpath(), 0);
        downloadparts::setpart(record, partpath(), known);
    }
    if (pausing) {
        becomepaused(false);
        return;
    }
    if (end.ok) {
        finishwhole();
        return;
    }
    downloadcause cause = downloadcause(end.cause);
    QString why = end.why;
    if (refused && !end.restart) {
        drop(causeofstatus(refused), QStringLiteral("the host answered %1").arg(refused));
        return;
    }
    if (!end.restart && end.status != 0 && end.status != 200 && end.status != 206 && cause == downloadcause::none) {
        drop(causeofstatus(end.status), QStringLiteral("the host answered %1").arg(end.status));
        return;
    }
    if (cause == downloadcause::none || cause == downloadcause::cancelled)
        cause = downloadcause::interrupted;
    if (!end.restart && !worthanothertry(cause)) {
        drop(cause, why);
        return;
    }
    failurecause = cause;
    const QList<int> waits = pauses();
    if (tries < waits.size()) {
        const int wait = waits.at(tries++);
        log(QStringLiteral("broke off (%1); try %2 in %3 ms").arg(why).arg(tries).arg(wait));
        retrytimer.start(wait);
        return;
    }
    // The host stays away: the part waits for the user, or the next start.
    qCWarning(downlog).noquote() << QStringLiteral("download of \"%1\" (%2)")
                                        .arg(record.name, QDebug::toString(record.url.left(200)))
                                 << "stopped after" << tries << "more tries:" << why;
    becomepaused(true);
}

void downloadtask::finishwhole()
{
    // Never over another file: a name taken since the start gets a new one.
    const QString part = partpath();
    const QFileInfo there(finalpath());
    if (there.exists() || there.isSymLink()) {
        const QString oldpart = part;
        base = downloadfiles::uniquename(folder, base, extension);
        if (!QFile::rename(oldpart, partpath())) {
            const QString reason = QStringLiteral("cannot rename %1 to %2").arg(oldpart, partpath());
            QFile::remove(oldpart);
            base.clear();
            drop(downloadcause::cannotwrite, reason);
            return;
        }
    }
    QFile moving(partpath());
    if (!moving.rename(finalpath())) {
        const QString reason =
            QStringLiteral("cannot rename %1 to %2: %3").arg(partpath(), finalpath(), moving.errorString());
        drop(downloadcause::cannotwrite, reason);
        return;
    }
    const QString path = QDir::currentPath() + QLatin1Char('/') + finalpath();
    if (!userlibrary::adddownload(record.dir, record.cat, record.name, record.point, record.time, record.url,
                                  record.pic, path)) {
        // Without its record the copy could never be found or deleted.
        QFile::remove(finalpath());
        base.clear();
        drop(downloadcause::cannotrecord, QStringLiteral("cannot record ") + path);
        return;
    }
    downloadparts::remove(record.url);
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
        QFile::remove(partpath());
    downloadparts::remove(record.url);
    returnslot();
    emit dropped();
}
