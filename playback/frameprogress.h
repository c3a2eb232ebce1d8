#pragma once

#include <QString>

// Pure arithmetic of the Flash progress display; frame numbers count from 0.
namespace frameprogress {

// The Flash movies are timed at a fixed rate, whatever the file says.
inline constexpr int framespersecond = 15;

// The progress slider's range.
inline constexpr int fullscale = 1000;

// current * 1000 / total (integer division); 0 when total is 0 or less.
int permille(int current, int total);

// "mm:ss/mm:ss" for the current and total frames; minutes do not wrap at an
// hour.
QString timetext(int current, int total);

// True once the movie counts as ended: its progress is above 990, or it
// stands on its last frame. The second half is needed because frames count
// from 0: a movie of fewer than about a hundred frames never gets above 990
// and would never hand over to the next item. A single-frame movie (often a
// game) cannot be told from a finished one and never ends.
bool finished(int current, int total);

} // namespace frameprogress
