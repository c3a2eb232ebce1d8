/*
 * Picks the playlist row to play after or before the current one for each play mode, keeping no
 * player state. Both directions first go through one shared helper for the empty, random and
 * out-of-range cases, then apply their own rule per mode.
 */
#include "playback/playorder.h"

#include <QDateTime>

#include <optional>
#include <random>

namespace playorder {

namespace {

// The cases both directions share: an empty playlist, the random mode, and
// no current row (or one removed meanwhile), which starts at the top.
std::optional<int> sharedrow(playmode mode, int cur, int count, qint64 seconds)
{
    if (count <= 0)
        return -1;
    if (mode == playmode::random) {
        std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(seconds));
        return static_cast<int>(generator() % static_cast<unsigned>(count));
    }
    if (cur < 0 || cur >= count)
        return 0;
    return std::nullopt;
}

} // namespace

int nextrow(playmode mode, int cur, int count, qint64 seconds)
{
    // The test is on presence, not value: a held -1 or 0 still returns here.
    if (const std::optional<int> row = sharedrow(mode, cur, count, seconds))
        return *row;
    switch (mode) {
    case playmode::singleloop:
        return cur <= count - 1 ? cur : count - 1;
    case playmode::listloop:
        // Wraps around: current row 4 of 5 rows gives 0.
        return cur < count - 1 ? cur + 1 : 0;
    default:
        return cur;
    }
}

int previousrow(playmode mode, int cur, int count, qint64 seconds)
{
    if (const std::optional<int> row = sharedrow(mode, cur, count, seconds))
        return *row;
    switch (mode) {
    case playmode::singleloop:
        return cur == 0 ? 0 : count - 1;
    case playmode::listloop:
        // Wraps back: current row 0 of 5 rows gives 4.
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
