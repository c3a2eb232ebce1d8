#pragma once

#include <QMutex>
#include <QWaitCondition>

// An unnamed auto-reset event: set() releases exactly one wait; a set() while
// nobody waits stays signalled until the next wait consumes it.
class autoresetevent
{
public:
    void set();
    void reset();
    // Waits until signalled (timeoutms < 0: forever); true when it was.
    bool wait(int timeoutms = -1);

private:
    QMutex mutex;
    QWaitCondition condition;
    bool signalled = false;
};
