#pragma once

#include "library/contentitem.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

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
// each operation (no pages, empty lists, the "error" record, kind -1).
// GUI thread only.

// Receives the category pages built at start-up by catalogue::loaddirectory.
// The main window implements it; calls come in this order for each directory
// row i (rows ordered by kind 1 to 4):
//   addpagekey(key, i), then, if Data.db could be opened for the category,
//   appendplaylist(dir, ...) for a play list category with rows, and
//   addcategorypage(i, dir, rows).
class cataloguesink
{
public:
    virtual ~cataloguesink() = default;

    // Directory row `index` names its page `key` ("gushihead", ...). Navigation
    // finds pages by key through this index.
    virtual void addpagekey(const QString &key, int index) = 0;

    // Entries to append, in order (newest first), to the play list of category
    // `dir`. Only the categories 5, 9, 10, 11, 34, 36, 6, 7, 8 and 15 have one.
    virtual void appendplaylist(int dir, const QList<playlistentry> &entries) = 0;

    // A new category page to append to the page list, built for directory row
    // `index`: every row of category `dir`, newest first, with `path` empty.
    // The page shows the first 20 and pages through the rest with querypage;
    // its item count is rows.size(), and the last row gives its `cat` and `dir`
    // (`dir` the argument when the category is empty).
    // The page's own position is the length of the page list before appending.
    // When Data.db cannot be opened for a category no page is added, so the
    // pages after it sit one position lower than their index in the page map;
    // that is how the client has always behaved, and navigation relies on the
    // page map alone.
    virtual void addcategorypage(int index, const QString &dir, const QList<ContentItem> &rows) = 0;
};

// Plain holder of what loaddirectory delivers, for the main window until the
// category pages exist, and for tests.
class cataloguestate : public cataloguesink
{
public:
    struct page
    {
        int index = 0; // directory row the page was built for
        QString dir;
        QList<ContentItem> rows;
    };

    QMap<QString, int> pagemap;
    QMap<int, QList<playlistentry>> playlists;
    QList<page> pages; // in page list order

    void addpagekey(const QString &key, int index) override;
    void appendplaylist(int dir, const QList<playlistentry> &entries) override;
    void addcategorypage(int index, const QString &dir, const QList<ContentItem> &rows) override;
};

// Category number and name of an audio album, looked up by its thumbnail.
struct albuminfo
{
    qint32 dir = 0;
    QString name;
};

namespace catalogue {

// Start-up: every directory row of kind 1 to 4, ordered by kind, gets a page
// key and a page (buildpage). Connection "larch".
void loaddirectory(cataloguesink &sink);

// One category page and, for the play list categories, its play list.
// `dir` is the category number as text, `index` the directory row.
void buildpage(cataloguesink &sink, const QString &dir, int index);

// Page `page` (from 1) of category `dir`, newest first, at most `size` items.
QList<ContentItem> querypage(int dir, int page, int size);

// The item stored under `url`, with the eighth column in `path`; the "error"
// record when there is none.
ContentItem finditem(const QString &url);

// The kind of the item stored under `url` (a NULL kind reads as 0); -1 when
// there is none or the catalogue cannot be opened.
int findcat(const QString &url);

// The suggestion and search statements; their one bound value is the text
// wrapped in "%" (the search worker runs them on its own connection).
extern const QString suggeststatement;
extern const QString searchstatement;

// Columns 0 to 6 of a `data` row; `path` stays empty.
ContentItem readitem(const QSqlQuery &query);

// Up to 7 names containing `text`, one per url; items without a kind are left
// out.
QStringList suggestnames(const QString &text);

// Items whose name contains `text`, one per url, albums left out; no order.
// nullopt when the catalogue cannot be opened (the search page then keeps its
// previous results).
std::optional<QList<ContentItem>> searchitems(const QString &text);

// The tracks of an album by their `point` values, "12,15,20", newest first.
// An unusable id list gives no rows; nullopt when the catalogue cannot be
// opened (the album page then keeps its previous tiles). Connection "larch".
std::optional<QList<ContentItem>> albumitems(const QString &ids);

// The album row that carries thumbnail `pic`; dir 0 and an empty name when
// there is none. Connection "larch".
albuminfo findalbum(const QString &pic);

// Cuts the id list out of an album's url: after "idlist" and the two
// characters that follow it (usually ='), up to the next apostrophe. Empty when
// either is missing.
QString albumidlist(const QString &itemstext);

} // namespace catalogue
