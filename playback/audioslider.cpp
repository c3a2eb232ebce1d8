#include "playback/audioslider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

audioslider::audioslider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
}

int audioslider::valueat(int x) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // As the slider itself maps a handle's left edge to a value.
    const int span = groove.right() - handle.width() + 1 - groove.x();
    return QStyle::sliderValueFromPosition(minimum(), maximum(), x - handle.width() / 2 - groove.x(), span,
                                           option.upsideDown);
}

void audioslider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton || maximum() == minimum()) {
        QSlider::mousePressEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QPoint at = event->position().toPoint();
    if (style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).contains(at)) {
        QSlider::mousePressEvent(event);
        return;
    }
    setSliderPosition(valueat(at.x()));
    // The press goes on as one on the handle, now under the pointer, so the
    // slider holds it and its release seeks.
    initStyleOption(&option);
    const QPoint centre =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).center();
    QMouseEvent onhandle(event->type(), QPointF(centre.x(), centre.y()), mapToGlobal(QPointF(centre)),
                         event->button(), event->buttons(), event->modifiers());
    QSlider::mousePressEvent(&onhandle);
    event->setAccepted(onhandle.isAccepted());
}
