/*
 * Turns slider releases and arrow-key steps into frame seeks on the Flash control. A position is
 * worked out per mille of the slider width, turned into a frame of the movie's total, and applied
 * to the control. Then the movie-loaded event is set so the progress thread reads the new
 * position.
 */
#include "playback/slideritem.h"

#include "platform/processwide.h"
#include "playback/frameprogress.h"
#include "web/flashcontrol.h"

#include <QMouseEvent>

#include <algorithm>

slideritem::slideritem(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 1000);
    setPageStep(0);
    setSingleStep(1);
}

int slideritem::positionat(int x, int width)
{
    if (width <= 0)
        return 0;
    // Example: x 150 in a 300-wide slider gives 500; a release past the right edge clamps to 1000.
    return std::clamp(x * 1000 / width, 0, 1000);
}

void slideritem::mouseReleaseEvent(QMouseEvent *event)
{
    // Not passed on: the standard handling would move the handle to a place
    // the movie has not reached yet.
    event->accept();
    // The press was handled as usual; without this the handle would stay
    // drawn as held.
    setSliderDown(false);
    if (event->button() == Qt::LeftButton)
        emit sliderdrag(positionat(event->position().toPoint().x(), width()));
}

int seekframe(int permille, int total)
{
    if (total <= 0)
        return 0;
    // Widened to long long so that permille times a large frame count cannot overflow int; 500 of
    // 240 frames gives 120.
    return static_cast<int>(static_cast<long long>(std::clamp(permille, 0, 1000)) * total / 1000);
}

void seekflash(flashcontrol *control, int permille)
{
    if (control->isplaying()) {
        control->gotoframe(seekframe(permille, control->totalframes()));
        control->setLoop(false);
        control->play();
    } else if (control->PercentLoaded() > 0) {
        control->gotoframe(seekframe(permille, control->totalframes()));
    }
    movieloadedevent.set();
}

int seekframeby(int current, int total, int seconds)
{
    if (total <= 0)
        return 0;
    const long long to = static_cast<long long>(current) + static_cast<long long>(seconds) * frameprogress::framespersecond;
    // A step past either end lands on the first or the last frame.
    return static_cast<int>(std::clamp<long long>(to, 0, total - 1));
}

void seekflashby(flashcontrol *control, int seconds)
{
    if (control->PercentLoaded() <= 0)
        return;
    const int frame = seekframeby(control->currentframe(), control->totalframes(), seconds);
    if (control->isplaying()) {
        control->gotoframe(frame);
        control->setLoop(false);
        control->play();
    } else {
        control->gotoframe(frame);
    }
    movieloadedevent.set();
}
