/*
 * Helpers for painting resource images: transparent premultiplied canvases, painter setup,
 * two-state sprites side by side, path building and boolean operations on paths, a blurred drop
 * shadow and centred text. Shapes are built as paths and filled, since prepare turns the pen off,
 * and outlines come from stroked. fitted scales glyphs drawn on a 24-unit grid into a target
 * rectangle.
 */
#include "canvas.h"

#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace drawres {

QImage blank(int width, int height)
{
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void prepare(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // With no pen, shapes are only filled. Outlines are made as stroked paths instead.
    p.setPen(Qt::NoPen);
}

QFont cjk(qreal pixels, bool bold)
{
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(qRound(pixels));
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QLinearGradient vertical(qreal top, qreal bottom, const QColor &a, const QColor &b)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

QImage sprite(int halfWidth, int height, const StateFn &draw)
{
    // State 0 is drawn in the left half and state 1 in the right half. For example, with halfWidth
    // 40 the right half starts at x=40. Each pass gets its own painter, clipped to its half, which
    // ends before the next pass begins.
    QImage img = blank(halfWidth * 2, height);
    for (int state = 0; state < 2; ++state) {
        QPainter p(&img);
        prepare(p);
        const QRect half(state * halfWidth, 0, halfWidth, height);
        p.setClipRect(half);
        draw(p, QRectF(half), state == 1);
    }
    return img;
}

QPainterPath stroked(const QPainterPath &path, qreal width, Qt::PenCapStyle cap,
                     Qt::PenJoinStyle join)
{
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(cap);
    s.setJoinStyle(join);
    QPainterPath out = s.createStroke(path);
    // With winding fill, the parts of a stroke that overlap stay solid instead of leaving holes.
    out.setFillRule(Qt::WindingFill);
    return out;
}

namespace {

// The boolean operations below work on copies scaled up 16 times and map the result back, so
// callers get paths at the size of their inputs.
const QTransform fineUp = QTransform::fromScale(16, 16);
const QTransform fineDown = QTransform::fromScale(1.0 / 16, 1.0 / 16);

} // namespace

QPainterPath unite(const QPainterPath &a, const QPainterPath &b)
{
    return fineDown.map(fineUp.map(a).united(fineUp.map(b)));
}

QPainterPath cut(const QPainterPath &a, const QPainterPath &b)
{
    return fineDown.map(fineUp.map(a).subtracted(fineUp.map(b)));
}

QPainterPath intersect(const QPainterPath &a, const QPainterPath &b)
{
    return fineDown.map(fineUp.map(a).intersected(fineUp.map(b)));
}

QPainterPath line(qreal x1, qreal y1, qreal x2, qreal y2, qreal width)
{
    QPainterPath p;
    p.moveTo(x1, y1);
    p.lineTo(x2, y2);
    return stroked(p, width);
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    bool first = true;
    for (const QPointF &pt : points) {
        // The first point starts the subpath and closeSubpath joins the last point back to it. An
        // empty list gives an empty path.
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    p.closeSubpath();
    return p;
}

QPainterPath circle(QPointF centre, qreal radius)
{
    QPainterPath p;
    p.addEllipse(centre, radius, radius);
    return p;
}

QPainterPath fitted(const QPainterPath &glyph24, const QRectF &r)
{
    // Glyph coordinates 0..24 map into the largest centred square. A 100×60 rectangle at the
    // origin gives side 60, scale 2.5 and an offset of (20, 0).
    const qreal side = std::min(r.width(), r.height());
    const qreal k = side / 24.0;
    QTransform t;
    t.translate(r.center().x() - side / 2, r.center().y() - side / 2);
    t.scale(k, k);
    return t.map(glyph24);
}

namespace {

// One horizontal and one vertical box pass over premultiplied pixels.
void boxBlur(QImage &img, int radius)
{
    if (radius < 1)
        return;
    const int w = img.width();
    const int h = img.height();
    // tmp receives the horizontal pass, and the vertical pass writes back into img.
    QImage tmp = img;
    auto pass = [&](const QImage &src, QImage &dst, bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            for (int i = 0; i < inner; ++i) {
                // The sum is always divided by the full width d, so pixels near the border fade
                // toward transparent.
                int sum[4] = {0, 0, 0, 0}; // pixels outside count as transparent
                for (int k = i - radius; k <= i + radius; ++k) {
                    if (k < 0 || k >= inner)
                        continue;
                    const QRgb px = horizontal ? src.pixel(k, o) : src.pixel(o, k);
                    sum[0] += qRed(px);
                    sum[1] += qGreen(px);
                    sum[2] += qBlue(px);
                    sum[3] += qAlpha(px);
                }
                const int d = 2 * radius + 1;
                const QRgb v = qRgba(sum[0] / d, sum[1] / d, sum[2] / d, sum[3] / d);
                if (horizontal)
                    dst.setPixel(i, o, v);
                else
                    dst.setPixel(o, i, v);
            }
        }
    };
    pass(img, tmp, true);
    pass(tmp, img, false);
}

} // namespace

void softShadow(QPainter &p, const QPainterPath &path, QPointF offset, qreal radius,
                const QColor &color)
{
    // The padding leaves the blur room to spread. For example, radius 4 gives a padding of 14
    // pixels on each side.
    const int pad = int(std::ceil(radius * 3)) + 2;
    const QRect box = path.boundingRect().translated(offset).toAlignedRect()
                          .adjusted(-pad, -pad, pad, pad);
    QImage img(box.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter q(&img);
        q.setRenderHint(QPainter::Antialiasing);
        // After this translation the path lands at its offset inside the padded image.
        q.translate(-box.topLeft() + offset);
        q.fillPath(path, color);
    }
    // Three box passes approximate a Gaussian.
    const int r = std::max(1, int(std::lround(radius / 1.7)));
    for (int i = 0; i < 3; ++i)
        boxBlur(img, r);
    // Drawn at the box's corner in p's coordinates, the shadow sits under the path shifted by
    // offset.
    p.drawImage(box.topLeft(), img);
}

QPainterPath textPath(const QString &text, const QFont &font, QPointF centre)
{
    QPainterPath p;
    p.addText(0, 0, font, text);
    const QRectF ink = p.boundingRect();
    // Centring uses the ink bounds rather than font metrics. For example, an ink centre at (10,-7)
    // with centre (50,50) moves the text by (40,57).
    p.translate(centre - ink.center());
    p.setFillRule(Qt::WindingFill);
    return p;
}

void caption(QPainter &p, const QRectF &r, const QString &text, const QFont &font,
             const QColor &color, const QColor &shadow)
{
    p.save();
    p.setFont(font);
    if (shadow.alpha() > 0) {
        p.setPen(shadow);
        // The shadow is drawn first and one pixel lower, so the text covers it. A fully
        // transparent shadow is skipped. save and restore give the caller back its own font and
        // pen.
        p.drawText(r.translated(0, 1), Qt::AlignCenter, text);
    }
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

} // namespace drawres
