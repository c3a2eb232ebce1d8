#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// A visible mark around the control that has the keyboard focus, in every
// window of the program. The picture buttons' style sheets draw no focus of
// their own, so the mark is one frame laid over the window, clipped to what
// shows of the control. It shows while the keyboard is in use and goes at the
// next mouse press, so it never stands on a control the pointer just used.
class focusmark : public QObject
{
    Q_OBJECT

public:
    // Once per application; later calls do nothing.
    static void install();
    static focusmark *instance();

    // The control marked now and the mark's rectangle in its window; null
    // and empty while no mark shows.
    QWidget *marked() const;
    QRect markrect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    focusmark();
    void follow(QWidget *now);
    void place();
    void unwatch();

    bool bykeyboard = false;
    QPointer<QWidget> target;
    QPointer<QWidget> frame;
    QList<QPointer<QWidget>> watched;
};
