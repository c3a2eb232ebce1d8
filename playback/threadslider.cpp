#include "playback/threadslider.h"

#include "playback/frameprogress.h"
#include "playback/framesource.h"
#include "platform/processwide.h"
#include "web/flashcontrol.h"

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
    if (control)
        connect(control, &flashcontrol::statechanged, this, &threadslider::wake, Qt::DirectConnection);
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

void threadslider::followitem(int serial)
{
    item = serial;
    wake();
    movieloadedevent.set();
}

void threadslider::wake()
{
    {
        std::lock_guard lock(mutex);
        ++changes;
    }
    stopcondition.notify_all();
}

bool threadslider::waitchange(unsigned seen)
{
    std::unique_lock lock(mutex);
    stopcondition.wait(lock, [this, seen] { return stopping.load() || changes.load() != seen; });
    return !stopping;
}

bool threadslider::stillcurrent(int serial) const
{
    return item.load() == serial;
}

bool threadslider::follow()
{
    // The item this wake-up belongs to. A start made later sets the event
    // again, so leaving early never loses it.
    const int serial = item.load();
    // No movie is the item: the control shows at most the placeholder.
    if (serial == 0)
        return true;
    const std::chrono::milliseconds interval{pollinterval.load()};
    if (!pause(interval))
        return false;
    for (;;) {
        // Read before the movie's state, so a change after it is not missed.
        const unsigned seen = changes.load();
        if (!stillcurrent(serial))
            return true;
        const std::shared_ptr<framesource> movie = currentsource();
        if (movie && movie->percentloaded() <= 0 && movie->halted()) {
            // Failed: nothing will load until the next movie.
            if (!waitchange(seen))
                return false;
            continue;
        }
        if (!movie || movie->percentloaded() <= 0) {
            if (!pause(notloadedpause))
                return false;
            continue;
        }
        const int total = movie->totalframes();
        const int current = movie->currentframe();
        emit changetime(frameprogress::timetext(current, total));
        if (total != 0)
            emit changeslider(frameprogress::permille(current, total));
        if (audioisplaying()) {
            // Only the placeholder: halted here, the track's own end counts.
            movie->stop();
            return true;
        }
        if (movie->halted()) {
            // Paused or at its end: the frames stand still until a command,
            // and the control says when that comes.
            if (frameprogress::finished(current, total)) {
                emit click(serial);
                return true;
            }
            if (!waitchange(seen))
                return false;
            continue;
        }
        if (!pause(interval))
            return false;
        // Frames read before the pause speak only for the item they were
        // read for, and a seek may have moved it since.
        if (!stillcurrent(serial))
            return true;
        if (frameprogress::finished(current, total)
            && frameprogress::finished(movie->currentframe(), movie->totalframes())) {
            emit click(serial);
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
