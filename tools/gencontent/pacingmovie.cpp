/*
 * Builds the pacing movie: each frame defines a stage-covering rectangle in that frame's shade and
 * swaps it in at one depth.
 */
#include "pacingmovie.h"

#include "swfwriter.h"

#include <QRectF>

namespace pacingmovie {

QByteArray movie(double rate, int frames)
{
    const QSizeF stage(550, 400);
    swfwriter writer(swfwriter::header {10, stage, rate, true});
    writer.setbackground(QColor(shade(0)));
    constexpr quint16 depth = 1;
    for (int f = 0; f < frames && f < maxframes; ++f) {
        // Wider than the stage, so no edge of the fill shows.
        const quint16 fill = writer.defineshape(
            swfshape::rectangle(QRectF(QPointF(-10, -10), stage + QSizeF(20, 20)), QColor(shade(f))));
        // Nothing sits at the depth before frame 0, so only later frames remove one.
        if (f > 0)
            writer.remove(depth);
        writer.place(fill, depth);
        writer.showframe();
    }
    return writer.finish();
}

} // namespace pacingmovie
