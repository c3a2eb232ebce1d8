/*
 * Keeps the task list behind one mutex that every member takes, so the scheduler's scan never
 * interleaves with GUI adds and removals.
 */
#include "library/downloadboard.h"

#include "library/downloadtask.h"

void downloadboard::add(downloadtask *task)
{
    const QMutexLocker locker(&lock);
    list.append(task);
}

void downloadboard::remove(downloadtask *task)
{
    const QMutexLocker locker(&lock);
    list.removeAll(task);
}

QList<downloadtask *> downloadboard::tasks() const
{
    const QMutexLocker locker(&lock);
    return list;
}

bool downloadboard::startfirstwaiting(const std::function<void(downloadtask *)> &handover)
{
    const QMutexLocker locker(&lock);
    for (downloadtask *task : std::as_const(list)) {
        // `handover` runs under the lock, so the task's destructor blocks in remove() until it
        // returns.
        if (task->takeover()) {
            handover(task);
            return true;
        }
    }
    return false;
}
