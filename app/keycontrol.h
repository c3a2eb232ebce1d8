#pragma once

#include "chrome/keymap.h"

#include <QObject>

class QKeyEvent;
class QWidget;
class Widget;

// The main window's keys: every key press meant for the window passes here
// first, is looked up in the key map with the context of the focused control,
// and is carried out on the window; a key the map leaves alone goes on to
// the control as usual. Dialogs and menus are windows of their own and keep
// every key.
class keycontrol : public QObject
{
    Q_OBJECT

public:
    explicit keycontrol(Widget *window);
    ~keycontrol() override;

    // The context a key pressed for `target` is looked up in.
    keycontext contextof(QWidget *target) const;
    // Carries out `action` for a key pressed for `target`.
    void run(keyaction action, QWidget *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void downloadselected(QWidget *target);
    Widget *window;
};
