#pragma once

#include <QList>
#include <QMutex>

#include <functional>

class downloadtask;

// The download tasks in page order, shared by the GUI thread, which adds and
// deletes them, and the scheduler thread, which starts them. A task leaves the
// board first thing in its destructor, so whatever the scheduler does with a
// task under the lock happens to a whole object.
class downloadboard
{
public:
    // GUI thread.
    void add(downloadtask *task);
    void remove(downloadtask *task);
    QList<downloadtask *> tasks() const;

    // Scheduler thread: under the lock, the first waiting task becomes started
    // and takes over one download slot, and `handover` is called with it (it
    // connects the task's start). False when no task waits; the caller still
    // holds its slot then.
    bool startfirstwaiting(const std::function<void(downloadtask *)> &handover);

private:
    mutable QMutex lock;
    QList<downloadtask *> list;
};
