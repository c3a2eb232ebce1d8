#include "playback/threadslider.h"

#include "playback/frameprogress.h"
#include "playback/framesource.h"
#include "platform/processwide.h"

namespace {

// While nothing is loaded (or the address failed) the getters are polled at
// this pace rather than continuously.
constexpr std::chrono::milliseconds notloadedpause{100};

} // namespace

threadslider::threadslider(QObject *parent)
    : QThread(parent)
{
}

threadslider::~threadslider()
{
    finish();
}

void threadslider::setflash(flashcontrol *control)
{
    setsource(std::make_shared<flashframesource>(control));
}

void threadslider::setsource(std::shared_ptr<framesource> newsource)
{
    std::lock_guard lock(mutex);
    source = std::move(newsource);
}

void threadslider::setaudioprobe(std::function<bool()> probe)
{
    std::lock_guard lock(mutex);
    audioprobe = std::move(probe);
}

void threadslider::setpollinterval(std::chrono::milliseconds interval)
{
    pollinterval = interval.count();
}

void threadslider::finish()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    stopcondition.notify_all();
    movieloadedevent.set();
    wait();
}

std::shared_ptr<framesource> threadslider::currentsource() const
{
    std::lock_guard lock(mutex);
    return source;
}

bool threadslider::audioisplaying() const
{
    std::function<bool()> probe;
    {
        std::lock_guard lock(mutex);
        probe = audioprobe;
    }
    return probe && probe();
}

bool threadslider::pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(mutex);
    return !stopcondition.wait_for(lock, duration, [this] { return stopping.load(); });
}

bool threadslider::follow()
{
    const std::chrono::milliseconds interval{pollinterval.load()};
    if (!pause(interval))
        return false;
    for (;;) {
        const std::shared_ptr<framesource> movie = currentsource();
        if (!movie || movie->percentloaded() <= 0) {
            if (!pause(notloadedpause))
                return false;
            continue;
        }
        const int total = movie->totalframes();
        const int current = movie->currentframe();
        emit changetime(frameprogress::timetext(current, total));
        int progress = 0;
        if (total != 0) {
            progress = frameprogress::permille(current, total);
            emit changeslider(progress);
        }
        if (audioisplaying()) {
            movie->stop();
            movieloadedevent.reset();
            if (progress > 990) {
                movieloadedevent.reset();
                emit click();
            }
            return true;
        }
        if (!pause(interval))
            return false;
        if (frameprogress::finished(current, total)) {
            // A wake-up that arrived while this movie played belongs to it.
            movieloadedevent.reset();
            emit click();
            return true;
        }
    }
}

void threadslider::run()
{
    while (!stopping) {
        movieloadedevent.wait();
        if (stopping || !follow())
            break;
    }
}
