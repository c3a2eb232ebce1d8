/*
 * Paints catalogue thumbnails with QPainter. A generator seeded from the item picks a hue, and
 * from it the gradient background, confetti dots and a sunburst. Then comes an emblem chosen by
 * the item's kind (and, for games, by its folder number), and the name in a band along the bottom.
 * Every random choice draws from that one generator in a fixed order, so the same seed and item
 * give the same picture.
 */
#include "thumbnails.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>
#include <numbers>

namespace thumbnails {

namespace {

QColor thumbcolour(int hue, int saturation = 190, int value = 250)
{
    // Wraps any hue into 0 to 359, so -30 becomes 330 and 400 becomes 40.
    return QColor::fromHsv(((hue % 360) + 360) % 360, saturation, value);
}

QPainterPath starpath(QPointF centre, int points, double outer, double inner, double turn = 0)
{
    QPainterPath path;
    // Vertices alternate between the outer and inner radius starting at the top, and turn, in
    // radians, rotates the whole star.
    for (int i = 0; i < 2 * points; ++i) {
        const double a = -std::numbers::pi / 2 + turn + i * std::numbers::pi / points;
        const double r = (i % 2) ? inner : outer;
        const QPointF p = centre + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

void drawface(QPainter &p, QPointF c, double r, QColor skin)
{
    // The outline scales with the face but never gets thinner than 1 px.
    p.setPen(QPen(skin.darker(140), std::max(1.0, r / 14)));
    p.setBrush(skin);
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 50, 70));
    p.drawEllipse(c + QPointF(-r * 0.35, -r * 0.15), r * 0.11, r * 0.14);
    p.drawEllipse(c + QPointF(r * 0.35, -r * 0.15), r * 0.11, r * 0.14);
    p.setBrush(QColor(255, 150, 170));
    p.drawEllipse(c + QPointF(-r * 0.58, r * 0.22), r * 0.14, r * 0.09);
    p.drawEllipse(c + QPointF(r * 0.58, r * 0.22), r * 0.14, r * 0.09);
    p.setPen(QPen(QColor(200, 60, 80), std::max(1.0, r / 10), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree; the smile runs counter-clockwise from 200 to 340
    // degrees, through the bottom of its box.
    p.drawArc(QRectF(c.x() - r * 0.4, c.y() - r * 0.1, r * 0.8, r * 0.6), 200 * 16, 140 * 16);
}

void drawnote(QPainter &p, QPointF c, double s, QColor colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, s * 0.5, s * 0.38);
    // The flag is filled as drawn, and filling closes its path back to the top of the stem.
    p.drawRect(QRectF(c.x() + s * 0.36, c.y() - s * 1.7, s * 0.14, s * 1.7));
    QPainterPath flag;
    flag.moveTo(c + QPointF(s * 0.5, -s * 1.7));
    flag.quadTo(c + QPointF(s * 1.1, -s * 1.3), c + QPointF(s * 0.9, -s * 0.8));
    flag.quadTo(c + QPointF(s * 0.8, -s * 1.25), c + QPointF(s * 0.5, -s * 1.25));
    p.drawPath(flag);
}

void drawbook(QPainter &p, QPointF c, double s, QColor colour)
{
    p.setPen(QPen(colour.darker(150), std::max(1.0, s / 12)));
    p.setBrush(Qt::white);
    QPainterPath left, right;
    left.moveTo(c + QPointF(0, -s * 0.5));
    left.quadTo(c + QPointF(-s * 0.5, -s * 0.75), c + QPointF(-s, -s * 0.55));
    left.lineTo(c + QPointF(-s, s * 0.55));
    left.quadTo(c + QPointF(-s * 0.5, s * 0.35), c + QPointF(0, s * 0.6));
    left.closeSubpath();
    // The right page is the left one mirrored about the vertical line through the centre: shifted
    // to the origin, flipped in x, then shifted back.
    right = QTransform().translate(c.x(), 0).scale(-1, 1).translate(-c.x(), 0).map(left);
    p.drawPath(left);
    p.setBrush(colour.lighter(170));
    p.drawPath(right);
}

void drawdisc(QPainter &p, QPointF c, double r, QColor colour)
{
    QRadialGradient g(c, r);
    g.setColorAt(0, colour.lighter(160));
    g.setColorAt(1, colour.darker(115));
    p.setPen(QPen(colour.darker(160), 2));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(255, 255, 255, 120), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.72, r * 0.72);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 120));
    p.drawEllipse(c, r * 0.3, r * 0.3);
    p.setBrush(QColor(60, 60, 80));
    p.drawEllipse(c, r * 0.08, r * 0.08);
}

