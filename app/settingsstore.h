#pragma once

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
