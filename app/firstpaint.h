#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Tells once that a top-level widget has been painted for the first time.
// The first expose of its window paints it while the expose is handled; the
// signal is posted from there, so it comes from the event loop after that
// paint. Work that would compete with building and mapping the window (a big
// catalogue's pass, the player's page) starts from it.
class firstpaint : public QObject
{
    Q_OBJECT

public:
    explicit firstpaint(QWidget *window);

signals:
    void painted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *widget;
    QPointer<QWindow> window;
    bool told = false;
};
