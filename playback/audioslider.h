#pragma once

#include <QSlider>

// The audio track's seek slider, in milliseconds. A left press anywhere on
// the groove puts the handle under the pointer and holds it there, as a
// press on the handle would: dragging goes on from there, and the release
// seeks once. The standard slider would step a page towards the pointer, and
// again and again while the button is held.
class audioslider : public QSlider
{
    Q_OBJECT

public:
    explicit audioslider(QWidget *parent = nullptr);

    // The value whose handle would be centred at `x`.
    int valueat(int x) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
