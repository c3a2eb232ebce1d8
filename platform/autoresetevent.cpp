/*
 * Keeps a mutex-guarded flag and a condition: set raises the flag and wakes one waiter, and wait
 * sleeps until the flag is up or the deadline passes, then clears it.
 */
#include "platform/autoresetevent.h"

#include <QDeadlineTimer>

void autoresetevent::set()
{
    QMutexLocker lock(&mutex);
    signalled = true;
    condition.wakeOne();
}

void autoresetevent::reset()
{
    QMutexLocker lock(&mutex);
    signalled = false;
}

bool autoresetevent::wait(int timeoutms)
{
    QMutexLocker lock(&mutex);
    const QDeadlineTimer deadline = timeoutms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(timeoutms);
    // The flag is checked again after each wake, so a spurious wakeup does not end the wait early.
    while (!signalled) {
        if (!condition.wait(&mutex, deadline))
            break;
    }
    const bool was = signalled;
    signalled = false;
    return was;
}
