#pragma once

#include "catalogue/tilehost.h"
#include "library/downloadboard.h"
#include "library/downloadfailure.h"

#include "chrome/popupdialog.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSet>

#include "platform/offthread.h"

class downloaditem;

QT_BEGIN_NAMESPACE
namespace Ui { class uidown; }
QT_END_NAMESPACE

// The downloads page: a header and one row per download, finished ones from
// the library first, then the ones queued from tiles. Children: 0 the
// layout, 1 the header, 2 onward the rows in the order they came.
class uidown : public QFrame, public downloadqueue
{
    Q_OBJECT

public:
    explicit uidown(QWidget *parent = nullptr);
    ~uidown() override;

    Ui::uidown *ui;

    // The rows' tasks, for the scheduler.
    downloadboard *board() { return &tasks; }
    // A row for every finished download of the library, complete; the
    // half-written files of an earlier run are removed.
    void loaddownloads();
    QList<downloaditem *> rows() const;
    // The message of failed downloads while it is open, and the one that
    // says where a folder is when nothing could open it.
    popupdialog *failurenotice() const { return failurebox.data(); }
    popupdialog *foldernotice() const { return folderbox.data(); }

    // downloadqueue
    bool hastask(const QString &url) const override;
    void queuetask(const ContentItem &item) override;
    void droptasks(const QString &url) override;
    void offerall(std::function<std::optional<QList<ContentItem>>()> read) override;

    // Queues `items` (none of them downloaded or on the page) in one go:
    // kept in the library at once, the rows made a few at a time so the
    // window never waits for hundreds of them.
    void queueall(const QList<ContentItem> &items);
    // Items given to queueall() that have no row yet.
    qsizetype incomingcount() const { return incoming.size(); }
    // The confirmation of "下载全部" while it is open.
    popupdialog *offerquestion() const { return offerbox.data(); }

signals:
    // A row's play button: the window shows its player page.
    void playerwanted();
    // Rows were queued by "下载全部": the window shows this page.
    void queuedall(int count);
    // "下载全部" has asked the user (or said there is nothing to fetch).
    void offered();

private:
    void append(downloaditem *row);
    void playrow(const QString &name, const QString &url);
    // Told without waiting: failures that come while the message is open
    // are gathered into it.
    void tellfailure(const failednotice &notice);
    void tellfolder(const QString &folder);
    void makeincoming();
    downloaditem *makerow(const ContentItem &item, bool complete);

    downloadboard tasks;
    QList<failednotice> failures;
    QPointer<popupdialog> failurebox;
    QPointer<popupdialog> folderbox;
    QPointer<popupdialog> offerbox;
    QList<ContentItem> incoming;
    QSet<QString> incomingurls;
    bool making = false;
    offthread::handle offering;
};
