#pragma once

#include "app/closedecision.h"

#include <QString>

#include <functional>

// Carries out the close button, quit and a system close: the first-run
// marker, the question, and the steps of the plan decideclose() gives. What it
// does to the window, the player and the process goes through the hooks, so
// each road runs in a test without ending the test.
class closeflow
{
public:
    struct hooks {
        std::function<bool()> ask;            // the close question, modal; true when accepted
        std::function<void()> hidewindow;     // hide the window and pause playback
        std::function<void()> stopmedia;      // let go of the playing movie and audio
        std::function<void()> saveplaylist;   // into the user library
        std::function<void()> hidetray;
        std::function<void()> endprocess;     // std::_Exit(0) when not set
    };

    // `folder` holds cache/, Data.db and Data.tmp (the program's folder).
    closeflow(const QString &folder, hooks h);

    // For tests: a scripted answer in place of the dialog, and an end that
    // returns.
    void setask(std::function<bool()> ask) { on.ask = std::move(ask); }
    void setendprocess(std::function<void()> end) { on.endprocess = std::move(end); }

    static QString markerpath(const QString &folder);
    bool markerexists() const;

    // The window's × button.
    closeplan closebutton();
    // The tray menu's quit. Returns only when the plan keeps the program
    // running (or the end hook returns).
    closeplan quit();
    // A close request from outside; the caller lets the window close.
    closeplan systemclose();
    // The event loop has ended without the quit road (after a close from
    // outside, or a quit signal): the catalogue that waits goes in as on
    // that road. The caller saves the playlist and leaves.
    void ended();

private:
    markerstate claimmarker();
    closeanswer askif(closeroad road, markerstate marker);
    void runquit();
    void swapwaiting();

    QString folder;
    hooks on;
};
