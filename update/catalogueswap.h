#pragma once

#include <QString>

// Whether the file at `path` is a catalogue the client can run on: an SQLite
// database that passes a quick integrity check and holds the tables `data` and
// `directory`, with at least one directory row. Opens read-only; never
// changes the file.
bool validcatalogue(const QString &path);

enum class swapoutcome {
    nothingwaiting, // no Data.tmp
    keptwaiting,    // Data.db missing: Data.tmp stays where it is
    swapped,        // Data.tmp is now Data.db
    discarded,      // Data.tmp was not a catalogue and is gone; Data.db unchanged
    failed,         // the rename failed; both files unchanged
};

// Puts `folder`/Data.tmp in place of `folder`/Data.db when it is a valid
// catalogue. One rename, so a crash at any moment leaves the old or the new
// catalogue, never neither and never a mix.
swapoutcome swapcatalogue(const QString &folder);
