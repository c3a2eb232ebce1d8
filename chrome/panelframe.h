#pragma once

#include <QFrame>

// The frame of the player's control panel. In full screen it hides when the
// pointer leaves it; the main window shows it again at the bottom edge.
class panelframe : public QFrame
{
    Q_OBJECT

public:
    explicit panelframe(QWidget *parent = nullptr);
    ~panelframe() override;

    // Set by the window while it fills the screen.
    void setfullscreen(bool on);
    bool fullscreen() const;

protected:
    void leaveEvent(QEvent *event) override;

private:
    bool infullscreen = false;
};
