/*
 * Builds the icon shapes on the 24-unit grid as closed, fillable paths, with no shared state
 * between calls. Open strokes become outlines through stroked(), and parts are joined with merge
 * (repeated unite) or punched out with cut, so each result fills correctly whatever the winding of
 * its pieces. Small helpers round polygon corners, mirror a shape across the grid's centre line,
 * place arrowheads and find points on circles; the public functions combine them at fixed
 * coordinates, and callers scale the result into pixels with fitted().
 */
#include "glyphs.h"

#include "canvas.h"

#include <QFont>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace drawres::glyph {

namespace {

// Boolean union: overlapping parts never cancel, whatever their winding.
QPainterPath merge(std::initializer_list<QPainterPath> parts)
{
    // Starts from an empty path and folds each part in with unite, in list order; an empty list
    // gives an empty path.
    QPainterPath out;
    for (const QPainterPath &p : parts)
        out = unite(out, p);
    return out;
}

// A polygon with its corners rounded by a stroke of the given width.
QPainterPath soft(const QPainterPath &shape, qreal round)
{
    // Uniting a shape with its own stroke outline grows it by half the width on every side, and
    // the default round caps and joins round its corners. For play(), width 2.2 pushes each edge
    // out by 1.1 units.
    return merge({shape, stroked(shape, round)});
}

QPainterPath rounded(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y, w, h), r, r);
    return p;
}

QPainterPath mirrored(const QPainterPath &p)
{
    // The matrix maps x to 24 − x and keeps y, reflecting across x = 12; previous()'s bar at x
    // 5..7.8 lands at 16.2..19 in next().
    return QTransform(-1, 0, 0, 1, 24, 0).map(p);
}

// Arrowhead whose tip sits ahead of the point along the direction.
QPainterPath arrowhead(QPointF at, QPointF dir, qreal length, qreal half)
{
    // The direction is divided by its length, so only its angle matters, and side is its
    // perpendicular. The tip lies length ahead of at, and the two base corners lie 0.35 × length
    // behind it, half to either side. Shuffle's head at (18, 7.5) with dir (1, 0), length 3.5 and
    // half 3.2 gets its tip at (21.5, 7.5) and corners at (16.775, 10.7) and (16.775, 4.3).
    const qreal n = std::hypot(dir.x(), dir.y());
    const QPointF d(dir.x() / n, dir.y() / n);
    const QPointF side(-d.y(), d.x());
    return soft(polygon({at + d * length, at - d * (length * 0.35) + side * half,
                         at - d * (length * 0.35) - side * half}),
                0.8);
}

QPointF onCircle(QPointF c, qreal r, qreal degrees)
{
    // Angles run counter-clockwise from +x, and the sine is subtracted because y grows downward:
    // onCircle((12, 12.8), 10.5, 90) gives (12, 2.3), the star's top point.
    const qreal a = degrees * std::numbers::pi / 180.0;
    return {c.x() + r * std::cos(a), c.y() - r * std::sin(a)};
}

} // namespace

QPainterPath play()
{
    // The 2.2 rounding pushes the tip from x 19 out to about 20.1.
    return soft(polygon({{8.5, 5.5}, {19, 12}, {8.5, 18.5}}), 2.2);
}

QPainterPath pause()
{
    return merge({rounded(6.5, 5, 4, 14, 1.4), rounded(13.5, 5, 4, 14, 1.4)});
}

QPainterPath previous()
{
    return merge({rounded(5, 6, 2.8, 12, 1.2),
                  soft(polygon({{18.5, 6.5}, {9.5, 12}, {18.5, 17.5}}), 1.8)});
}

QPainterPath next()
{
    return mirrored(previous());
}

