#pragma once

#include <QString>

// A program the package manager installed lives in a folder the user cannot
// write (/usr/lib/sunnyleaf). The package puts a marker file beside it; such a
// program keeps its data in the user's own folder and never replaces itself.

// The marker's file name, beside the program.
inline constexpr char packagedmarker[] = "packaged";

// The program in `programfolder` was installed by the package manager: the
// marker is a regular file there.
bool packagedprogram(const QString &programfolder);

// Where a packaged program keeps the user's data: sunnyleaf/ under
// $XDG_DATA_HOME when that is absolute, else under ~/.local/share. Empty when
// neither names a folder (no absolute HOME).
QString packageduserfolder();

struct userlayout
{
    bool ok = false;
    // The folder was made now: this user's first start.
    bool first = false;
    // What went wrong, with the system's words, when not ok.
    QString failure;
};

// Lays out `home` the way an installer lays out a program folder: cache/,
// the three download folders, the catalogue copied from the package when the
// user has none (the program refreshes it itself afterwards) and the
// package's placeholder movie, which a newer package replaces. Files are
// copied to a temporary name and renamed; the user's own files stay.
userlayout layoutuserfolder(const QString &programfolder, const QString &home);
