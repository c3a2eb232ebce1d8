/*
 * Stops text cursors blinking after a spell without input. A single-shot timer sets the flash time
 * to 0 when it fires. Every key, button, wheel or input-method event on a widget or window
 * restarts the timer and restores the flash time read at construction.
 */
#include "app/cursorblink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>

cursorblink::cursorblink(int idlems, QObject *parent)
    : QObject(parent)
    , idle(new QTimer(this))
    , flashtime(QGuiApplication::styleHints()->cursorFlashTime())
{
    idle->setSingleShot(true);
    idle->setInterval(idlems);
    connect(idle, &QTimer::timeout, this, &cursorblink::stop);
    qApp->installEventFilter(this);
    idle->start();
}

cursorblink::~cursorblink()
{
    qApp->removeEventFilter(this);
    QGuiApplication::styleHints()->setCursorFlashTime(flashtime);
}

bool cursorblink::blinking() const
{
    return QGuiApplication::styleHints()->cursorFlashTime() > 0;
}

void cursorblink::stop()
{
    // A flash time of 0 leaves the cursor shown, without a timer.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

bool cursorblink::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        // The application-wide filter sees events for every object; only those reaching widgets or
        // windows count as input.
        if (watched->isWidgetType() || watched->isWindowType()) {
            if (!blinking())
                QGuiApplication::styleHints()->setCursorFlashTime(flashtime);
            idle->start();
        }
        break;
    default:
        break;
    }
    // Events are only observed and always passed on, never consumed.
    return QObject::eventFilter(watched, event);
}
