#pragma once

class QWidget;

// The frameless dialogs' look: a rounded mask that cuts off the corners and a
// one-pixel black outline, both of radius 3. Call from paintEvent.
void paintdialogframe(QWidget *dialog, int radius = 3);
