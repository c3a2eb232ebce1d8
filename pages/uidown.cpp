#include "pages/uidown.h"

#include "chrome/popupdialog.h"

#include "library/downloadfiles.h"
#include "library/downloadtask.h"
#include "library/userlibrary.h"
#include "pages/downloaditem.h"
#include "ui_uidown.h"

#include "library/downloadparts.h"
#include "platform/processwide.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

uidown::uidown(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::uidown)
{
    ui->setupUi(this);
}

uidown::~uidown()
{
    // The rows' tasks leave the board, which goes with this object.
    qDeleteAll(rows());
    // The messages are windows of their own; they go with the page.
    delete failurebox.data();
    delete folderbox.data();
    delete ui;
}

QList<downloaditem *> uidown::rows() const
{
    QList<downloaditem *> out;
    for (QObject *child : children()) {
        if (auto *row = qobject_cast<downloaditem *>(child))
            out.append(row);
    }
    return out;
}

downloaditem *uidown::makerow(const ContentItem &item, bool complete)
{
    auto *row = new downloaditem(item, complete, &tasks);
    append(row);
    return row;
}

void uidown::append(downloaditem *row)
{
    // After the last row, before the trailing spacer.
    ui->verticalLayout->insertWidget(ui->verticalLayout->count() - 1, row);
    connect(row, &downloaditem::playrequested, this, &uidown::playrow);
    connect(row, &downloaditem::failed, this, &uidown::tellfailure);
    connect(row, &downloaditem::unopened, this, &uidown::tellfolder);
}

void uidown::tellfailure(const failednotice &notice)
{
    // A closed message has been read: the next one starts afresh.
    if (!failurebox)
        failures.clear();
    failures.append(notice);
    shownotice(failurebox, failuremessage(failures), QString(), this);
}

void uidown::tellfolder(const QString &folder)
{
    shownotice(folderbox, tr("没有能打开文件夹的程序，下载的文件在："), QDir::toNativeSeparators(folder), this);
}

void uidown::loaddownloads()
{
    const QList<ContentItem> finished = userlibrary::listdownloads();
    QSet<QString> finishedurls;
    for (const ContentItem &item : finished) {
        finishedurls.insert(item.url);
        makerow(item, true);
    }
    // The downloads an earlier run left unfinished, in the order queued:
    // those the user paused stay paused, the rest continue.
    const QList<downloadparts::entry> unfinished = downloadparts::list();
    QStringList parts;
    bool waiting = false;
    QSet<QString> seen;
    for (const downloadparts::entry &e : unfinished) {
        if (finishedurls.contains(e.item.url) || seen.contains(e.item.url)) {
            downloadparts::remove(e.item.url);
            continue;
        }
        seen.insert(e.item.url);
        downloaditem *row = makerow(e.item, false);
        row->task()->restore(e.part, e.facts);
        const QString part = row->task()->partpath();
        if (!part.isEmpty()) {
            parts.append(part);
            const qint64 have = QFileInfo(part).size();
            if (have > 0)
                row->progress(have, e.facts.total);
            if (e.facts.total >= 0)
                row->headerreceived(e.facts.total);
        }
        if (e.paused) {
            row->task()->pause();
        } else {
            row->setstate(downloadtask::waiting);
            waiting = true;
        }
    }
    downloadfiles::removeleftovers(parts);
    if (waiting)
        downloadwakeevent.set();
}

bool uidown::hastask(const QString &url) const
{
    if (incomingurls.contains(url))
        return true;
    for (downloaditem *row : rows()) {
        if (row->url() == url)
            return true;
    }
    return false;
}

void uidown::queuetask(const ContentItem &item)
{
    downloadparts::add({item});
    downloaditem *row = makerow(item, false);
    row->setstate(downloadtask::waiting);
}

void uidown::queueall(const QList<ContentItem> &items)
{
    if (items.isEmpty())
        return;
    // Kept first, in one transaction: a quit before the last row is made
    // still brings them all back.
    downloadparts::add(items);
    for (const ContentItem &item : items) {
        incoming.append(item);
        incomingurls.insert(item.url);
    }
    if (!making) {
        making = true;
        QTimer::singleShot(0, this, &uidown::makeincoming);
    }
}

