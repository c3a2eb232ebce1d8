#pragma once

#include <QSlider>

class flashcontrol;

// The player's progress slider: 0..1000 per mille of the movie. Releasing the
// left button asks for a seek to the release position instead of moving the
// handle the standard way; the progress thread moves the handle afterwards.
class slideritem : public QSlider
{
    Q_OBJECT

public:
    explicit slideritem(QWidget *parent = nullptr);

    // The per-mille position of x in a slider `width` wide, clamped to
    // 0..1000 for a release outside the slider.
    static int positionat(int x, int width);

signals:
    void sliderdrag(int permille);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The frame a seek to `permille` of a `total`-frame movie lands on.
int seekframe(int permille, int total);

// Moves the movie to `permille`: a playing movie goes on playing there with
// looping off, a halted one stays halted. Then wakes the progress thread so
// the slider and time follow.
void seekflash(flashcontrol *control, int permille);

// The frame `seconds` away from `current` in a `total`-frame movie at the
// fixed frame rate, kept within the movie.
int seekframeby(int current, int total, int seconds);

// Moves the movie `seconds` forward or back (the arrow keys), as seekflash
// does; nothing while no movie can be queried.
void seekflashby(flashcontrol *control, int seconds);
