/*
 * Draws one keyboard focus ring for the whole program. An application-wide event filter turns
 * keyboard mode on at the first non-modifier key and off at a mouse press. Focus changes call
 * follow(), which picks the target and watches it and its ancestors up to its window. place() lays
 * a transparent frame, which ignores the mouse, over the part of the target that shows. Moves,
 * resizes, shows and hides of a watched widget place it again, and the frame is remade when the
 * target's window changes.
 */
#include "chrome/focusmark.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {

// How far the ring stands out from the control on each side; the clipped frame must be wider and
// taller than twice this to be shown.
constexpr int ringmargin = 2;

class markframe : public QWidget
{
public:
    explicit markframe(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusmark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Orange on white, blue and the dark player alike.
        painter.setPen(QPen(QColor(0xff, 0x8c, 0x00), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by one pixel so the two-pixel pen lies inside the frame instead of being cut at
        // its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
};

focusmark *shared = nullptr;

} // namespace

void focusmark::install()
{
    if (shared || !qApp)
        return;
    shared = new focusmark;
}

focusmark *focusmark::instance()
{
    return shared;
}

focusmark::focusmark()
    : QObject(qApp)
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    // Clears the static pointer when the object goes along with qApp, so instance() then gives
    // null and install() may make a new one.
    connect(this, &QObject::destroyed, [] { shared = nullptr; });
}

QWidget *focusmark::marked() const
{
    return frame && frame->isVisible() ? target.data() : nullptr;
}

QRect focusmark::markrect() const
{
    return frame && frame->isVisible() ? frame->geometry() : QRect();
}

bool focusmark::eventFilter(QObject *watchedobject, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Modifiers alone (Ctrl before a click) are no keyboard use yet.
        if (!bykeyboard && key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt
            && key != Qt::Key_Meta) {
            bykeyboard = true;
            follow(QApplication::focusWidget());
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (bykeyboard) {
            bykeyboard = false;
            follow(nullptr);
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // Only events of the target or of one of its ancestors move the ring; an entry whose
        // widget is gone compares as null.
        for (const QPointer<QWidget> &w : std::as_const(watched)) {
            if (w == watchedobject) {
                place();
                break;
            }
        }
        break;
    default:
        break;
    }
    // The event is never consumed: the mark only observes.
    return false;
}

void focusmark::unwatch()
{
    watched.clear();
}

void focusmark::follow(QWidget *now)
{
    unwatch();
    // A page or window holding the keys itself is no control to mark.
    target = bykeyboard && now && now->focusPolicy() != Qt::NoFocus ? now : nullptr;
    if (target) {
        // Collects the chain from the target up to and including its window, since a move of any
        // of them shifts where the target shows.
        for (QWidget *w = target; w; w = w->isWindow() ? nullptr : w->parentWidget())
            watched.append(w);
    }
    place();
}

void focusmark::place()
{
    if (!target || !target->isVisible() || target->isWindow()) {
        if (frame)
            frame->hide();
        return;
    }
    QWidget *window = target->window();
    if (!frame || frame->parentWidget() != window) {
        delete frame;
        frame = new markframe(window);
    }
    // What shows of the control: clipped by every scroll area and page
    // around it.
    QRect shown(target->mapTo(window, QPoint(0, 0)), target->size());
    shown.adjust(-ringmargin, -ringmargin, ringmargin, ringmargin);
    for (QWidget *w = target->parentWidget(); w && w != window; w = w->parentWidget())
        shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    // With a margin of 2, a clip narrower or lower than 5 pixels leaves no room for a ring around
    // anything, so none shows.
    if (shown.width() < 2 * ringmargin + 1 || shown.height() < 2 * ringmargin + 1) {
        frame->hide();
        return;
    }
    frame->setGeometry(shown);
    frame->raise();
    frame->show();
}
