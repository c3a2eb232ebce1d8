/*
 * Hides the menu as soon as the pointer leaves it, after QMenu's own leave handling.
 */
#include "catalogue/mymenu.h"

mymenu::mymenu(QWidget *parent)
    : QMenu(parent)
{
}

mymenu::~mymenu() = default;

void mymenu::leaveEvent(QEvent *event)
{
    QMenu::leaveEvent(event);
    hide();
}