// Each game category has its own emblem.
void drawgame(QPainter &p, int dir, QPointF c, double unit, QColor accent, QRandomGenerator &rng)
{
    p.setPen(QPen(accent.darker(150), 2));
    p.setBrush(accent);
    // Any folder number not listed below gets the puzzle star.
    switch (dir) {
    case 13: // dressing up: a little dress
    {
        QPainterPath dress;
        dress.moveTo(c + QPointF(-unit * 0.1, -unit * 0.28));
        dress.lineTo(c + QPointF(unit * 0.1, -unit * 0.28));
        dress.lineTo(c + QPointF(unit * 0.16, -unit * 0.14));
        dress.lineTo(c + QPointF(unit * 0.06, -unit * 0.04));
        dress.lineTo(c + QPointF(unit * 0.3, unit * 0.22));
        dress.lineTo(c + QPointF(-unit * 0.3, unit * 0.22));
        dress.lineTo(c + QPointF(-unit * 0.06, -unit * 0.04));
        dress.lineTo(c + QPointF(-unit * 0.16, -unit * 0.14));
        dress.closeSubpath();
        p.drawPath(dress);
        p.setBrush(Qt::white);
        p.drawEllipse(c + QPointF(0, -unit * 0.04), unit * 0.045, unit * 0.045);
        break;
    }
    case 32: // colouring: a palette
        p.drawEllipse(c, unit * 0.32, unit * 0.24);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            // The palette dots are 90 degrees of hue apart, starting from a random hue.
            p.setBrush(QColor::fromHsv((rng.bounded(360) + 90 * i) % 360, 220, 250));
            p.drawEllipse(
                c + QPointF(-unit * 0.18 + unit * 0.12 * i, -unit * 0.08 + unit * 0.04 * (i % 2)),
                unit * 0.05, unit * 0.05);
        }
        break;
    case 33: // reading: a block with a character
    {
        p.drawRoundedRect(
            QRectF(c.x() - unit * 0.24, c.y() - unit * 0.24, unit * 0.48, unit * 0.48), unit * 0.08,
            unit * 0.08);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setBold(true);
        font.setPixelSize(int(unit * 0.34));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(c.x() - unit * 0.24, c.y() - unit * 0.26, unit * 0.48, unit * 0.5),
                   Qt::AlignCenter, QStringLiteral("字"));
        break;
    }
    case 35: // spot the difference: a magnifying glass
        p.setPen(QPen(accent.darker(150), unit * 0.07, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(unit * 0.1, unit * 0.1), c + QPointF(unit * 0.28, unit * 0.26));
        p.setPen(QPen(accent, unit * 0.06));
        p.setBrush(QColor(255, 255, 255, 190));
        p.drawEllipse(c + QPointF(-unit * 0.04, -unit * 0.04), unit * 0.17, unit * 0.17);
        break;
    default: // puzzles: a star
        p.drawPath(starpath(c, 5, unit * 0.3, unit * 0.13));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(c + QPointF(-unit * 0.05, -unit * 0.06), unit * 0.04, unit * 0.05);
        break;
    }
}

