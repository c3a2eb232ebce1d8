/*
 * Gives a frameless dialog rounded corners by masking it to a rounded rectangle, then strokes the
 * same rectangle as its outline.
 */
#include "chrome/dialogpaint.h"

#include <QBitmap>
#include <QPainter>
#include <QWidget>

void paintdialogframe(QWidget *dialog, int radius)
{
    // The mask is drawn hard-edged: a bitmap has no partial pixels anyway.
    QBitmap shape(dialog->size());
    // Pixels left at color0 are cut away by the mask; the color1 shape drawn next keeps the pixels
    // inside it.
    shape.fill(Qt::color0);
    {
        QPainter painter(&shape);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        painter.drawRoundedRect(shape.rect(), radius, radius);
    }
    dialog->setMask(shape);

    QPainter painter(dialog);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(dialog->rect(), radius, radius);
}
