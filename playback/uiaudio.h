#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPaintEvent;
class griditem;

namespace Ui {
class uiaudio;
}

// The album page: the tracks of one audio album, two to a row, newest first.
class uiaudio : public QWidget
{
    Q_OBJECT

public:
    explicit uiaudio(QWidget *parent = nullptr);
    ~uiaudio() override;

    // Shows the album whose tile carried `items` (its url, with the id list)
    // and `image` (its thumbnail, which finds the album row).
    void showalbum(const QString &items, const QString &image);

    QString itemstext;
    QString imagekey;
    // The shown tracks' urls and tiles, in display order. The page owns the
    // tiles.
    QStringList albumurls;
    QList<griditem *> albumtiles;

signals:
    // A track tile asked to play; the playlist is already filled.
    void playmessage(int row);

protected:
    // A plain QWidget subclass ignores its style-sheet background otherwise.
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    Ui::uiaudio *ui;
};
