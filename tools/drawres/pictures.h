#pragma once

#include <QColor>
#include <QImage>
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

} // namespace drawres
