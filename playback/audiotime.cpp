/*
 * Formats player times from milliseconds and scales the volume slider value.
 */
#include "playback/audiotime.h"

namespace audiotime {

namespace {

QString format(qint64 ms, bool withhours)
{
    const qint64 hours = ms / 3600000 % 60;
    const qint64 minutes = ms / 60000 % 60;
    const qint64 seconds = ms / 1000 % 60;
    if (withhours)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

} // namespace

QString text(qint64 current, qint64 total)
{
    if (current == 0 && total == 0)
        return {};
    // Both times use the total's format, so 65 seconds into a two-hour track reads 0:01:05.
    const bool withhours = total >= 3600000;
    QString result = format(current, withhours);
    if (total != 0)
        result += QStringLiteral(" / ") + format(total, withhours);
    return result;
}

} // namespace audiotime

int volumelevel(int value)
{
    // The scale is linear: 50 gives 32750 and 100 gives 65500.
    return value * 65500 / 100;
}