void uidown::makeincoming()
{
    // A few milliseconds of rows a pass (a row is a form of its own, about a
    // millisecond made and styled): two hundred at once held the window for
    // over 200 ms (bench_resume).
    QElapsedTimer spent;
    spent.start();
    int made = 0;
    while (!incoming.isEmpty() && (made == 0 || spent.elapsed() < 3)) {
        const ContentItem item = incoming.takeFirst();
        incomingurls.remove(item.url);
        downloaditem *row = makerow(item, false);
        row->setstate(downloadtask::waiting);
        // Shown (and styled, most of a row's cost) here, inside the pass's
        // time, rather than all together on the next one.
        if (isVisible())
            row->show();
        ++made;
    }
    downloadwakeevent.set();
    if (incoming.isEmpty()) {
        making = false;
        return;
    }
    QTimer::singleShot(0, this, &uidown::makeincoming);
}

namespace {

// What "下载全部" found: the items to queue and how many are downloaded.
struct offer
{
    bool read = false;
    QList<ContentItem> items;
    int downloaded = 0;
};

} // namespace

void uidown::offerall(std::function<std::optional<QList<ContentItem>>()> read)
{
    // The rows and the library are read off the window's thread; a newer
    // offer replaces one not yet shown.
    offering.drop();
    offering = offthread::run(
        this,
        [read] {
            offer found;
            const std::optional<QList<ContentItem>> items = read();
            const std::optional<QSet<QString>> finished = downloadparts::downloadedurls();
            // Without either nothing is offered: a finished item must not be
            // fetched again because the library could not be read.
            if (!items || !finished)
                return found;
            found.read = true;
            const QSet<QString> &downloaded = *finished;
            QSet<QString> seen;
            for (const ContentItem &item : *items) {
                // Only kinds that have a download folder; each url once.
                if (downloadfiles::folderof(item.cat).isEmpty() || seen.contains(item.url))
                    continue;
                seen.insert(item.url);
                if (downloaded.contains(item.url))
                    ++found.downloaded;
                else
                    found.items.append(item);
            }
            return found;
        },
        [this](const offer &found) {
            if (!found.read) {
                emit offered();
                return;
            }
            QSet<QString> onpage;
            for (downloaditem *row : rows())
                onpage.insert(row->url());
            QList<ContentItem> queue;
            for (const ContentItem &item : found.items) {
                if (!onpage.contains(item.url) && !incomingurls.contains(item.url))
                    queue.append(item);
            }
            delete offerbox.data();
            const QString text = queue.isEmpty()
                ? tr("没有需要下载的内容（已下载%1个）。").arg(found.downloaded)
                : tr("将下载%1个内容（已下载%2个将跳过），确定吗？").arg(queue.size()).arg(found.downloaded);
            offerbox = new popupdialog(text, queue.isEmpty() ? 1 : 2, window());
            offerbox->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
            offerbox->setAttribute(Qt::WA_DeleteOnClose);
            offerbox->setWindowModality(Qt::ApplicationModal);
            if (!queue.isEmpty()) {
                connect(offerbox, &QDialog::accepted, this, [this, queue] {
                    // What arrived on the page meanwhile is not queued twice.
                    QList<ContentItem> still;
                    for (const ContentItem &item : queue) {
                        if (!hastask(item.url))
                            still.append(item);
                    }
                    queueall(still);
                    emit queuedall(int(still.size()));
                });
            }
            if (window()->isVisible())
                offerbox->move(window()->geometry().center() - offerbox->rect().center());
            offerbox->show();
            emit offered();
        });
}

void uidown::droptasks(const QString &url)
{
    for (downloaditem *row : rows()) {
        if (row->url() != url)
            continue;
        // A running transfer is cancelled (its slot comes back); anything
        // else is closed as if it had never started: a finished row asks
        // before deleting its file, a waiting one goes.
        if (row->task()->running()) {
            row->task()->cancel();
            continue;
        }
        if (!row->task()->done() && !row->task()->ispaused())
            row->setstate(downloadtask::waiting);
        row->closemission();
    }
}

void uidown::playrow(const QString &name, const QString &url)
{
    tilehost *host = tilehost::current();
    if (!host)
        return;
    emit playerwanted();
    host->setplaylist({{name, url}}, 0);
    host->adplay(0);
}
