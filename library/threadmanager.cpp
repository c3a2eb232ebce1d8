#include "library/threadmanager.h"

#include "platform/processwide.h"

threadmanager::threadmanager(QObject *parent)
    : QThread(parent)
{
}

threadmanager::~threadmanager()
{
    finish();
}

void threadmanager::finish()
{
    stopping = true;
    downloadwakeevent.set();
    wait();
}

void threadmanager::run()
{
    // No download tasks exist yet: only wait to be woken.
    while (!stopping) {
        downloadwakeevent.wait();
    }
}