QPainterPath speaker(bool muted)
{
    // The voice sprite passes its hot flag as muted, so its right half swaps the sound waves for a
    // cross.
    QPainterPath body = soft(polygon({{3.5, 9}, {7.5, 9}, {12, 5}, {12, 19}, {7.5, 15}, {3.5, 15}}),
                             1.4);
    if (muted)
        return merge({body, line(15.5, 9, 21, 14.5, 2.1), line(21, 9, 15.5, 14.5, 2.1)});
    QPainterPath waves;
    // Two arcs around (12, 12) at radii 4.2 and 7.8; arcMoveTo sets the start without a joining
    // line, and the −96° sweep runs clockwise on screen from 48° through 0° to −48°, the
    // right-hand side.
    for (qreal r : {4.2, 7.8}) {
        const QRectF box(12 - r, 12 - r, 2 * r, 2 * r);
        QPainterPath arc;
        arc.arcMoveTo(box, 48);
        arc.arcTo(box, 48, -96);
        waves = merge({waves, stroked(arc, 1.9)});
    }
    return merge({body, waves});
}

QPainterPath heart()
{
    QPainterPath h;
    // Six cubics trace the outline from the bottom tip (12, 21) up the left lobe, into the dip at
    // (12, 6) and down the right lobe, with control points mirrored about x = 12.
    h.moveTo(12, 21);
    h.cubicTo(5, 16.5, 2, 12.5, 2, 8.5);
    h.cubicTo(2, 5.2, 4.5, 3, 7.2, 3);
    h.cubicTo(9.2, 3, 11, 4.1, 12, 6);
    h.cubicTo(13, 4.1, 14.8, 3, 16.8, 3);
    h.cubicTo(19.5, 3, 22, 5.2, 22, 8.5);
    h.cubicTo(22, 12.5, 19, 16.5, 12, 21);
    h.closeSubpath();
    return h;
}

QPainterPath heartOutline()
{
    const QPainterPath h = heart();
    // A copy shrunk to 0.7 × 0.66 about (12, 11.5) is cut out, leaving a ring; the copy's tip
    // lands at y 11.5 + 9.5 × 0.66 ≈ 17.8, so the ring is about 3.2 units thick at the bottom.
    return cut(h, QTransform().translate(12, 11.5).scale(0.7, 0.66).translate(-12, -11.5).map(h));
}

QPainterPath star()
{
    QPainterPath s;
    // Ten vertices 36° apart, starting straight up and alternating radius 10.5 and 4.6 around (12,
    // 12.8), give five points.
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2 == 0) ? 10.5 : 4.6;
        const QPointF pt = onCircle({12, 12.8}, r, 90 + i * 36);
        if (i == 0)
            s.moveTo(pt);
        else
            s.lineTo(pt);
    }
    s.closeSubpath();
    return soft(s, 1.6);
}

QPainterPath fullscreen()
{
    QPainterPath c;
    // Each corner bracket is its own open subpath begun by moveTo, so the stroke gives four
    // separate L shapes rather than a closed frame.
    c.moveTo(4, 9.5);
    c.lineTo(4, 4);
    c.lineTo(9.5, 4);
    c.moveTo(14.5, 4);
    c.lineTo(20, 4);
    c.lineTo(20, 9.5);
    c.moveTo(20, 14.5);
    c.lineTo(20, 20);
    c.lineTo(14.5, 20);
    c.moveTo(9.5, 20);
    c.lineTo(4, 20);
    c.lineTo(4, 14.5);
    return merge({stroked(c, 2.4), rounded(9, 9, 6, 6, 1.2)});
}

QPainterPath list()
{
    return merge({circle({5, 6.5}, 1.6), circle({5, 12}, 1.6), circle({5, 17.5}, 1.6),
                  line(9.5, 6.5, 20, 6.5, 2.2), line(9.5, 12, 20, 12, 2.2),
                  line(9.5, 17.5, 20, 17.5, 2.2)});
}

QPainterPath loop()
{
    const QPointF c(12, 12);
    const qreal r = 7.2;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath top;
    // The arcs run 25°..155° and 205°..335°, leaving 50° gaps at left and right; flat caps end
    // them exactly at 155° and 335°, where the arrowheads start.
    top.arcMoveTo(box, 25);
    top.arcTo(box, 25, 130);
    QPainterPath bottom;
    bottom.arcMoveTo(box, 205);
    bottom.arcTo(box, 205, 130);
    // The tangent of a counter-clockwise arc at angle a is (-sin a, -cos a) in y-down space.
    auto tangent = [](qreal deg) {
        const qreal a = deg * std::numbers::pi / 180.0;
        return QPointF(-std::sin(a), -std::cos(a));
    };
    // tangent(155) ≈ (−0.42, 0.91), pointing down and left, along the arc's direction of travel.
    return merge({stroked(top, 2.3, Qt::FlatCap), stroked(bottom, 2.3, Qt::FlatCap),
                  arrowhead(onCircle(c, r, 155), tangent(155), 3.6, 3.1),
                  arrowhead(onCircle(c, r, 335), tangent(335), 3.6, 3.1)});
}

