#pragma once

#include "library/contentitem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class QGridLayout;
class QTabWidget;
class QTimer;
class griditem;

namespace Ui {
class uisearch;
}

// `name` as rich text with every case-sensitive occurrence of `term` in red;
// the rest is escaped, so a name with '<' or '&' shows as written.
QString highlightname(const QString &name, const QString &term);

// Tiles sorted into four tabs by kind: the search results, and (a second
// instance) the favourites. Tab 0 songs, 1 stories, 2 games, 3 audio tracks;
// other kinds get no tile.
//
// Filling places the tiles in slices from the event loop, so thousands of
// results never freeze the window, and a tile's thumbnail is fetched only
// once it is first painted, that is once it comes into view.
class uisearch : public QWidget
{
    Q_OBJECT

public:
    explicit uisearch(QWidget *parent = nullptr);
    ~uisearch() override;

    // The tab of kind `cat`, -1 for kinds without one; tiles per row of a tab.
    static int tabofkind(int cat);
    static int tilesperrow(int tab);

    // The term of the last search; captions highlight it.
    QString searchtext;
    // The tiles placed so far, in list order.
    QList<griditem *> tiles;

    // Removes every tile and deletes it once control is back in the event
    // loop; a fill still under way stops.
    void clear();
    // Search results: captions with the term in red.
    void fill(const QList<ContentItem> &items);
    // Favourites: plain captions, audio tracks with the collected look.
    void fillfavourites(const QList<ContentItem> &records);

    // Whether tiles are still waiting to be placed.
    bool filling() const;
    QTabWidget *tabs() const;
    QGridLayout *grid(int tab) const;
    // Thumbnail loads started since the page was made.
    int loadsstarted() const { return started; }

signals:
    // The first slice of a fill is placed / the last one is.
    void firsttiles();
    void filled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class captions { highlighted, plain };
    void startfill(const QList<ContentItem> &items, captions mode);
    void placeslice();
    void place(const ContentItem &item);
    // Puts the made tiles into their grids.
    void flush();
    void loadthumbnail(griditem *tile);

    Ui::uisearch *ui;
    QTimer *slicer;
    QList<ContentItem> queue;
    qsizetype next = 0;
    captions captionmode = captions::highlighted;
    int placed[4] = {0, 0, 0, 0};
    // Made but not yet in their grid: the tile, its tab and its number there.
    struct pendingtile
    {
        griditem *tile;
        int tab;
        int number;
    };
    QList<pendingtile> unplaced;
    // Tiles whose thumbnail waits for their first paint.
    QSet<griditem *> unseen;
    int started = 0;
};
