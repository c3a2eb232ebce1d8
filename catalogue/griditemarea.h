#pragma once

#include "catalogue/catalogue.h"
#include "library/contentitem.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QUrl>

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class griditem;
class pagereader;

// One category page: a grid of at most 20 tiles with a row of page buttons
// under it. Only the tiles of the page shown exist; turning a page asks the
// page reader for its rows and replaces the tiles when they arrive. The
// buttons follow a click at once; until the rows come the previous tiles stay.
// A page filled with its tiles put off makes them when it is first shown:
// every widget with a style of its own holds some kilobytes once polished,
// and most categories are never opened in a session.
class griditemarea : public QScrollArea
{
    Q_OBJECT

public:
    // An empty page for category `dir`; fill() gives it its tiles and buttons.
    explicit griditemarea(const QString &dir, QWidget *parent = nullptr);
    ~griditemarea() override;

    // The vertical scroll bar look shared by the pages that scroll.
    static const QString scrollbarstyle;
    static const QString normalbuttonstyle;
    static const QString currentbuttonstyle;

    // The first page and the page buttons, from the category's summary; once.
    // With `tilesnow` false the first page's tiles wait for maketiles().
    void fill(const categorysummary &summary, bool tilesnow = true);
    bool isfilled() const { return filled; }
    // The first page's tiles put off by fill(), if they are still to make;
    // showing the page calls it too.
    void maketiles();

    // Page shown again: a thumbnail load per tile (started a few per pass of
    // the event loop) and the frame for its selection; with `marks` also the
    // downloaded and favourite marks.
    void refreshtiles(bool marks);
    // Drops the selected look of every tile; the selection boxes stay.
    void clearselectionlook();

    // "上一页", the numbered buttons, "下一页", and what each leads to (a
    // page number or a paging step), whatever its label reads.
    QList<QPushButton *> pagebuttons;
    QList<int> buttontargets;
    // The tiles of the page shown, in grid order.
    QList<griditem *> tiles;
    int itemcount = 0;
    // The page last asked for; its rows may still be on their way.
    int currentpage = 1;
    int pagecount = 0;
    int pagesize = 20;
    itemkind cat = itemkind::track;
    int dir = 0;
    int pageindex = 0;
    QGridLayout *gridlayout = nullptr;
    QWidget *gridwidget = nullptr;

    // The page whose tiles are shown.
    int shownpage() const { return shown; }
    // Whether a page's rows are still awaited.
    bool turning() const { return awaited != 0; }

public slots:
    // `button` as in paging::pagetarget.
    void changepage(int button);

signals:
    // A turn's rows came and `page` is shown; with `read` false the catalogue
    // could not be read and the page shown before stays, buttons included.
    void turned(int page, bool read);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void addtile(const ContentItem &item, bool firstpage);
    // Connects the tile's play request by the page it is on.
    void wire(griditem *tile, bool firstpage);
    // Puts tile `n` at its grid cell for `perrow` tiles a row.
    void place(griditem *tile, int n, int perrow);
    QPushButton *addbutton(const QString &text, int value, int width, bool current);
    // Numbers and styles of the page bar with `target` current.
    void markbuttons(int target);
    void arrived(quint64 id, bool read, const QList<ContentItem> &items);
    // Starts the next few thumbnail loads and schedules the rest.
    void startloads();

    QHBoxLayout *buttonbar = nullptr;
    bool filled = false;
    // The first page's rows whose tiles fill() put off.
    QList<ContentItem> putoff;
    int shown = 1;
    bool refreshdue = false;
    // Thumbnail loads not started yet: address and tile.
    QList<QPair<QUrl, QPointer<griditem>>> loads;
    bool loadsdue = false;
    quint64 awaited = 0;
    QPointer<pagereader> reader;
};
