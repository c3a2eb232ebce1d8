#include "chrome/panelframe.h"

panelframe::panelframe(QWidget *parent)
    : QFrame(parent)
{
}

panelframe::~panelframe() = default;

void panelframe::setfullscreen(bool on)
{
    infullscreen = on;
}

bool panelframe::fullscreen() const
{
    return infullscreen;
}

void panelframe::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    if (!infullscreen)
        return;
    hide();
    // The player page keeps the focus so that Escape still leaves full screen.
    if (QWidget *page = parentWidget())
        page->setFocus(Qt::OtherFocusReason);
}