QPainterPath shuffle()
{
    QPainterPath a;
    // Two S-curves swap lanes between y 7.5 and 16.5; they end at x 17.5, past the arrowhead bases
    // at about 16.8, so line and head overlap without a seam.
    a.moveTo(3, 7.5);
    a.lineTo(6, 7.5);
    a.cubicTo(11, 7.5, 11.5, 16.5, 16.5, 16.5);
    a.lineTo(17.5, 16.5);
    QPainterPath b;
    b.moveTo(3, 16.5);
    b.lineTo(6, 16.5);
    b.cubicTo(11, 16.5, 11.5, 7.5, 16.5, 7.5);
    b.lineTo(17.5, 7.5);
    return merge({stroked(a, 2.2), stroked(b, 2.2), arrowhead({18, 7.5}, {1, 0}, 3.5, 3.2),
                  arrowhead({18, 16.5}, {1, 0}, 3.5, 3.2)});
}

QPainterPath magnifier()
{
    QPainterPath ring;
    ring.addEllipse(QPointF(10.2, 10.2), 6, 6);
    return merge({stroked(ring, 2.5), line(14.8, 14.8, 19.8, 19.8, 3.4)});
}

QPainterPath note()
{
    // The transform applies the −22° rotation about the origin first and then moves the ellipse to
    // c.
    auto head = [](QPointF c) {
        QPainterPath e;
        e.addEllipse(QPointF(0, 0), 3.3, 2.5);
        return QTransform().translate(c.x(), c.y()).rotate(-22).map(e);
    };
    return merge({head({7.3, 17.6}), head({17.3, 15.6}), rounded(9.2, 6, 1.9, 11.8, 0.6),
                  rounded(19.2, 4, 1.9, 11.8, 0.6),
                  soft(polygon({{9.6, 5.6}, {20.7, 3.2}, {20.7, 6.6}, {9.6, 9}}), 0.8)});
}

QPainterPath book()
{
    QPainterPath left;
    left.moveTo(11.1, 6.6);
    left.cubicTo(9, 4.9, 6, 4.4, 2.6, 5.2);
    left.lineTo(2.6, 18.6);
    left.cubicTo(6, 17.9, 9, 18.4, 11.1, 20.1);
    left.closeSubpath();
    // The right page is the left page mirrored across x = 12, so the spine edges sit at x 11.1 and
    // 12.9.
    const QPainterPath pages = merge({soft(left, 1.2), soft(mirrored(left), 1.2)});
    // Two faint lines of text per page, cut out of the paper.
    QPainterPath lines = merge({line(5.2, 9.4, 8.8, 10.1, 1.1), line(5.2, 12.6, 8.8, 13.3, 1.1),
                                line(15.2, 10.1, 18.8, 9.4, 1.1), line(15.2, 13.3, 18.8, 12.6, 1.1)});
    return cut(pages, lines);
}

QPainterPath headphones()
{
    const QRectF box(4, 4.2, 16, 16);
    QPainterPath band;
    band.arcMoveTo(box, 180);
    // From 180° the −180° sweep goes clockwise over the top to 0°, a band of radius 8 around (12,
    // 12.2); its flat ends stop at y 12.2, inside the ear cups that start at y 11.5.
    band.arcTo(box, 180, -180);
    return merge({stroked(band, 2.4, Qt::FlatCap), rounded(2.6, 11.5, 5.8, 9, 2.4),
                  rounded(15.6, 11.5, 5.8, 9, 2.4)});
}

