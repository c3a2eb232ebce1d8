#pragma once

#include "catalogue/catalogue.h"
#include "platform/offthread.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QPaintEvent;
class albummodel;
class albumview;
class mymenu;
struct albumcontent;

namespace Ui {
class uiaudio;
}

// The album page: the tracks of one audio album, two to a line, newest
// first. The rows are read off the GUI thread and shown through a model, so a
// catalogue row listing thousands of ids neither holds the window nor makes
// thousands of widgets.
class uiaudio : public QWidget
{
    Q_OBJECT

public:
    explicit uiaudio(QWidget *parent = nullptr);
    ~uiaudio() override;

    // Shows the album whose tile carried `items` (its url, with the id list)
    // and `image` (its thumbnail, which finds the album row). Returns at
    // once; the rows follow (albumshown).
    void showalbum(const QString &items, const QString &image);

    QString itemstext;
    QString imagekey;
    // The shown tracks' urls in display order, and the album they belong to.
    QStringList albumurls;
    albuminfo album;

    // The hosts are down (or back): tracks without a downloaded copy fade,
    // a press on one only says it needs the network, and a press on another
    // plays the album's downloaded tracks.
    void setoffline(bool offline);

    albummodel *rows() const;
    albumview *view() const;

public slots:
    // "下载全部": the album's tracks, after the user agreed.
    void downloadall();

signals:
    // A track asked to play; the playlist is already filled.
    void playmessage(int row);
    // The rows of the album asked for last are shown, or, when the catalogue
    // could not be read, the previous ones stay.
    void albumshown();

protected:
    // A plain QWidget subclass ignores its style-sheet background otherwise.
    void paintEvent(QPaintEvent *event) override;

private:
    void showcontent(const albumcontent &content);
    // The whole album goes to the playlist with `row` current.
    void playrow(int row);
    void togglecollect(int row);
    void openmenu(int row, const QPoint &globalpos);
    void marknetwork();

    Ui::uiaudio *ui;
    albummodel *model;
    mymenu *menu = nullptr;
    bool hostsdown = false;
    // The read asked for last.
    offthread::handle reading;
};
