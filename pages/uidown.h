#pragma once

#include "catalogue/tilehost.h"
#include "library/downloadboard.h"
#include "library/downloadfailure.h"

#include "chrome/popupdialog.h"

#include <QFrame>
#include <QList>
#include <QPointer>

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

signals:
    // A row's play button: the window shows its player page.
    void playerwanted();

private:
    void append(downloaditem *row);
    void playrow(const QString &name, const QString &url);
    // Told without waiting: failures that come while the message is open
    // are gathered into it.
    void tellfailure(const failednotice &notice);
    void tellfolder(const QString &folder);

    downloadboard tasks;
    QList<failednotice> failures;
    QPointer<popupdialog> failurebox;
    QPointer<popupdialog> folderbox;
};
