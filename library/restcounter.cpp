/*
 * Counts play and break time in milliseconds from the steady clock, taking only the day from the
 * wall clock. Every call that changes what counts (setrules, setplaying, setvisible, endlock,
 * allow) runs update() first, so time already passed is booked under the old state before the new
 * one applies. restore() and state() convert to and from the stored seconds.
 */
#include "library/restcounter.h"

#include <QTime>

#include <algorithm>
#include <chrono>

namespace {

constexpr qint64 minute = 60 * 1000;
constexpr qint64 oneday = 24 * 60 * minute;
// A stored figure beyond two days is nobody's play: cut to that.
constexpr qint64 storedmax = 2 * 24 * 60 * 60;
constexpr int maxahead = 31;

// Clamps stored seconds to 0..storedmax, then converts them to milliseconds: 200000 becomes
// 172800000, and -5 becomes 0.
qint64 bounded(qint64 seconds)
{
    return std::clamp<qint64>(seconds, 0, storedmax) * 1000;
}

} // namespace

restcounter::clock restcounter::clock::system()
{
    clock c;
    c.wall = [] { return QDateTime::currentDateTime(); };
    c.steadyms = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    return c;
}

restcounter::restcounter(clock source)
    : source(std::move(source))
{
    // The steady baseline starts here, so the first update() counts only the time since
    // construction.
    lastms = this->source.steadyms();
    day = this->source.wall().date();
}

void restcounter::setrules(const restrules &rules)
{
    update();
    set.dailyminutes = std::max(0, rules.dailyminutes);
    set.breakevery = std::max(0, rules.breakevery);
    set.breakminutes = std::max(0, rules.breakminutes);
    if (!breakson()) {
        breakleft = 0;
        sincebreak = 0;
    } else {
        // A shorter break length takes effect at once: a break with 20 minutes left under a new
        // 10-minute rule has 10 minutes left.
        breakleft = std::min(breakleft, set.breakminutes * minute);
    }
}

bool restcounter::breakson() const
{
    return set.breakevery > 0 && set.breakminutes > 0;
}

bool restcounter::daylocked() const
{
    // extra moves the limit: 60 daily minutes plus 15 minutes of extra lock once played reaches
    // 4500000 ms.
    return set.dailyminutes > 0 && played >= set.dailyminutes * minute + extra;
}

void restcounter::restore(const playday &stored)
{
    lastms = source.steadyms();
    const QDateTime now = source.wall();
    day = now.date();
    played = extra = sincebreak = breakleft = idle = 0;
    // A day far ahead is no clock set back but a row that is not one.
    if (!stored.day.isValid() || stored.day < day || stored.day > day.addDays(maxahead))
        return;
    day = stored.day;
    played = bounded(stored.seconds);
    extra = bounded(stored.extra);
    sincebreak = bounded(stored.sincebreak);
    // breakson() reads the rules already set, so setrules() must come before restore() or a stored
    // break is dropped.
    breakleft = breakson() ? std::min(bounded(stored.breakleft), set.breakminutes * minute) : 0;
    // The program was closed meanwhile: that much of the break is over.
    if (breakleft > 0 && stored.written.isValid() && stored.written < now)
        breakleft = std::max<qint64>(0, breakleft - stored.written.msecsTo(now));
}

playday restcounter::state() const
{
    playday now;
    now.day = day;
    now.seconds = played / 1000;
    now.extra = extra / 1000;
    now.sincebreak = sincebreak / 1000;
    // Rounded up, so 1 ms left of a break saves as 1 second and a reload still finds the break
    // running.
    now.breakleft = (breakleft + 999) / 1000;
    now.written = source.wall();
    return now;
}

void restcounter::setplaying(bool on)
{
    update();
    playing = on;
}

void restcounter::setvisible(bool on)
{
    update();
    visible = on;
}

void restcounter::rollday()
{
    const QDate today = source.wall().date();
    if (!today.isValid() || today <= day)
        return;
    day = today;
    played = 0;
    extra = 0;
}

void restcounter::update()
{
    const qint64 now = source.steadyms();
    const qint64 delta = std::max<qint64>(0, now - lastms);
    lastms = now;
    rollday();
    // While a break runs, time only shortens it, and nothing counts as play; once the break ends,
    // sincebreak starts over.
    if (breakleft > 0) {
        breakleft -= delta;
        if (breakleft <= 0) {
            breakleft = 0;
            sincebreak = 0;
        }
        return;
    }
    if (counting() && !daylocked()) {
        played += delta;
        sincebreak += delta;
        idle = 0;
    } else {
        // Stopping for as long as a break lasts is a break.
        idle += delta;
        if (breakson() && idle >= set.breakminutes * minute)
            sincebreak = 0;
    }
    // Reaching breakevery minutes of play starts a full break: with breakevery 30, one starts at
    // sincebreak 1800000 ms. No break starts while the day is locked.
    if (breakson() && !daylocked() && sincebreak >= set.breakevery * minute) {
        breakleft = set.breakminutes * minute;
        sincebreak = 0;
        idle = 0;
    }
}

restcounter::lock restcounter::locked() const
{
    if (daylocked())
        return lock::day;
    if (breakleft > 0)
        return lock::rest;
    return lock::none;
}

qint64 restcounter::secondsleft() const
{
    switch (locked()) {
    case lock::rest:
        return (breakleft + 999) / 1000;
    case lock::day: {
        const QDateTime now = source.wall();
        // The counted day, which a clock set back may have left behind.
        const QDateTime next(std::max(day, now.date()).addDays(1), QTime(0, 0));
        return std::max<qint64>(0, now.secsTo(next));
    }
    default:
        return 0;
    }
}

void restcounter::endlock()
{
    update();
    if (daylocked())
        extra += oneday;
    breakleft = 0;
    sincebreak = 0;
    idle = 0;
}

void restcounter::allow(int minutes)
{
    update();
    const qint64 more = std::max(0, minutes) * minute;
    if (daylocked())
        extra = played - set.dailyminutes * minute + more;
    if (breakleft > 0) {
        breakleft = 0;
        // Leaves `minutes` of play before the next break: breakevery 30 and allow(10) set
        // sincebreak to 20 minutes.
        sincebreak = breakson() ? std::max<qint64>(0, set.breakevery * minute - more) : 0;
    }
    idle = 0;
}
