/*
 * Turns Flash frame counts into the progress slider value, the time text and the end test.
 */
#include "playback/frameprogress.h"

namespace frameprogress {

namespace {

constexpr int endpermille = 990;

QString clock(int frames)
{
    // At 15 frames a second, frame 900 reads 01:00; a negative frame reads 00:00.
    const int seconds = frames > 0 ? frames / framespersecond : 0;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

int permille(int current, int total)
{
    if (total <= 0 || current <= 0)
        return 0;
    // 64-bit: a long movie times 1000 must not overflow.
    return static_cast<int>(static_cast<long long>(current) * fullscale / total);
}

QString timetext(int current, int total)
{
    return clock(current) + QLatin1Char('/') + clock(total);
}

bool finished(int current, int total)
{
    if (total <= 0)
        return false;
    if (permille(current, total) > endpermille)
        return true;
    // A 50 frame movie on frame 49 is at 980 permille, below the threshold, so only this test ends
    // it.
    return total > 1 && current >= total - 1;
}

} // namespace frameprogress
