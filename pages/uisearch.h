#pragma once

#include "catalogue/caption.h"
#include "catalogue/searchworker.h"
#include "library/contentitem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QWidget>

class QGridLayout;
class QScrollBar;
class QTabWidget;
class QTimer;
class griditem;

namespace Ui {
class uisearch;
}

// Tiles sorted into four tabs by kind: the search results, and (a second
// instance) the favourites. Tab 0 songs, 1 stories, 2 games, 3 audio tracks;
// other kinds get no tile.
//
// Each tab scrolls itself, a row at a time: a scroll bar beside a canvas the
// size of the tab, and tiles only for the rows in view and a row either side,
// placed by hand in their cells and made again when they scroll back in. No
// widget is ever as tall as the result, so a result of any size costs a screen
// of widgets, every row stays reachable, and a tile's thumbnail is fetched
// only once it is first painted.
class uisearch : public QWidget
{
    Q_OBJECT

public:
    explicit uisearch(QWidget *parent = nullptr);
    ~uisearch() override;

    // The tab of kind `cat`, -1 for kinds without one; tiles per row of a tab.
    static int tabofkind(itemkind cat);
    static int tilesperrow(int tab);

    // The term of the last search; captions highlight it.
    QString searchtext;
    // The tiles that exist now (rows in view and a row either side), in list
    // order.
    QList<griditem *> tiles;

    // Removes every tile and deletes it once control is back in the event
    // loop; tiles still to be made are dropped.
    void clear();
    // Search results: captions with the term in red, shown on the first tab
    // that has any.
    void fill(const searchhits &items);
    void fill(const QList<ContentItem> &items);
    // Favourites: plain captions, audio tracks with the collected look.
    void fillfavourites(const QList<ContentItem> &records);

    // Whether tiles in view are still waiting to be made.
    bool filling() const;
    QTabWidget *tabs() const;
    QGridLayout *grid(int tab) const;
    // The widget in a tab's grid that holds its tiles: the tab's view.
    QWidget *canvas(int tab) const;
    // A tab's scroll bar, in rows: its value is the row at the top of the view.
    QScrollBar *scrollbar(int tab) const;
    // Items of a tab, whether or not their tile exists.
    qsizetype count(int tab) const;
    // The item of a tab's `number`th cell; its tile, or nullptr while the
    // cell is out of view.
    ContentItem itemat(int tab, qsizetype number) const;
    griditem *tileat(int tab, qsizetype number) const;
    // Where the `number`th cell of a tab lies on its canvas at the present
    // scroll position.
    QRect cellrect(int tab, qsizetype number) const;
    // The hosts went down or came back: the tiles in view fade or clear,
    // and pictures not fetched meanwhile are asked for.
    void networkchanged(bool offline);
    // Thumbnail loads started since the page was made.
    int loadsstarted() const { return started; }

signals:
    // The first slice of a fill is placed / every tile in view is.
    void firsttiles();
    void filled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class captions { highlighted, plain };
    void startfill(const searchhits &items, captions mode);
    qsizetype lines(int tab) const;
    int pitch(int tab) const;
    int viewheight(int tab) const;
    // The bar's range: every row, the last one at the bottom of the view.
    void setrange(int tab);
    // Moves the tiles of a tab to their cells.
    void placetiles(int tab);
    // Follows the bar to `value`.
    void scrollto(int tab, int value);
    // Which cells each tab wants tiles for; drops the tiles outside.
    void updateview(bool place = true);
    // Makes tiles until the slice has taken its time, `spentns` of it before.
    void placeslice(qint64 spentns = 0);
    bool missing() const;
    // The cells [first, last) of a tab in its view, without the rows either side.
    void viewcells(int tab, qsizetype *first, qsizetype *last) const;
    griditem *make(int tab, qsizetype number);
    void droptile(griditem *tile);
    void listtiles();
    void loadthumbnail(griditem *tile);
    void measure(int tab);

    Ui::uisearch *ui;
    QWidget *canvases[4] = {};
    QScrollBar *bars[4] = {};
    QTimer *slicer;
    captions captionmode = captions::highlighted;
    // Every item given since the last clear, and per tab the indexes into it.
    searchhits items;
    QList<quint32> rows[4];
    // The cell range [first, last) each tab wants tiles for.
    qsizetype wantfirst[4] = {};
    qsizetype wantlast[4] = {};
    QHash<qsizetype, griditem *> made[4];
    // Tile size and the gaps between cells, per tab.
    QSize tilesize[4];
    QSize gap[4];
    // The bar value the tiles of each tab are placed for.
    int placedat[4] = {};
    // Wheel turns short of a notch, per tab.
    int wheelrest[4] = {};
    bool announcefirst = false;
    bool announcefilled = false;
    bool updating = false;
    // Tiles whose thumbnail waits for their first paint.
    QSet<griditem *> unseen;
    int started = 0;
};
