/*
 * Gives widgets accessible names and tooltips, either one widget at a time or as a list of object
 * names looked up under a root widget.
 */
#include "chrome/accessnames.h"

#include <QAbstractButton>
#include <QWidget>

namespace accessnames {

void name(QWidget *widget, const QString &name, const QString &tip)
{
    if (!widget)
        return;
    widget->setAccessibleName(name);
    widget->setToolTip(tip.isEmpty() ? name : tip);
    if (qobject_cast<QAbstractButton *>(widget))
        widget->setFocusPolicy(Qt::TabFocus);
}

void titleclose(QWidget *button)
{
    name(button, QStringLiteral("关闭"));
    // Runs after name() so that it overrides the Tab focus name() gives a button.
    button->setFocusPolicy(Qt::NoFocus);
}

void apply(QWidget *root, std::initializer_list<entry> entries)
{
    for (const entry &e : entries) {
        // Only the first child with that object name is used; a missing one fails the assertion in
        // debug builds, and otherwise name() skips the null.
        auto *widget = root->findChild<QWidget *>(QLatin1String(e.object));
        Q_ASSERT_X(widget, "accessnames::apply", e.object);
        name(widget, e.name, e.tip);
    }
}

} // namespace accessnames
