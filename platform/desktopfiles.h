#pragma once

#include <QString>

// Start with the session and the SWF association the freedesktop way: an
// XDG autostart entry, a desktop entry with the SWF MIME type and the user's
// mimeapps.list default. Only the user's own configuration and data folders
// are written, each file through a temporary name and a rename.

// The user's folders from XDG_CONFIG_HOME and XDG_DATA_HOME (relative values
// are ignored, as the base directory rules say) or their defaults under HOME.
// Empty when neither gives an absolute folder.
struct userfolders {
    QString config;
    QString data;
    static userfolders current();
};

// One argument of an Exec key: quoted, inner quotes, backquotes, dollars and
// backslashes escaped, then escaped once more as a string value, and "%"
// doubled. Empty for a path the key cannot carry (control characters, not
// absolute).
QString execargument(const QString &program);

// The file name shared by the autostart entry and the applications entry.
inline constexpr char desktopid[] = "sunnyleaf.desktop";
inline constexpr char swfmimetype[] = "application/x-shockwave-flash";

// The texts of the two entries for `program`.
QString autostartentry(const QString &program, bool enabled);
QString applicationentry(const QString &program);

// Writes config/autostart/sunnyleaf.desktop; when off the entry stays with
// Hidden=true. False when nothing could be written.
bool writeautostart(const userfolders &folders, const QString &program, bool enabled);

enum class association { unchanged, written, failed };

// Makes the program the default for SWF files: the applications entry and the
// mimeapps.list default. When both already say so for this program, nothing
// is written.
association associateswf(const userfolders &folders, const QString &program);
// Takes the program out as the SWF default; other defaults and the entry
// itself (the desktop menu needs it) stay.
association dissociateswf(const userfolders &folders);

// The first application of `mimetype` in the [Default Applications] group of
// the user's mimeapps.list; empty when none.
QString defaultapplication(const userfolders &folders, const QString &mimetype);
