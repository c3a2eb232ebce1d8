#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace drawres {

struct Picture {
    QString path;      // relative to res/, e.g. "titlebutton/close.png"
    QSize size;        // whole file; a sprite is two button-sized halves side by side
    QString kind;      // sprite, border-image, background, tile, icon, picture
    QString use;       // where the program shows it
    QColor backdrop;   // what lies behind it in the program (for the contact sheet)
    std::function<QImage()> draw;
};

const std::vector<Picture> &pictures();

// The program's icon (the tray's heart) on a 64 x 64 canvas; a painter
// scaled to another size draws it there. Shadows are blurred pictures:
// left out where the drawing must stay vector paths.
void drawHeartIcon(QPainter &p, bool shadows);

} // namespace drawres
