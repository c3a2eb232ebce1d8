#pragma once

// What closing or quitting does, decided from three facts only, so every
// combination can be checked without a window.

// The first-run marker before the road starts.
enum class markerstate {
    present,     // the user has closed or quit before
    created,     // was missing and has just been created: the question is asked
    uncreatable, // was missing and could not be created (no cache folder)
};

// How the close question was answered; notasked when it was not shown.
enum class closeanswer { notasked, accepted, rejected };

// The three ways the window is closed.
enum class closeroad {
    closebutton, // the window's own × button
    quitaction,  // the tray menu's quit (and the close button's quit road)
    systemclose, // a close request from outside the program
};

enum class closeaction {
    nothing,    // the window stays as it is
    hide,       // into the tray; playback paused
    quit,       // swap, save, end the process
    closewindow // save the playlist (unless told not to), let the window close
};

struct closeplan {
    closeaction action = closeaction::nothing;
    bool warn = false;         // the line of slashes: the marker could not be made
    bool saveplaylist = false; // before the action
};

// Whether the close question is shown on `road` with `marker`.
bool asksquestion(closeroad road, markerstate marker);

// `quitmode` is the stored value after the question (absent: false).
closeplan decideclose(closeroad road, markerstate marker, bool quitmode, closeanswer answer);
