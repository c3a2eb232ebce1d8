#pragma once

#include <QDate>
#include <QDateTime>

#include <functional>

// What the parent set for the rest time (settings group "rest").
struct restrules
{
    int dailyminutes = 0; // play a day; 0: no daily limit
    int breakevery = 0;   // play between breaks; 0: no breaks
    int breakminutes = 0; // how long a break lasts; 0: no breaks
};

// One day's play as userinfo.db keeps it (table playtime), in seconds.
struct playday
{
    QDate day;
    qint64 seconds = 0;    // played that day
    qint64 extra = 0;      // allowed on top of the limit by the parent
    qint64 sincebreak = 0; // played since the last break
    qint64 breakleft = 0;  // of a break under way
    QDateTime written;     // when this was taken
};

// Counts play time against the rules: while something plays and the window
// is seen, per calendar day of local time, with breaks. Durations come from a
// steady clock, so a wall clock set backwards (or forwards) gives no time
// back; the wall clock only says which day it is, and a day never goes back.
// No widgets and no timers: the owner calls update() and reads the lock.
class restcounter
{
public:
    struct clock
    {
        std::function<QDateTime()> wall;  // local time
        std::function<qint64()> steadyms; // never goes back
        static clock system();
    };
    enum class lock { none, rest, day };

    explicit restcounter(clock source = clock::system());

    void setrules(const restrules &rules);
    restrules rules() const { return set; }

    // Where a start finds the day: the same day's (or a later day's, after
    // the clock went back, up to a month) count goes on, and a break under
    // way goes on for what is left of it; an earlier day is forgotten.
    void restore(const playday &stored);
    playday state() const;

    // Each brings the count up to now first.
    void setplaying(bool playing);
    void setvisible(bool visible);
    bool counting() const { return playing && visible; }

    // Counts the time since the last call: play, a break running out, a
    // pause long enough to be a break, a new day.
    void update();

    lock locked() const;
    // Until the lock ends by itself: the rest of the break, or until the
    // next day begins.
    qint64 secondsleft() const;
    qint64 playedseconds() const { return played / 1000; }

    // The parent ends a break, or lifts the day's limit for the rest of the day.
    void endlock();
    // The parent allows `minutes` more play before the next break and the
    // day's end.
    void allow(int minutes);

private:
    bool breakson() const;
    bool daylocked() const;
    void rollday();

    clock source;
    restrules set;
    bool playing = false;
    bool visible = true;
    qint64 lastms = 0;
    QDate day;
    // Milliseconds.
    qint64 played = 0;
    qint64 extra = 0;
    qint64 sincebreak = 0;
    qint64 breakleft = 0;
    qint64 idle = 0;
};
