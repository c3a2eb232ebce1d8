#include "app/firstpaint.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

firstpaint::firstpaint(QWidget *window)
    : QObject(window)
    , widget(window)
{
    // The window exists from the widget's first show on, before it is mapped.
    widget->installEventFilter(this);
}

bool firstpaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget && event->type() == QEvent::Show && !window && widget->windowHandle()) {
        window = widget->windowHandle();
        window->installEventFilter(this);
        widget->removeEventFilter(this);
    } else if (watched == window && event->type() == QEvent::Expose && window->isExposed() && !told) {
        told = true;
        window->removeEventFilter(this);
        // Queued: the widget paints only once this event has been handled.
        QMetaObject::invokeMethod(this, &firstpaint::painted, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
