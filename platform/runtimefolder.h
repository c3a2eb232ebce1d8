#pragma once

#include <QString>

// The user's private folder for the program's socket and lock, where no
// other local user can put, take or replace anything:
// - $XDG_RUNTIME_DIR, when it is a folder owned by us that nobody else may
//   enter (no group or other permission bits);
// - otherwise <temporary folder>/sunnyleaf-runtime-<uid>, made with mode 0700,
//   or taken when it is already there as a folder (not a link) of ours,
//   closed to others if it was not;
// - otherwise (another user holds that name) a new folder of a unique name,
//   in which later launches do not find this one.
// Empty when not even that can be made. The same answer for as long as the
// environment and the temporary folder stay the same.
QString userruntimefolder();

// Whether `path` is a folder of ours that nobody else may enter (following
// a link). The check made of $XDG_RUNTIME_DIR.
bool isprivatefolder(const QString &path);

// Sets XDG_RUNTIME_DIR to userruntimefolder() when it is not set, so that Qt
// and the web engine's processes use a folder of the user's own instead of
// warning and guessing. Call before the application object exists.
void ensureruntimefolder();