QPainterPath gamepad()
{
    // The pad is two crossing bars both centred on (6.8, 12.25); pad and buttons are cut out of
    // the body.
    QPainterPath body = merge({rounded(2, 7, 20, 10.5, 5), circle({6.3, 15.2}, 4.1),
                               circle({17.7, 15.2}, 4.1)});
    QPainterPath holes = merge({rounded(4.2, 11.3, 5.2, 1.9, 0.6), rounded(5.85, 9.65, 1.9, 5.2, 0.6),
                                circle({16.2, 10.9}, 1.35), circle({18.9, 13.4}, 1.35)});
    return cut(body, holes);
}

QPainterPath download()
{
    QPainterPath tray;
    tray.moveTo(4, 15.5);
    tray.lineTo(4, 20);
    tray.lineTo(20, 20);
    tray.lineTo(20, 15.5);
    return merge({rounded(10.6, 3, 2.8, 9, 1), soft(polygon({{6.8, 10.8}, {17.2, 10.8}, {12, 16.4}}), 1.4),
                  stroked(tray, 2.4)});
}

QPainterPath trash()
{
    QPainterPath handle;
    // Handle and body are open paths, so their strokes draw only the sides; the lid line closes
    // the top.
    handle.moveTo(9.5, 6.5);
    handle.lineTo(9.5, 4.3);
    handle.lineTo(14.5, 4.3);
    handle.lineTo(14.5, 6.5);
    QPainterPath body;
    body.moveTo(6.5, 9.2);
    body.lineTo(7.6, 20);
    body.lineTo(16.4, 20);
    body.lineTo(17.5, 9.2);
    return merge({line(4.5, 7, 19.5, 7, 2.2), stroked(handle, 1.8), stroked(body, 2.1),
                  line(10.4, 11.6, 10.7, 17.2, 1.6), line(13.6, 11.6, 13.3, 17.2, 1.6)});
}

QPainterPath minus()
{
    return line(6, 12, 18, 12, 2.8);
}

QPainterPath cross()
{
    return merge({line(6.5, 6.5, 17.5, 17.5, 2.6), line(17.5, 6.5, 6.5, 17.5, 2.6)});
}

QPainterPath plus()
{
    return merge({line(12, 6, 12, 18, 2.8), line(6, 12, 18, 12, 2.8)});
}

QPainterPath folder()
{
    return merge({soft(polygon({{3, 8}, {3, 5.5}, {9, 5.5}, {10.8, 7.5}, {21, 7.5}, {21, 9}, {3, 9}}), 1),
                  rounded(2.5, 8.5, 19, 11.5, 1.8)});
}

QPainterPath menu()
{
    return merge({line(5.5, 7, 18.5, 7, 2.2), line(5.5, 12, 18.5, 12, 2.2),
                  line(5.5, 17, 18.5, 17, 2.2)});
}

QPainterPath minimise()
{
    return line(6, 15, 18, 15, 2.4);
}

QPainterPath maximise()
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(5.5, 6.5, 13, 11), 1.5, 1.5);
    return merge({stroked(frame, 1.9), rounded(5.5, 6.5, 13, 3.2, 1.2)});
}

QPainterPath home()
{
    QPainterPath house = soft(polygon({{12, 3.5}, {21, 11.5}, {18.5, 11.5}, {18.5, 20}, {5.5, 20},
                                       {5.5, 11.5}, {3, 11.5}}),
                              1.5);
    // The door, a 4 × 6.6 rounded rectangle, is cut out of the house.
    return cut(house, rounded(10, 13.5, 4, 6.6, 1));
}

QPainterPath grid()
{
    return merge({rounded(3.5, 3.5, 7.5, 7.5, 2), rounded(13, 3.5, 7.5, 7.5, 2),
                  rounded(3.5, 13, 7.5, 7.5, 2), rounded(13, 13, 7.5, 7.5, 2)});
}

QPainterPath exclaim()
{
    return merge({soft(polygon({{10.3, 4.5}, {13.7, 4.5}, {13, 14.5}, {11, 14.5}}), 1.4),
                  circle({12, 18.6}, 1.9)});
}

QPainterPath triangleRight()
{
    return soft(polygon({{9, 6.5}, {16, 12}, {9, 17.5}}), 1.6);
}

QPainterPath triangleDown()
{
    return soft(polygon({{6.5, 9}, {17.5, 9}, {12, 16}}), 1.6);
}

} // namespace drawres::glyph
