#pragma once

#include "democatalogue.h"

#include <QImage>
#include <QSize>

// Tile pictures. Text needs a QGuiApplication (the "offscreen" platform will do).
namespace thumbnails {

// The size the tiles show: songs and stories 145 x 80, games 75 x 75, albums 125 x 125.
QSize sizefor(itemkind kind);
QImage draw(const demoitem &item, quint64 seed);

} // namespace thumbnails
