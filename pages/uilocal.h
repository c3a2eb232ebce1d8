#pragma once

#include <QWidget>

class QLabel;
class uisearch;

// What stands in for the featured page while the hosts are down: a line
// saying so and the finished downloads as tiles, in the tabs by kind the
// favourites use. A tile plays its downloaded copy, with the tiles beside it
// as the playlist.
class uilocal : public QWidget
{
    Q_OBJECT

public:
    explicit uilocal(QWidget *parent = nullptr);

    // Reads the downloads afresh and shows them.
    void refill();

    QLabel *header() const { return line; }
    uisearch *tiles() const { return grid; }

private:
    QLabel *line;
    uisearch *grid;
};
