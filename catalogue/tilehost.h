#pragma once

#include "catalogue/catalogue.h"
#include "library/contentitem.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class griditemarea;

// The download tasks that tiles queue and drop. The downloads page implements
// it; until it exists tiles queue nothing.
class downloadqueue
{
public:
    virtual ~downloadqueue() = default;

    // Whether a task for `url` is on the downloads page already.
    virtual bool hastask(const QString &url) const = 0;
    // A new task, not started yet, placed after the last row of the page.
    virtual void queuetask(const ContentItem &item) = 0;
    // Every task for `url` is marked not started and closed, which asks the
    // user and deletes the file.
    virtual void droptasks(const QString &url) = 0;
    // "下载全部": the items `read` gives (run off the GUI thread; nullopt
    // when the catalogue could not be read) are offered at once. The user
    // is told how many will be queued and how many are downloaded already;
    // on "确定" those neither downloaded nor on the page are queued.
    virtual void offerall(std::function<std::optional<QList<ContentItem>>()> read) = 0;
};

// The main page stack's pages, by their index in it; the main window and the
// tiles share them.
enum class mainpage {
    categorystack = 0, // the category pages
    collect = 1,       // the favourites
    down = 2,          // the downloads
    search = 3,        // the search results
    soft = 4,          // the featured page
    video = 5,         // the player
    nocollect = 6,     // the picture shown without favourites
    nodown = 7,        // the picture shown without downloads
    audio = 8,         // the album page
    localsoft = 9,     // the featured page's stand-in while offline: the downloads as tiles
};

// The category page index that keeps the category page shown.
inline constexpr int shownpageindex = 888;

// What tiles and category pages need from the main window. The main window
// implements it and registers itself while it exists; tests register their
// own.
class tilehost
{
public:
    virtual ~tilehost() = default;

    // The player's playlist, rows of (name, key): replaced as a whole by
    // `rows` with row `current` current and selected (-1: none), or one row
    // added at its end.
    virtual void setplaylist(const QList<playlistentry> &rows, int current) = 0;
    virtual void appendtoplaylist(const QString &name, const QString &key) = 0;
    // The page the main page stack shows, and a switch to another.
    virtual mainpage shownmainpage() const = 0;
    virtual void showmainpage(mainpage page) = 0;

    // The playlist holds the clicked item `url` of category `dir` as its one,
    // current row: once read, the whole category, newest first, is put around
    // it, so it stays the current row. Nothing happens when the playlist has
    // changed in between.
    virtual void queuecategory(int dir, const QString &url) = 0;
    // The category pages in creation order and the one shown.
    virtual QList<griditemarea *> categorypages() const = 0;
    virtual griditemarea *currentcategorypage() const = 0;
    // Position of the page registered under `key` ("daquanhead"), -1 if none.
    virtual int pageindexof(const QString &key) const = 0;

    // Shows category page `index` (shownpageindex keeps it) with fresh
    // thumbnails and marks.
    virtual void showpage(int index) = 0;
    // Shows the current page again so marks and lists follow a change.
    virtual void refreshpage() = 0;

    // Play requests: through the advertisement countdown, or straight away.
    virtual void adplay(int row) = 0;
    virtual void play(int row) = 0;
    // Opens the album page for an album tile.
    virtual void gotoaudiolayer(const QString &items, const QString &image) = 0;
    // A game fills the player: an open playlist panel is closed for it.
    virtual void closeplaylistpanel() = 0;
    // A click on a tile whose row was refused (its url or picture named
    // another host, a local file, ...): the user is told it cannot be had.
    virtual void tellunavailable(const QString &name) = 0;

    // Null while there are no download tasks to queue into.
    virtual downloadqueue *downloads() = 0;

    // The hosts are known to be down: tiles of items not downloaded look
    // faded and a click only says so (tellneedsnetwork), and no thumbnail
    // that is not cached is asked for.
    virtual bool offline() const { return false; }
    virtual void tellneedsnetwork(const QString &name) { Q_UNUSED(name); }

    static tilehost *current();
    static void setcurrent(tilehost *host);
};
