#pragma once

#include "library/itemkind.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Where downloads go and what they are called. Pure functions, no file access
// except uniquename().
namespace downloadfiles {

// "download/儿歌/", "download/故事/", "download/游戏/" or "download/音频/" for
// songs, stories, games and audio tracks, relative to the working directory;
// empty for every other kind.
QString folderof(itemkind cat);
// The finished file's extension: ".mp3" for tracks, ".swf" for the rest.
QString extensionof(itemkind cat);
// Where a kind's file lies on the resource host, before the row's url:
// "/mp3file" for tracks, as the player asks for them.
QString hostprefixof(itemkind cat);
// The extension of a download's bytes while they arrive.
inline const QString partextension = QStringLiteral(".part");

// A file name made from a display name that stays inside its folder and can
// be created: '/', '\', control characters and lone surrogates become '_', a
// leading dot becomes '_' (no hidden files), an empty name becomes "_", and
// the result is cut at a character boundary so that it plus `reserve` bytes
// (the extension, a uniqueness suffix) fits in 255 bytes of UTF-8. A name that
// is already safe comes back unchanged.
QString safename(const QString &name, int reserve = 16);

// `base`, or `base (2)`, `base (3)`... : the first for which none of
// folder + it + `extension`, ".part" and ".tmp" exists.
QString uniquename(const QString &folder, const QString &base, const QString &extension = QStringLiteral(".swf"));

// Removes the ".tmp" files of earlier versions and the ".part" files no
// unfinished download holds (`keep`, paths as the download table keeps
// them) from the download folders. Only one instance runs, so none is in
// use.
void removeleftovers(const QStringList &keep = {});

// Whether `part` is a name this program gives a part of a `cat` download:
// its folder, a plain file name, ".part". Anything else read back from
// userinfo.db is not trusted as one.
bool ispartname(const QString &part, itemkind cat);

// The size column: 12345678 -> "12.345M", 999999 -> "999K", 512 -> "0K"; an
// unknown (negative) size is "0K".
QString sizetext(qint64 bytes);

} // namespace downloadfiles
