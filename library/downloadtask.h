#pragma once

#include "library/contentitem.h"
#include "library/downloadfailure.h"
#include "library/downloadtransfer.h"
#include "platform/offthread.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>

class downloadboard;

// One download: fetches an item's file from the resource host into its
// download folder and records it in the user library. Lives on the GUI
// thread; the scheduler only reads the state and turns a waiting task into a
// started one through the board.
//
// The body goes to folder + name + ".part" as it arrives, and the part with
// what the host said of the file is kept in the library's table of
// unfinished downloads (downloadparts), so a transfer cut short continues
// where it stopped: by itself after a network failure (three more tries,
// further apart each time), after a pause when the user continues it, and
// at the next start. It is renamed into place (".swf", ".mp3") only when it
// has the length the host announced. A task that fails for good or is
// cancelled leaves no part and no record, and whatever way a started task
// ends (done, failed, paused, cancelled, deleted) it returns its download
// slot exactly once.
class downloadtask : public QObject
{
    Q_OBJECT

public:
    enum { waiting = 0, started = 1, receiving = 2, paused = 3 };

    // `complete`: a finished download from the library, never started.
    downloadtask(const ContentItem &item, bool complete, downloadboard *board, QObject *parent = nullptr);
    // Keeps the part (and its record) for a later start: only the user's
    // close or cancel, or a failure, gives them up.
    ~downloadtask() override;

    // The pauses before the tries that follow a network failure; tests
    // shorten them.
    static void setretrypauses(const QList<int> &ms);
    static QList<int> retrypauses();

    const ContentItem &item() const { return record; }
    int state() const { return current.load(); }
    void setstate(int state) { current.store(state); }
    // A request is in flight, or the next try is due.
    bool running() const { return bool(transfer) || retrytimer.isActive(); }
    // Recorded in the library by this task.
    bool done() const { return recorded; }
    bool ispaused() const { return state() == paused; }
    // Why the task was dropped, or why its tries ran out; none before.
    downloadcause failure() const { return failurecause; }
    // The file names this task uses once started (relative to the working
    // directory); empty before.
    QString partpath() const;
    QString finalpath() const;
    // What the host said of the file so far.
    const filefacts &facts() const { return known; }

    // A download of an earlier run: its part and facts as the library kept
    // them. A part that is not one of ours is not used. Before any start.
    void restore(const QString &part, const filefacts &facts);

    // Scheduler thread, under the board's lock: waiting -> started, holding a
    // slot. False for a task that is not waiting or holds a slot already.
    bool takeover();
    // Off the board for good: the scheduler will not start it (a task on its
    // way out).
    void withdraw();

public slots:
    // Opens the part and sends the request. Runs once per hand-over.
    void startdownload();
    // Ends a running transfer as failed (nothing kept); no effect otherwise.
    void cancel();
    // The user's pause: the transfer stops, the part stays and the slot goes
    // back. Nothing for a finished or paused task.
    void pause();
    // A paused task waits for the scheduler again.
    void resume();
    // The user closed a task that is not running: its part and record go.
    void forget();

signals:
    // The file's answer announced this many bytes (-1: not said).
    void sized(qint64 bytes);
    void progressed(qint64 received, qint64 total);
    // Renamed and recorded under `path` (absolute).
    void finished(const QString &path);
    // Failed or cancelled (failure() says which): nothing was kept.
    void dropped();
    // Paused or continued; `triesover`: paused because the tries after a
    // network failure ran out (failure() says why), the part kept.
    void pausedchanged(bool paused, bool triesover);

private:
    void attempt();
    void headers(int status, const filefacts &facts);
    void ended(const downloadtransfer::end &end);
    void finishwhole();
    void becomepaused(bool triesover);
    // `why` goes to the log with the system's words.
    void drop(downloadcause cause, const QString &why);
    void returnslot();
    void log(const QString &what) const;

    ContentItem record;
    downloadboard *board = nullptr;
    std::atomic<int> current{waiting};
    std::atomic<bool> holdsslot{false};
    bool begun = false;
    bool aborted = false;
    bool pausing = false;
    bool recorded = false;
    // The status of an answer that was not the file.
    int refused = 0;
    downloadcause failurecause = downloadcause::none;
    QString folder;
    QString base;
    QString extension;
    QUrl address;
    filefacts known;
    int tries = 0;
    QTimer retrytimer;
    // The transfer while a request is in flight.
    offthread::handle transfer;
};
