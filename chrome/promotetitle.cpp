#include "chrome/promotetitle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWindow>

promotetitle::promotetitle(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

promotetitle::~promotetitle() = default;

void promotetitle::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    pressx = p.x();
    pressy = p.y();
    dragging = true;

    // A window manager moves the window itself from the press on and keeps
    // it on screen; it takes the pointer, so no moves reach us for this drag.
    if (event->button() == Qt::LeftButton) {
        QWindow *handle = window()->windowHandle();
        if (handle && handle->startSystemMove())
            dragging = false;
    }
}

void promotetitle::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void promotetitle::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging || !(event->buttons() & Qt::LeftButton))
        return;

    QWidget *top = window();
    const QPoint p = event->position().toPoint();
    top->move(top->pos() + QPoint(p.x() - pressx, p.y() - pressy));
}

void promotetitle::paintEvent(QPaintEvent *)
{
    // Style sheets do not paint QWidget subclasses on their own; without this
    // the bar's border image would not show.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
