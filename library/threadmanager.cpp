#include "library/threadmanager.h"

#include "library/downloadboard.h"
#include "library/downloadtask.h"
#include "platform/processwide.h"

#include <QEventLoop>
#include <QTimer>

threadmanager::threadmanager(downloadboard *board, QObject *parent)
    : QThread(parent)
    , board(board)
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
    // A slot lent for the end, in case the loop waits for one; taken back
    // once the loop has returned it.
    downloadslots.release();
    wait();
    downloadslots.acquire();
}

void threadmanager::run()
{
    while (!stopping) {
        downloadwakeevent.wait();
        bool started = true;
        while (started && !stopping) {
            started = false;
            downloadslots.acquire();
            if (stopping) {
                downloadslots.release();
                break;
            }
            // Cleared before the look at the tasks: a wake that comes after
            // it stays set for the next wait and is not lost.
            downloadwakeevent.reset();
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            started = board && board->startfirstwaiting([&](downloadtask *task) {
                // The task lives on the GUI thread: its start is queued there.
                connect(&timer, &QTimer::timeout, task, &downloadtask::startdownload);
            });
            if (!started) {
                downloadslots.release();
                if (idlehook)
                    idlehook();
                break;
            }
            // The slot now belongs to the task. The next start comes no
            // sooner than 100 ms later.
            connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(100);
            loop.exec();
        }
    }
}
