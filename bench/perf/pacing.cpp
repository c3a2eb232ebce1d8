/*
 * Turns framewatch's pixel log into frame-pacing figures. parse reads each "MS RRGGBB" or "MS end"
 * line into a watchlog, mapping colours to frames through pacingmovie. measure then keeps only the
 * changes from one frame to another and opens a time window at the first settled frame. Over that
 * window it counts the frames shown, the late gaps and the longest still, and compares the movie's
 * progress with its rate.
 */
#include "pacing.h"

#include "pacingmovie.h"

#include <QByteArray>

#include <algorithm>

namespace pacing {

watchlog parse(QByteArrayView text)
{
    watchlog log;
    for (const QByteArray &line : QByteArray(text.data(), text.size()).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 2)
            continue;
        bool ok = false;
        const double ms = fields.at(0).toDouble(&ok);
        if (!ok || ms < 0)
            continue;
        if (fields.at(1) == "end") {
            log.endms = ms;
            continue;
        }
        const uint colour = fields.at(1).toUInt(&ok, 16);
        // The length check requires exactly six hex digits, so a shorter or longer field is
        // skipped even when it parses.
        if (!ok || fields.at(1).size() != 6)
            continue;
        log.samples.append({ms, pacingmovie::frameof(QRgb(colour))});
    }
    return log;
}

result measure(const watchlog &log, double rate, double settleseconds, double windowseconds)
{
    result r;
    if (rate <= 0 || windowseconds <= 0)
        return r;
    // The changes of the picture from one frame to another.
    QList<sample> changes;
    for (const sample &s : log.samples) {
        if (s.frame < 0)
            continue;
        if (changes.isEmpty() || changes.last().frame != s.frame)
            changes.append(s);
    }
    // The settled frame is the frame the movie reaches after SETTLESECONDS: 2 s at 30 fps gives
    // frame 60.
    const int settled = int(settleseconds * rate);
    const auto start = std::find_if(changes.cbegin(), changes.cend(),
                                    [settled](const sample &s) { return s.frame >= settled; });
    if (start == changes.cend())
        return r;
    r.started = true;
    const double from = start->ms;
    const double until = from + windowseconds * 1000;
    // A log that was cut off has no "end", so its last sample's time stands for the watch's end.
    const double seen = log.endms >= 0 ? log.endms : (log.samples.isEmpty() ? from : log.samples.last().ms);
    r.complete = seen >= until;
    const double end = std::min(until, std::max(seen, from));
    r.seconds = (end - from) / 1000;

    const double frametime = 1000 / rate;
    double previous = from;
    double longest = 0;
    const auto gap = [&](double ms) {
        longest = std::max(longest, ms);
        // The log's times are rounded to a tenth of a millisecond.
        if (ms > 2 * frametime + 0.5)
            ++r.late;
    };
    for (auto it = start; it != changes.cend() && it->ms < until; ++it) {
        ++r.shown;
        gap(it->ms - previous);
        previous = it->ms;
        r.lastframe = it->frame;
    }
    // Standing still at the window's end is a gap too.
    gap(end - previous);
    r.firstframe = start->frame;
    r.longestgap = longest / frametime;
    if (r.seconds > 0)
        r.ofrate = r.shown / r.seconds / rate;
    if (previous > from)
        r.clock = (r.lastframe - r.firstframe) / ((previous - from) / 1000) / rate;
    return r;
}

} // namespace pacing
