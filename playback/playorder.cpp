#include "playback/playorder.h"

#include <QDateTime>

#include <random>

namespace playorder {

namespace {

int randomrow(int count, qint64 seconds)
{
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(seconds));
    return static_cast<int>(generator() % static_cast<unsigned>(count));
}

// A row that no longer exists (removed meanwhile) counts as none.
bool valid(int cur, int count)
{
    return cur >= 0 && cur < count;
}

} // namespace

int nextrow(int mode, int cur, int count, qint64 seconds)
{
    if (count <= 0)
        return -1;
    if (mode == random)
        return randomrow(count, seconds);
    if (!valid(cur, count))
        return 0;
    switch (mode) {
    case singleloop:
        return cur <= count - 1 ? cur : count - 1;
    case listloop:
        return cur < count - 1 ? cur + 1 : 0;
    default:
        return cur;
    }
}

int previousrow(int mode, int cur, int count, qint64 seconds)
{
    if (count <= 0)
        return -1;
    if (mode == random)
        return randomrow(count, seconds);
    if (!valid(cur, count))
        return 0;
    switch (mode) {
    case singleloop:
        return cur == 0 ? 0 : count - 1;
    case listloop:
        return cur > 0 ? cur - 1 : count - 1;
    default:
        return cur;
    }
}

qint64 nowseconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace playorder
