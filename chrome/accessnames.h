#pragma once

#include <QString>

#include <initializer_list>

class QWidget;

// Names for controls a screen reader cannot name from their look: picture
// buttons have no text. Each entry gives the child of that object name its
// accessible name and a tooltip (the name, or `tip` when one is given);
// a button also becomes reachable by Tab, but not by a click, so a mouse
// press does not take the keys away from where they were.
namespace accessnames {

struct entry
{
    const char *object;
    QString name;
    QString tip = QString();
};

void apply(QWidget *root, std::initializer_list<entry> entries);
// A dialog's title bar close button: named, but no Tab stop, as before: Esc
// and the dialog's own cancel do the same, and the keys start on the
// dialog's first real control.
void titleclose(QWidget *button);
// The same for one widget.
void name(QWidget *widget, const QString &name, const QString &tip = QString());

} // namespace accessnames