// The name along the bottom in white with a dark outline, shrunk to fit.
void drawname(QPainter &p, const QRectF &band, const QString &name, QColor outline)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setBold(true);
    int pixels = int(band.height() * 0.8);
    QString text = name;
    // Shrinks the font one pixel at a time until the text fits with 2 px to spare on each side,
    // stopping at 9 px; text that is still too wide is then cut with an ellipsis.
    for (;; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) <= band.width() - 4 || pixels <= 9)
            break;
    }
    text = QFontMetrics(font).elidedText(text, Qt::ElideRight, int(band.width() - 4));
    const QFontMetricsF metrics(font);
    const double x = band.center().x() - metrics.horizontalAdvance(text) / 2;
    // The baseline is placed so that the span from ascent to descent is centred on the band.
    const double y = band.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    QPainterPath path;
    path.addText(QPointF(x, y), font, text);
    // The outline is stroked first and the white fill is painted over it, so only the outer half
    // of the stroke shows.
    p.setPen(
        QPen(outline, std::max(2.0, pixels / 5.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
}

} // namespace

// Pixel sizes per kind; songs, stories and every other kind share the wide 145 by 80 tile.
QSize sizefor(itemkind kind)
{
    switch (kind) {
    case itemkind::game:
        return {75, 75};
    case itemkind::album:
        return {125, 125};
    default:
        return {145, 80};
    }
}

QImage draw(const demoitem &item, quint64 seed)
{
    // Same seed as the movie of the same file, so picture and movie share colours.
    QRandomGenerator rng(
        quint32(mixseed(seed, quint64(item.filedir) * 1000003ULL + quint64(item.number)) >> 16));
    const QSize size = sizefor(item.cat);
    const double w = size.width(), h = size.height();
    // The generator is fed bits 16 to 47 of the mixed value. The hue, dot sizes and places,
    // sunburst turn and accent all come from its stream in this order, so reordering the calls
    // changes every later choice.
    const int hue = rng.bounded(360);

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, w * 0.3, h);
    background.setColorAt(0, thumbcolour(hue, 70, 255));
    background.setColorAt(1, thumbcolour(hue + 40, 150, 245));
    p.fillRect(image.rect(), background);

    // Confetti dots and a sunburst behind the picture.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 10; ++i) {
        p.setBrush(QColor::fromHsv((hue + 60 + 30 * i) % 360, 120, 255, 150));
        // Dot radii run from 1.5 to 4.5 px and centres fall anywhere on the tile, so dots may
        // spill over its edges.
        const double r = 1.5 + rng.bounded(4);
        p.drawEllipse(QPointF(rng.bounded(int(w)), rng.bounded(int(h))), r, r);
    }
    // Only the 145 by 80 tile counts as wide (145 > 104); there the picture moves left to leave
    // room on the right for notes or a book.
    const bool wide = w > h * 1.3;
    const QPointF centre = wide ? QPointF(w * 0.3, h * 0.42) : QPointF(w * 0.5, h * 0.4);
    // Sizes scale with the shorter side: 80 on wide tiles, 75 for games and 125 for albums.
    const double unit = std::min(w, h);
    p.setBrush(QColor(255, 255, 255, 90));
    // The burst turns by 0 to 0.29 radians at random.
    p.drawPath(starpath(centre, 12, unit * 0.42, unit * 0.25, rng.bounded(30) / 100.0));

    // The accent lies 180 to 219 degrees round from the base hue.
    const QColor accent = thumbcolour(hue + 180 + rng.bounded(40), 200, 240);
    switch (item.cat) {
    case itemkind::song:
        drawface(p, centre, unit * 0.26, thumbcolour(hue + 30, 110, 255));
        drawnote(p, QPointF(w * 0.72, h * 0.5), unit * 0.2, accent);
        drawnote(p, QPointF(w * 0.86, h * 0.36), unit * 0.14, accent.lighter(120));
        break;
    case itemkind::story:
        drawbook(p, QPointF(w * 0.7, h * 0.4), unit * 0.26, accent);
        drawface(p, centre, unit * 0.24, thumbcolour(hue + 30, 110, 255));
        break;
    case itemkind::game:
        drawgame(p, item.filedir, centre, unit, accent, rng);
        break;
    case itemkind::album:
        drawdisc(p, centre, unit * 0.3, accent);
        drawnote(p, QPointF(w * 0.8, h * 0.45), unit * 0.12, Qt::white);
        break;
    default:
        drawnote(p, centre, unit * 0.3, accent);
        break;
    }

    // Album tiles lay their caption over the bottom of the picture themselves.
    if (item.cat != itemkind::album) {
        // Game bands take 26% of the height and the others 28%, ending 2 px above the bottom: 19.5
        // px on a 75 px game tile, 22.4 px on an 80 px tile.
        const double bandheight = item.cat == itemkind::game ? h * 0.26 : h * 0.28;
        drawname(p, QRectF(0, h - bandheight - 2, w, bandheight), item.name,
                 thumbcolour(hue + 20, 200, 120));
    }
    p.end();
    // The opaque gradient covers every pixel, so dropping alpha here loses nothing.
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace thumbnails
