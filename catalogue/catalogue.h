#pragma once

#include "library/contentitem.h"
#include "library/playlisttable.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <optional>

class QSqlQuery;

// Access to the catalogue, Data.db in the current directory.
//
// Every operation is self-contained: it registers its own connection, opens the
// file, runs one statement, reads what it needs and removes the connection
// again, so no connection outlives a call. The file is opened read-only: the
// client never writes the catalogue, and a missing file stays missing instead
// of being created empty by the open. Values are bound, never pasted into the
// statement, so an apostrophe in a search word or url is just a character.
//
// Failures are silent: a missing or broken catalogue gives the empty result of
// each operation (no pages, empty lists, the "error" record, no kind).
// GUI thread only, unless an operation says otherwise.

// One row of the directory: a category page to build.
struct directoryentry
{
    QString dir; // category number, as text (it is compared as text)
    QString key; // page key ("gushihead", ...); navigation finds pages by it
};

// What a category page needs before it is used: its first page of rows, how
// many rows it has, and its last row's kind and number (the kind decides the
// row width of later pages).
struct categorysummary
{
    int count = 0;
    itemkind cat = itemkind::track; // kind of the last row, newest first; a track when empty or NULL
    int dir = 0; // category of that row; the page's own number when empty
    QList<ContentItem> firstpage; // up to `pagesize` rows, newest first
};

// Category number and name of an audio album, looked up by its thumbnail.
struct albuminfo
{
    qint32 dir = 0;
    QString name;
};

namespace catalogue {

// Start-up: every directory row of songs, stories, games or albums (stored
// 1 to 4), ordered by kind; rows of equal kind in the order the file yields
// them. Connection "larch".
QList<directoryentry> readdirectory();

// The summaries of `entries`, in order, handed one by one to `each` with the
// entry's position. The counts and last rows of all categories come from one
// pass over the file, so a catalogue without an index on `dir` is scanned once
// for them, not once per category; each first page is the querypage
// statement. Stops early when `stop` becomes true. Safe on any thread: the
// connection is its own. Returns whether the file opened.
bool summarise(const QList<directoryentry> &entries, int pagesize,
               const std::function<void(int, const categorysummary &)> &each,
               const std::atomic<bool> *stop = nullptr);

// Every item of category `dir` as (name, url), newest first; what a song or
// story click queues. nullopt when the file cannot be opened. Safe on any
// thread.
std::optional<playlisttable> categoryplaylist(int dir);

// Page `page` (from 1) of category `dir`, newest first, at most `size` items.
// The category pages read it through pagereader, off the GUI thread.
QList<ContentItem> querypage(int dir, int page, int size);
// Its statement; it binds the category as text, the offset and the size.
extern const QString pagestatement;

// How many items of a category "下载全部" offers at most, newest first: more
// than any category a child listens through, fewer than would flood a page.
inline constexpr int downloadalllimit = 2000;
// The first downloadalllimit items of category `dir`, newest first; nullopt
// when the catalogue cannot be read. Safe on any thread.
std::optional<QList<ContentItem>> categoryitems(int dir);

// The item stored under `url`, with the eighth column in `path`; the "error"
// record when there is none.
ContentItem finditem(const QString &url);

// The kind of the item stored under `url` (a NULL kind reads as a track);
// none when there is no such item or the catalogue cannot be opened.
std::optional<itemkind> findcat(const QString &url);

// Of `urls`, those some row is stored under; empty when the catalogue cannot
// be opened. On a connection of its own, so any thread may ask.
QSet<QString> knownurls(const QStringList &urls);

// The suggestion and search statements; their one bound value is the text
// wrapped in "%" (the search worker runs them through readrows).
extern const QString suggeststatement;
extern const QString searchstatement;

// Up to 7 names containing `text`, one per url; items without a kind are left
// out.
QStringList suggestnames(const QString &text);

// Items whose name contains `text`, one per url, albums left out; no order.
// nullopt when the catalogue cannot be opened (the search page then keeps its
// previous results).
std::optional<QList<ContentItem>> searchitems(const QString &text);

// How much of an album's id list is read: a row listing more is not an
// album anyone browses, and every id is a row on the page.
inline constexpr int albumidlimit = 2000;
inline constexpr qsizetype albumtextlimit = 64 * 1024;

// The tracks of an album by their `point` values, "12,15,20", newest first.
// Only the first albumidlimit ids within the first albumtextlimit characters
// count; the rest is ignored with a log line. An unusable id list gives no
// rows; nullopt when the catalogue cannot be opened (the album page then
// keeps its previous rows). Safe on any thread: the connection ("larch" and
// a number) is its own.
std::optional<QList<ContentItem>> albumitems(const QString &ids);

// The album row that carries thumbnail `pic`; dir 0 and an empty name when
// there is none. Safe on any thread, like albumitems.
albuminfo findalbum(const QString &pic);

// What a statement of readrows came to.
struct readoutcome
{
    bool opened = false;   // the file opened
    // The statement ran to its end, or to where the rows were enough,
    // without an error and without being stopped.
    bool complete = false;
    QString error;         // why not, once opened
};

// For the readers off the GUI thread: `statement` with `values` bound, on a
// read-only connection opened for this call alone, so a catalogue replaced on
// disk is read afresh. Once `*stop` is true SQLite ends the statement at its
// next check; when it already is, the statement does not start. `began` runs
// before the statement starts; `row` gets each row until it returns false.
// Safe on any thread.
readoutcome readrows(const QString &statement, const QVariantList &values, const std::atomic<bool> *stop,
                     const std::function<void()> &began, const std::function<bool(const QSqlQuery &)> &row);

// Cuts the id list out of an album's url: after "idlist" and the two
// characters that follow it (usually ='), up to the next apostrophe. Empty when
// either is missing.
QString albumidlist(const QString &itemstext);

} // namespace catalogue
