/*
 * Times a piece of work several times and returns the middle run in milliseconds; with an even
 * count, sorting leaves the upper of the two middle runs at index size/2.
 */
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

// Median of several runs of `work`, in milliseconds.
inline double medianms(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
