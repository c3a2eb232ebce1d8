#pragma once

class QWidget;

// The main window's picture buttons named for a screen reader and given
// tooltips with their keys.
void namewindowcontrols(QWidget *window);
