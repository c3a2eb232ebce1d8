#include "playback/threadslider.h"

#include "platform/processwide.h"

threadslider::threadslider(QObject *parent)
    : QThread(parent)
{
}

threadslider::~threadslider()
{
    finish();
}

void threadslider::finish()
{
    stopping = true;
    movieloadedevent.set();
    wait();
}

void threadslider::run()
{
    // Until the player page exists there is no movie to follow: only wait.
    while (!stopping) {
        movieloadedevent.wait();
    }
}
