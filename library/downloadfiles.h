#pragma once

#include "library/itemkind.h"

#include <QString>
#include <QtGlobal>

// Where downloads go and what they are called. Pure functions, no file access
// except uniquename().
namespace downloadfiles {

// "download/儿歌/", "download/故事/" or "download/游戏/" for songs, stories and
// games, relative to the working directory; empty for every other kind.
QString folderof(itemkind cat);

// A file name made from a display name that stays inside its folder and can
// be created: '/', '\', control characters and lone surrogates become '_', a
// leading dot becomes '_' (no hidden files), an empty name becomes "_", and
// the result is cut at a character boundary so that it plus `reserve` bytes
// (the extension, a uniqueness suffix) fits in 255 bytes of UTF-8. A name that
// is already safe comes back unchanged.
QString safename(const QString &name, int reserve = 16);

// `base`, or `base (2)`, `base (3)`... : the first for which neither
// folder + it + ".swf" nor folder + it + ".tmp" exists.
QString uniquename(const QString &folder, const QString &base);

// Removes the ".tmp" files a previous run left in the download folders (it
// ended while downloading). Only one instance runs, so none is in use.
void removeleftovers();

// The size column: 12345678 -> "12.345M", 999999 -> "999K", 512 -> "0K"; an
// unknown (negative) size is "0K".
QString sizetext(qint64 bytes);

} // namespace downloadfiles
