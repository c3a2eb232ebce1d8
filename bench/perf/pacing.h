#pragma once

#include <QByteArrayView>
#include <QList>

// Frame pacing from a log of pixel changes (framewatch's output): how many
// of a movie's frames were shown, against its own rate, and the longest time
// the picture stood still.
namespace pacing {

struct sample
{
    double ms = 0;
    int frame = -1; // -1: not a frame of the movie
};

struct watchlog
{
    QList<sample> samples;
    double endms = -1; // when the watch ended; -1 when the log was cut off
};

// Reads "MS RRGGBB" lines, decoding each colour to the frame it shows, and
// the closing "MS end". Lines of any other form are skipped.
watchlog parse(QByteArrayView text);

struct result
{
    bool started = false; // the movie reached the settled frame in the log
    bool complete = false; // the watch lasted the whole window
    int shown = 0; // frames that came up on the screen in the window
    double seconds = 0; // length of the window the log covers
    double ofrate = 0; // frames shown per second / the movie's rate
    double longestgap = 0; // longest time between two frames, in frame times
    int late = 0; // gaps longer than two frame times
    double clock = 0; // frames the movie went on per second, first to last shown / its rate
    int firstframe = -1;
    int lastframe = -1;
};

// Measures WINDOWSECONDS from the first change to a frame at or past
// SETTLESECONDS into the movie. A frame counts when the picture changes to
// it; a picture that is no frame (a blank page, something drawn over the
// movie) counts nothing, and the frame after it counts only if it differs.
result measure(const watchlog &log, double rate, double settleseconds, double windowseconds);

} // namespace pacing
