#pragma once

#include <QObject>

class QTimer;

// Stops text cursors blinking once nobody has touched the keyboard or mouse
// for a while, and lets them blink again at the next touch. Each blink
// repaints the window, and a window holding web views is composed whole on
// every repaint: a cursor left blinking in an unattended window would keep
// the program busy for ever.
class cursorblink : public QObject
{
    Q_OBJECT

public:
    // Installed on the application; `idlems` of no input stop the blinking.
    explicit cursorblink(int idlems = defaultidlems, QObject *parent = nullptr);
    ~cursorblink() override;

    static constexpr int defaultidlems = 10000;

    bool blinking() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stop();

    QTimer *idle;
    // The flash time the platform gave, restored at the next input.
    int flashtime;
};
