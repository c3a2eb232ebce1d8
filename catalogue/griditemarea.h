#pragma once

#include "catalogue/catalogue.h"
#include "library/contentitem.h"

#include <QList>
#include <QScrollArea>
#include <QString>

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class griditem;

// One category page: a grid of at most 20 tiles with a row of page buttons
// under it. Only the tiles of the page shown exist; turning a page fetches
// its rows from the catalogue and replaces them.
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
    void fill(const categorysummary &summary);
    bool isfilled() const { return filled; }

    // Page shown again: a thumbnail load per tile and the frame for its
    // selection; with `marks` also the downloaded and favourite marks.
    void refreshtiles(bool marks);
    // Drops the selected look of every tile; the selection boxes stay.
    void clearselectionlook();

    // "上一页", the numbered buttons, "下一页".
    QList<QPushButton *> pagebuttons;
    // The tiles of the page shown, in grid order.
    QList<griditem *> tiles;
    int itemcount = 0;
    int currentpage = 1;
    int pagecount = 0;
    int pagesize = 20;
    int cat = 0;
    int dir = 0;
    int pageindex = 0;
    QGridLayout *gridlayout = nullptr;
    QWidget *gridwidget = nullptr;

public slots:
    // `button` as in paging::pagetarget.
    void changepage(int button);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void addtile(const ContentItem &item, bool firstpage);
    // Connects the tile's play request by the page it is on.
    void wire(griditem *tile, bool firstpage);
    // Puts tile `n` at its grid cell for `perrow` tiles a row.
    void place(griditem *tile, int n, int perrow);
    QPushButton *addbutton(const QString &text, int value, int width, bool current);

    QHBoxLayout *buttonbar = nullptr;
    bool filled = false;
};
