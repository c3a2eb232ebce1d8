#pragma once

#include "library/contentitem.h"
#include "library/downloadfailure.h"

#include "chrome/popupdialog.h"

#include <QFrame>
#include <QPointer>

class downloadboard;
class downloadtask;

QT_BEGIN_NAMESPACE
namespace Ui { class downloaditem; }
QT_END_NAMESPACE

// One row of the downloads page: the item's name, its size, a progress bar,
// play, show in folder and delete. The transfer itself is the row's
// downloadtask; a row whose transfer fails or is cancelled goes away.
class downloaditem : public QFrame
{
    Q_OBJECT

public:
    // `complete`: a finished download from the library (full bar, never
    // started); otherwise a waiting row.
    downloaditem(const ContentItem &item, bool complete, downloadboard *board, QWidget *parent = nullptr);
    ~downloaditem() override;

    Ui::downloaditem *ui;

    downloadtask *task() const { return transfer; }
    const ContentItem &item() const;
    QString url() const { return item().url; }
    int state() const;
    void setstate(int state);
    // "暂停" on a row that downloads, "继续" on a paused one; hidden once
    // the file is recorded.
    void pauseorcontinue();
    // The confirmation "是否要删除下载文件？" while it is open.
    popupdialog *question() const { return asking; }

signals:
    // The row's play button: play this item.
    void playrequested(const QString &name, const QString &url);
    // The transfer finished and is recorded.
    void recorded();
    // The transfer failed for `notice.cause`; the row goes away.
    void failed(const failednotice &notice);
    // "打开文件夹" found nothing on the desktop to open `folder` with.
    void unopened(const QString &folder);

public slots:
    void startdownload();
    void progress(qint64 received, qint64 total);
    void headerreceived(qint64 length);
    void finish(const QString &path);
    void closemission();
    void play();
    void openfile();
    void on_play_clicked();
    void on_close_clicked();

private:
    // Name, size and progress for a screen reader, told again when the
    // percentage changes.
    void nameforaccess();
    // Out of the page at once (the page counts its children), deleted later.
    void leave();
    // The task was dropped: a failure is told before the row goes.
    void dropped();
    void pausedchanged(bool paused, bool triesover);

    downloadtask *transfer = nullptr;
    QPointer<popupdialog> asking;
};
