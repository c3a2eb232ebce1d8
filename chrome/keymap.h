#pragma once

#include <QList>
#include <QString>
#include <Qt>

// What a key does in the main window.
enum class keyaction {
    none,
    playpause,
    seekback,
    seekforward,
    volumeup,
    volumedown,
    previous,
    next,
    fullscreen,      // F11: into full screen, or out of it
    leavefullscreen, // Esc in full screen
    playerescape,    // Esc on the player page: full screen on and off, as it always was
    leavegame,       // Esc in a playing movie: the focus goes back to the player's controls
    search,
    download,
    quit,
    pressbutton,   // Space or Enter on a focused button presses it
    focusnext,     // Tab, from anywhere (a game's view included)
    focusprevious, // Shift+Tab
};

// Where the keyboard focus is, as far as the keys care.
enum class keyfocus {
    general, // the window, a label, nothing in particular
    button,  // a push button or a check box reached by Tab
    text,    // a line edit or a spin box: its keys are its own
    arrows,  // tiles, lists and sliders: the arrows move inside them
    game,    // the movie's view, while a movie plays
};

struct keycontext
{
    keyfocus focus = keyfocus::general;
    bool fullscreen = false;
    // The focus is on the player page (its controls or the page itself).
    bool onplayer = false;
};

// The main window's keys as one table: key, modifiers and context to an
// action, and the texts that name the keys in the settings and the tooltips.
namespace keymap {

// Keypad and shift do not change what a key does; any other modifier not
// in the table makes the key nobody's.
keyaction action(int key, Qt::KeyboardModifiers modifiers, const keycontext &context);

struct row
{
    QString keys;
    QString what;
};
// The table as the settings dialog lists it, one row per action.
QList<row> rows();
// The key of an action for a tooltip ("空格"); empty when it has none.
QString keytext(keyaction action);
// "播放（空格）"
QString tooltip(const QString &name, keyaction action);

} // namespace keymap
