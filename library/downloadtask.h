#pragma once

#include "library/contentitem.h"
#include "library/downloadfailure.h"
#include "library/downloadtransfer.h"
#include "platform/offthread.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>

class downloadboard;

// One download: fetches an item's file from the resource host into its
// download folder and records it in the user library. Lives on the GUI
// thread; the scheduler only reads the state and turns a waiting task into a
// started one through the board.
//
// The body goes to folder + name + ".tmp" as it arrives and is renamed to
// ".swf" when whole. A task that fails leaves no ".tmp" and no record, and
// whatever way a started task ends (done, failed, cancelled, deleted) it
// returns its download slot exactly once.
class downloadtask : public QObject
{
    Q_OBJECT

public:
    enum { waiting = 0, started = 1, receiving = 2 };

    // `complete`: a finished download from the library, never started.
    downloadtask(const ContentItem &item, bool complete, downloadboard *board, QObject *parent = nullptr);
    ~downloadtask() override;

    const ContentItem &item() const { return record; }
    int state() const { return current.load(); }
    void setstate(int state) { current.store(state); }
    // A request is in flight.
    bool running() const { return bool(transfer); }
    // Recorded in the library by this task.
    bool done() const { return recorded; }
    // Why the task was dropped; none before.
    downloadcause failure() const { return failurecause; }
    // The file names this task uses once started (relative to the working
    // directory); empty before.
    QString tmppath() const;
    QString swfpath() const;

    // Scheduler thread, under the board's lock: waiting -> started, holding a
    // slot. False for a task that is not waiting or holds a slot already.
    bool takeover();
    // Off the board for good: the scheduler will not start it (a task on its
    // way out).
    void withdraw();

public slots:
    // Opens the ".tmp" file and sends the request. Runs once.
    void startdownload();
    // Ends a running transfer as failed (nothing kept); no effect otherwise.
    void cancel();

signals:
    // A 200 answer announced this many bytes (-1: not said).
    void sized(qint64 bytes);
    void progressed(qint64 received, qint64 total);
    // Renamed and recorded under `path` (absolute).
    void finished(const QString &path);
    // Failed or cancelled (failure() says which): nothing was kept.
    void dropped();

private:
    void headers(int status, qint64 length);
    void ended(const downloadtransfer::end &end);
    // `why` goes to the log with the system's words.
    void drop(downloadcause cause, const QString &why);
    void returnslot();

    ContentItem record;
    downloadboard *board = nullptr;
    std::atomic<int> current{waiting};
    std::atomic<bool> holdsslot{false};
    bool begun = false;
    bool aborted = false;
    bool recorded = false;
    // The status of an answer that was not the file.
    int refused = 0;
    downloadcause failurecause = downloadcause::none;
    QString folder;
    QString base;
    // The transfer while a request is in flight.
    offthread::handle transfer;
};
