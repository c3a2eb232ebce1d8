#pragma once

#include "library/contentitem.h"
#include "library/playlisttable.h"
#include "library/restcounter.h"

#include <QList>
#include <QSet>

#include <functional>
#include <QString>
#include <QStringList>

// The user's own library in "userinfo.db" (relative to the current directory):
// favourites (table collect), finished downloads (table download) and the
// Flash playlist saved at quit (table playlist).
//
// Every call opens its own connection and removes it before returning, so no
// connection is held between calls. All calls belong on the GUI thread.
// Failures never reach the user: look-ups give false, finddownload gives a
// record named "error", lists come back empty and writes return false. A
// failed write is logged (category sunnyleaf.library).
//
// `url` is the key of every look-up and delete. The tables have no unique
// constraint; callers check iscollected/isdownloaded before adding.

namespace userlibrary {

// Creates userinfo.db with the tables collect, download and playlist when the
// file does not exist yet. An existing file that is empty, not a database,
// fails SQLite's quick check or lacks collect or download is renamed to
// "userinfo.db.damaged-<date>-<time>" (never over an earlier copy, never
// deleted) and a new one is created in its place; a sound file is left alone.
// Only the favourites and downloads are checked here, so a start does not pay
// for a long saved playlist: userdbdamaged() checks the whole file later.
void createuserdb();
// Whether SQLite's check finds userinfo.db damaged anywhere; `fault` says how.
// A missing, busy or unreadable file is not damaged. Also safe on another
// thread; it reads the whole file.
bool userdbdamaged(QString *fault = nullptr);
// What createuserdb() does with a damaged file: set aside, a new one started.
void replacedamaged(const QString &fault);

bool iscollected(const QString &url);
bool addcollect(int dir, itemkind cat, const QString &name, int point, const QString &time,
                const QString &url, const QString &pic);
// Deletes every favourite row with this url.
bool removecollect(const QString &url);
// Every favourite in stored order; `path` is empty.
QList<ContentItem> listcollect();

bool isdownloaded(const QString &url);
// The first download row for this url with its local path, or the record
// {0, 0, "error", 0, "", "", "", ""} when there is none.
ContentItem finddownload(const QString &url);
bool adddownload(int dir, itemkind cat, const QString &name, int point, const QString &time,
                 const QString &url, const QString &pic, const QString &path);
// Deletes every download row with this url (the file on disk is the caller's).
bool removedownload(const QString &url);
// Every finished download in stored order, with its path.
QList<ContentItem> listdownloads();

// Of `urls`, those in the download table and those in the favourites table:
// the marks of a page of tiles in two look-ups rather than two per tile.
struct marks
{
    QSet<QString> downloaded;
    QSet<QString> collected;
};
marks marksof(const QStringList &urls);

// The saved Flash playlist travels as the same (name, key) entries as the
// category play lists: `first` is the row's display text, `second` its key,
// the item's url or, for a file the user gave, its file: URL.
//
// Replaces the saved playlist with `rows`, first to last. Either the whole new
// list is stored or the previous one stays as it was. The list is marked as
// one whose files of the user's are keyed by file: URLs (table playlistkeys).
// Whether the rows were stored. Also safe on another thread (playlistsaver).
bool saveplaylisttable(const playlisttable &rows);
void saveplaylists(const QList<playlistentry> &rows);
// The saved playlist in row order; empty when there is none. Also safe on
// another thread (the window restores a long list off its own).
// `fileurlkeys`: whether the list carries the mark above.
playlisttable loadplaylisttable(bool *fileurlkeys = nullptr);
QList<playlistentry> loadplaylist();

// A saved playlist as it comes back, and which of its rows are files the user
// gave (ascending); every other row is a catalogue row, which never plays a
// file of this machine.
struct savedplaylist
{
    playlisttable rows;
    QList<int> userfiles;
    // The rows differ from the file's form (a list of an earlier version):
    // worth saving again.
    bool changed = false;
};
// The user's files of `rows`. A marked list keys them by file: URLs. A list of
// an earlier version keyed them by absolute paths, as the catalogue keys its
// rows: there a path counts as the user's when it names a file here
// (`isfile`) that `catalogued` (of the given paths, those the catalogue
// lists) does not know, as those versions decided when it played; such a row
// comes back keyed by its file: URL.
savedplaylist userfilesof(playlisttable rows, bool fileurlkeys, const std::function<bool(const QString &)> &isfile,
                          const std::function<QSet<QString>(const QStringList &)> &catalogued);
// The saved playlist read and judged as above; also safe on another thread.
savedplaylist loadsavedplaylist(const std::function<QSet<QString>(const QStringList &)> &catalogued);

// The play time of the latest day stored (table playtime), or a day at zero
// when there is none, the table is missing or a row is not one. A file SQLite
// finds damaged says so through `damaged`, with `fault` saying how; the
// caller sets it aside with replacedamaged().
struct storedplay
{
    playday day;
    bool damaged = false;
    QString fault;
};
storedplay readplaytime();
// Writes `day`'s row, over an earlier one of the same day, and forgets days
// long past. A table of another shape is made anew. Safe on another thread
// with a connection name of its own (`connection`).
bool saveplaytime(const playday &day, const QString &connection);

} // namespace userlibrary
