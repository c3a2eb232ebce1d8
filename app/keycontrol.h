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
    // Where Tab goes, in order: the tool bar with the search, the category
    // list, what the page shown holds (tiles, page buttons, rows, the
    // player's movie, playlist and controls), the foot, the window buttons.
    // Web pages other than the movie are no stops: Tab would stay in them.
    QList<QWidget *> taborder() const;

signals:
    // An action was carried out (the tests follow the map through it).
    void acted(keyaction action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void downloadselected(QWidget *target);
    void movefocus(QWidget *from, bool forward);
    Widget *window;
};
