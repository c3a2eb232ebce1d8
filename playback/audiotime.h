#pragma once

#include <QString>
#include <QtGlobal>

// The audio player's time text, from milliseconds: "m:ss", or "h:mm:ss" when
// the track lasts an hour or more; "1:05 / 3:20" with a known total, only the
// current time while the total is 0, and empty when both are 0.
namespace audiotime {

QString text(qint64 current, qint64 total);

} // namespace audiotime

// The output level for a volume slider value of 0..100: 0..65500, the same
// for the Flash player and the audio output.
int volumelevel(int value);
