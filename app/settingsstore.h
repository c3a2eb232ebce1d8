#pragma once

#include "library/restcounter.h"

#include <QString>

// The user's settings, kept in QSettings("oakmirror", "soft") in the native
// format and opened through opensettings, which sets an unreadable file
// aside. Every read and write opens the store and closes it again, so
// nothing is cached between dialogs.
struct storedsettings {
    bool autorun = false;     // start with the desktop session
    bool linkswf = false;     // SWF files open with the program
    bool quitmode = false;    // the close button hides into the tray
    bool updatecheck = false; // the start-up update check is shown
    int downthread = 0;       // as entered; 0 when never stored
};

storedsettings readsettings();
// Writes the keys in the order autorun, linkswf, quitmode, updatecheck,
// downthread.
void writesettings(const storedsettings &values);

bool readquitmode();
void writequitmode(bool hide);

// The rest time, group "rest": the keys dailyminutes, breakevery,
// breakminutes (minutes; absent or out of range: 0, off) and pin (the
// parent's PIN as restpin::hash keeps it; absent: none).
struct restsettings {
    restrules rules;
    QString pin;
};
restsettings readrest();
// Writes the three figures, and the PIN unless it is empty (an empty one
// keeps what is stored).
void writerest(const restsettings &values);
// The largest figure each key takes: a day, and a break of four hours.
inline constexpr int maxrestminutes = 24 * 60;
inline constexpr int maxbreakminutes = 4 * 60;
