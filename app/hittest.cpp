/*
 * Maps a pointer position to a resize hit code for the frameless window, testing the client area
 * first and then each edge and corner band.
 */
#include "app/hittest.h"

namespace hittest {

namespace {

bool inside(QPoint p, int x1, int y1, int x2, int y2)
{
    return p.x() >= x1 && p.x() <= x2 && p.y() >= y1 && p.y() <= y2;
}

} // namespace

answer borderhit(QSize size, QPoint pos, bool fullscreen, bool filled)
{
    if (fullscreen || filled)
        return nowhere;
    // w and h are the last pixel indices: for an 800×600 window a point at x 796, y 100 falls in
    // the right band, x 794 to 799.
    const int w = size.width() - 1;
    const int h = size.height() - 1;
    if (inside(pos, 6, 0, w - 6, h - 6))
        return client;
    if (inside(pos, 0, 0, 5, h - 6))
        return left;
    if (inside(pos, w - 5, 0, w, h - 6))
        return right;
    if (inside(pos, 6, h - 5, w - 6, h))
        return bottom;
    if (inside(pos, 0, h - 5, 5, h))
        return bottomleft;
    if (inside(pos, w - 5, h - 5, w, h))
        return bottomright;
    return nowhere;
}

bool inbottomband(QSize size, QPoint pos)
{
    const int w = size.width() - 1;
    const int h = size.height() - 1;
    return inside(pos, 6, h - 5, w - 6, h);
}

} // namespace hittest
