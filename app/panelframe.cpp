#include "app/panelframe.h"

panelframe::panelframe(QWidget *parent)
    : QFrame(parent)
{
}

panelframe::~panelframe() = default;

void panelframe::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    // The window's foot bar is hidden exactly while it is in full screen.
    const QWidget *foot = window()->findChild<QWidget *>(QStringLiteral("foot"));
    if (!foot || !foot->isHidden())
        return;
    hide();
    // The player page keeps the focus so that Escape still leaves full screen.
    if (QWidget *page = parentWidget())
        page->setFocus(Qt::OtherFocusReason);
}
