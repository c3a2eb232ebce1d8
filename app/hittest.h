#pragma once

#include <QPoint>
#include <QSize>

// Where a pointer at `pos` (window coordinates) touches the frameless main
// window of `size`: 6-pixel bands along the left, right and bottom edges and
// the two bottom corners resize it; the top edge never does. In full screen or
// while the window fills the desktop nothing resizes.
namespace hittest {

enum answer {
    nowhere = 0,
    client = 1,
    left = 10,
    right = 11,
    bottom = 15,
    bottomleft = 16,
    bottomright = 17,
};

answer borderhit(QSize size, QPoint pos, bool fullscreen, bool filled);

// The bottom band in which the full-screen player shows its control panel.
bool inbottomband(QSize size, QPoint pos);

} // namespace hittest
