#pragma once

#include "library/contentitem.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QUrl>

class QCheckBox;
class QLabel;
class mymenu;
class tilehost;

namespace Ui {
class griditem;
class griditemf;
class griditema;
class mp3item;
class mp3griditem;
} // namespace Ui

// One content item wherever content is listed: a picture tile with caption
// for songs, stories and games, a picture with the caption laid over it for
// audio albums, a one-line row for audio tracks and list rows. A left click
// plays (or opens an album), a right click selects the tile and opens its
// menu.
class griditem : public QFrame
{
    Q_OBJECT

public:
    griditem(int dir, itemkind cat, const QString &name, int point, const QString &time, const QString &url,
             const QString &pic, QWidget *parent = nullptr);
    explicit griditem(const ContentItem &item, QWidget *parent = nullptr);
    ~griditem() override;

    // The frame of songs, stories and games: drawn only under the pointer, or
    // kept while the tile is selected.
    static const QString unselectedstyle;
    static const QString selectedstyle;

    ContentItem item() const;

    // A row whose url or picture is no plain path on our hosts (it names
    // another host, a scheme, a local file, climbs out of the root, ...) is
    // refused: the tile says "暂不可用", asks for nothing, and a click only
    // tells the user. Judged, with one log line, when the tile is built or
    // shows another item.
    bool isavailable() const { return refused.isEmpty(); }
    // The thumbnail's address on the image host; empty for a refused row, a
    // row without a picture and kinds without one.
    QUrl pictureurl() const;

    // Shows `item` instead, as a tile built for it would before its
    // thumbnail and marks arrive: unselected, without marks, with its cached
    // picture when there is one. Only a tile of the same kind can change
    // like this (false otherwise, and nothing changes).
    bool showitem(const ContentItem &item);

    bool isselected() const;
    // Ticks or unticks the selection box and sets the matching frame.
    void setselected(bool selected);
    // The frame for the selection box's state, which itself stays.
    void applyframestyle();
    // Marks for a finished download and a favourite.
    void setmarks(bool downloaded, bool collected);
    // Faded, and a left click only says the item needs the network: an item
    // with no downloaded copy while the hosts are down.
    void setneedsnetwork(bool needs);
    bool needsnetwork() const { return needsnet; }
    // setneedsnetwork for `tiles` by the download records and whether the
    // hosts are down; album tiles open a page of this machine and stay.
    static void marknetwork(const QList<griditem *> &tiles, bool offline);
    // The picture to show without a cached thumbnail.
    void showfallback();

    // The other tiles of the same grid, this one included, in child order.
    QList<griditem *> neighbours() const;

    // The caption shows the name cut to the caption's width with "…", and
    // `term` in red when one is given; a cut name is the tile's tooltip.
    // It follows the caption's width and font as they change.
    void setcaption(const QString &term = QString());

    // The item's fields.
    qint32 dir = 0;
    itemkind cat = itemkind::track;
    QString name;
    qint32 point = 0;
    QString time;
    QString url;
    QString pic;
    QString path;

    mymenu *menu = nullptr;
    QCheckBox *selectbox = nullptr;
    QWidget *downmark = nullptr;
    QWidget *collectmark = nullptr;
    QLabel *caption = nullptr;
    QWidget *picture = nullptr;
    // The audio track's favourite button.
    QWidget *collectbutton = nullptr;

    // The buttons of the audio track and list row forms.
    void on_add_clicked();
    void on_collect_clicked();
    void on_pushButton_clicked();

signals:
    void playmessage(int row);
    void audiolayer(const QString &items, const QString &image);
    void play(const QString &url);
    void add(const QString &url);
    void deleteit(griditem *tile);

public slots:
    void setimg();
    void stateseta();
    void statesetb();
    void statesetc();
    void statesetd();
    // "下载全部": every item of this tile's category, after the user agreed.
    void downloadall();
    void statesete(bool checked);
    void statesetf();
    void statesetg();

    // What a screen reader says of the tile: name, kind and marks.
    QString accessname() const;
    // Enter plays, as a click does; the menu key opens the tile's menu.
    void activate();
    void openmenu();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // Arrows move the focus to the next tile that way, Enter plays, the menu
    // key (or Shift+F10) opens the menu.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void judgerow();
    void nameforaccess();
    griditem *neighbourtowards(int key) const;
    void placemark();
    // Style sheets are set only when they change: setting one polishes the
    // widget and its children again.
    static void setpicturestyle(QWidget *target, const QString &style);
    void buildform();
    void showcaption();
    void leftclick();
    void rightclick(const QPoint &globalpos);
    // Clears the playlist and fills it from the tiles of this grid; the row of
    // this tile's url becomes current.
    void queueneighbours(tilehost *host);
    void report();

    QString captionterm;
    Ui::griditem *songform = nullptr;
    Ui::griditemf *gameform = nullptr;
    Ui::griditema *albumform = nullptr;
    Ui::mp3item *trackform = nullptr;
    Ui::mp3griditem *rowform = nullptr;

    // Why the row was refused; empty when it was not.
    QString refused;
    QLabel *unavailablemark = nullptr;
    bool needsnet = false;
    QWidget *fademark = nullptr;
};
