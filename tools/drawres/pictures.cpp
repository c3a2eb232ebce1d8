/*
 * Draws every picture of the client in code and lists them in one table. A piecewise-linear sky
 * function, a few fixed colours and two-tone hues feed shared motifs (leaf, sun, the sun-and-leaf
 * emblem, glossy badges holding a glyph), which the builders combine into title bar, tool bar,
 * list, dialog and player pictures. Two-state buttons go through sprite(), whose left half is
 * drawn normal and right half hot. pictures() builds its table of Picture records once and returns
 * the same vector on every call; each record pairs a resource path and expected size with labels,
 * the colour the picture sits on and its draw function.
 */
#include "pictures.h"

#include "canvas.h"
#include "glyphs.h"

#include <QRadialGradient>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace drawres {

namespace {


// ---- palette ---------------------------------------------------------------

// The sky of the window head: title bar (rows 0..19) flowing into the tool bar.
QColor skyAt(qreal y)
{
    // Interpolates linearly between stops at rows 0, 20, 70 and 111, covering the 20-row title bar
    // and the 91-row tool bar; the first stop at or below y picks the segment. y = 10 gives t =
    // 0.5 between the first two colours, and y = 60 gives t = (60 − 20) / 50 = 0.8 between the
    // second and third. Rows past 111 get the last colour.
    struct Stop { qreal y; QColor c; };
    static const Stop stops[] = {{0, QColor(0x3a, 0x8e, 0xd2)}, {20, QColor(0x45, 0x98, 0xd9)},
                                 {70, QColor(0x5a, 0xab, 0xe6)}, {111, QColor(0x7d, 0xc2, 0xf0)}};
    for (size_t i = 1; i < std::size(stops); ++i) {
        if (y <= stops[i].y) {
            const qreal t = (y - stops[i - 1].y) / (stops[i].y - stops[i - 1].y);
            const QColor &a = stops[i - 1].c;
            const QColor &b = stops[i].c;
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                                    a.greenF() + (b.greenF() - a.greenF()) * t,
                                    a.blueF() + (b.blueF() - a.blueF()) * t);
        }
    }
    return stops[std::size(stops) - 1].c;
}

const QColor ink(0x2f, 0x68, 0x9c);          // headings on light ground
const QColor slate(0x55, 0x86, 0xb3);        // panel glyphs, normal
const QColor warm(0xff, 0x8a, 0x1f);         // the accent: hover and "on"
const QColor page(0xf5, 0xfb, 0xfb);         // empty-page ground

// light is painted at the top of each gradient and dark at the bottom.
struct Hue { QColor light, dark; };
const Hue orange{QColor(0xff, 0xbd, 0x55), QColor(0xff, 0x85, 0x1c)};
const Hue gold{QColor(0xff, 0xda, 0x4d), QColor(0xfb, 0xaa, 0x0c)};
const Hue pink{QColor(0xff, 0x97, 0xb8), QColor(0xf0, 0x59, 0x8b)};
const Hue green{QColor(0x95, 0xde, 0x6c), QColor(0x3c, 0xad, 0x4e)};
const Hue purple{QColor(0xbc, 0xa3, 0xff), QColor(0x84, 0x63, 0xe6)};
const Hue coral{QColor(0xff, 0x93, 0x80), QColor(0xef, 0x52, 0x4c)};
const Hue teal{QColor(0x68, 0xd8, 0xe8), QColor(0x1d, 0xa3, 0xc2)};
const Hue sky{QColor(0x6c, 0xbd, 0xf3), QColor(0x2c, 0x80, 0xcc)};
const Hue red{QColor(0xff, 0x86, 0x94), QColor(0xee, 0x44, 0x5c)};

// Takes the colour by value and returns the copy with only its alpha replaced.
QColor alpha(QColor c, int a)
{
    c.setAlpha(a);
    return c;
}

// ---- shared motifs ---------------------------------------------------------

QPainterPath roundedRect(const QRectF &r, qreal radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

QPainterPath ellipse(QPointF c, qreal rx, qreal ry)
{
    QPainterPath p;
    p.addEllipse(c, rx, ry);
    return p;
}

// One outline around overlapping shapes (clouds).
QPainterPath blob(std::initializer_list<QPainterPath> parts)
{
    // The first part is taken as it is and only later parts go through unite, so a one-part list
    // returns that path unchanged.
    QPainterPath out;
    for (const QPainterPath &part : parts)
        out = out.isEmpty() ? part : unite(out, part);
    return out;
}

QPainterPath leafPath(QPointF base, QPointF tip, qreal width)
{
    // n is the unit normal scaled by width. One cubic runs base to tip on the +n side and the
    // other comes back on the −n side with mirrored control points, giving a pointed lens
    // symmetric about the base–tip line. With base (0, 0), tip (10, 0) and width 2, n = (0, 2) and
    // the first curve's controls are (1.2, 1.9) and (6.2, 2.1).
    const QPointF d = tip - base;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF n(-d.y() / len * width, d.x() / len * width);
    QPainterPath p;
    p.moveTo(base);
    p.cubicTo(base + d * 0.12 + n * 0.95, base + d * 0.62 + n * 1.05, tip);
    p.cubicTo(base + d * 0.62 - n * 1.05, base + d * 0.12 - n * 0.95, base);
    p.closeSubpath();
    return p;
}

// The shadow drops by 12 % of the width with a blur of 25 %, and the fill runs from deep green at
// the base to light green at the tip.
void leaf(QPainter &p, QPointF base, QPointF tip, qreal width, bool shadow = true)
{
    const QPainterPath shape = leafPath(base, tip, width);
    if (shadow)
        softShadow(p, shape, {0, width * 0.12}, width * 0.25, QColor(20, 70, 30, 70));
    QLinearGradient g(base, tip);
    g.setColorAt(0, QColor(0x37, 0xa5, 0x48));
    g.setColorAt(1, QColor(0xa6, 0xe4, 0x5e));
    p.fillPath(shape, g);
    const QPointF d = tip - base;
    QPainterPath vein;
    vein.moveTo(base + d * 0.06);
    // The vein runs from 6 % to 86 % of the way to the tip; its control point is pushed sideways
    // by 4 % of the leaf's length, and its width never goes below 0.7.
    vein.quadTo(base + d * 0.5 + QPointF(-d.y(), d.x()) * 0.04, base + d * 0.86);
    p.fillPath(stroked(vein, std::max(0.7, width * 0.13)), QColor(255, 255, 255, 150));
}

// A smiling sun: rays, glowing body and, when large enough, a face.
void sun(QPainter &p, QPointF c, qreal r, bool face)
{
    // Twelve triangular rays every 30°, offset by 15° so none points straight up; each spans ±10°
    // at 1.08 r and peaks at 1.5 r. They are added as separate subpaths, then united with their
    // own 0.09 r stroke, which rounds their corners.
    QPainterPath rays;
    for (int i = 0; i < 12; ++i) {
        const qreal a = (i * 30 + 15) * std::numbers::pi / 180.0;
        const qreal s = 10 * std::numbers::pi / 180.0;
        auto at = [&](qreal rad, qreal ang) {
            return QPointF(c.x() + rad * std::cos(ang), c.y() - rad * std::sin(ang));
        };
        rays.addPath(polygon({at(r * 1.08, a - s), at(r * 1.5, a), at(r * 1.08, a + s)}));
    }
    rays = unite(rays, stroked(rays, r * 0.09));
    p.fillPath(rays, QColor(0xff, 0xb3, 0x2a));
    // The gradient's centre sits up and left of the disc's centre, so the body shades from pale
    // yellow there to orange at the far rim.
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.35), r * 1.3);
    g.setColorAt(0, QColor(0xff, 0xf6, 0xa8));
    g.setColorAt(0.55, QColor(0xff, 0xd2, 0x3c));
    g.setColorAt(1, QColor(0xff, 0x9e, 0x1a));
    p.fillPath(circle(c, r), g);
    if (!face)
        return;
    // Face lines are 9 % of the radius but at least 1 px wide. Eyes are the upper 20°..160° arcs
    // of small ellipses, cheeks are translucent pink circles, and the smile is the lower
    // 200°..340° arc.
    const QColor brown(0x9a, 0x4e, 0x16);
    const qreal w = std::max(1.0, r * 0.09);
    for (qreal side : {-1.0, 1.0}) {
        const QRectF eye(c.x() + side * r * 0.36 - r * 0.15, c.y() - r * 0.22, r * 0.3, r * 0.26);
        QPainterPath arc;
        arc.arcMoveTo(eye, 20);
        arc.arcTo(eye, 20, 140);
        p.fillPath(stroked(arc, w), brown);
        p.fillPath(circle({c.x() + side * r * 0.55, c.y() + r * 0.2}, r * 0.14),
                   QColor(0xff, 0x7a, 0x6a, 130));
    }
    const QRectF mouth(c.x() - r * 0.3, c.y() - r * 0.1, r * 0.6, r * 0.52);
    QPainterPath smile;
    smile.arcMoveTo(mouth, 200);
    smile.arcTo(mouth, 200, 140);
    p.fillPath(stroked(smile, w), brown);
}

// The program's mark: a sun with a leaf tucked under it.
void emblem(QPainter &p, const QRectF &box, bool face)
{
    // Only the box width sets the scale and its height is ignored, so the box should be square.
    // The leaf's shadow is drawn only when s > 30: the 19-px title logo has none, the 70-px tool
    // bar logo has one.
    const qreal s = box.width();
    const QPointF o = box.topLeft();
    sun(p, o + QPointF(0.42 * s, 0.42 * s), 0.26 * s, face);
    leaf(p, o + QPointF(0.5 * s, 0.95 * s), o + QPointF(0.98 * s, 0.5 * s), 0.17 * s, s > 30);
    QPainterPath stem;
    stem.moveTo(o + QPointF(0.52 * s, 0.93 * s));
    stem.quadTo(o + QPointF(0.45 * s, 0.97 * s), o + QPointF(0.4 * s, 0.96 * s));
    p.fillPath(stroked(stem, std::max(1.0, 0.035 * s)), QColor(0x37, 0x99, 0x44));
}

// A round, glossy sticker holding a white glyph.
void badge(QPainter &p, QPointF c, qreal radius, const Hue &hue, const QPainterPath &glyph24,
           qreal glyphSide, qreal ring, bool shadow = true)
{
    // With ring > 0 a full white disc goes down first and the coloured disc is drawn ring smaller,
    // leaving a white rim; tool buttons pass radius 21 and ring 2.5, so the colour fills radius
    // 18.5.
    const QPainterPath disc = circle(c, radius);
    if (shadow)
        softShadow(p, disc, {0, radius * 0.08}, radius * 0.12, QColor(10, 50, 90, 90));
    if (ring > 0)
        p.fillPath(circle(c, radius), QColor(255, 255, 255));
    const qreal inner = radius - ring;
    QLinearGradient g(c.x(), c.y() - inner, c.x(), c.y() + inner);
    g.setColorAt(0, hue.light);
    g.setColorAt(1, hue.dark);
    p.fillPath(circle(c, inner), g);
    // Gloss on the upper half.
    QPainterPath gloss;
    gloss.addEllipse(QRectF(c.x() - inner * 0.78, c.y() - inner * 0.95, inner * 1.56, inner * 1.05));
    QLinearGradient gg(0, c.y() - inner, 0, c.y() + inner * 0.1);
    gg.setColorAt(0, QColor(255, 255, 255, 110));
    gg.setColorAt(1, QColor(255, 255, 255, 0));
    // Intersecting with the inner disc keeps the gloss ellipse inside the coloured area.
    p.fillPath(intersect(gloss, circle(c, inner)), gg);
    const QRectF gr(c.x() - glyphSide / 2, c.y() - glyphSide / 2, glyphSide, glyphSide);
    const QPainterPath g2 = fitted(glyph24, gr);
    // The glyph's drop shadow is the same path moved down by 4 % of the glyph side, at least 0.6
    // px, in a darker, partly transparent shade of the hue.
    p.fillPath(g2.translated(0, std::max(0.6, glyphSide * 0.04)), alpha(hue.dark.darker(130), 120));
    p.fillPath(g2, Qt::white);
}


void hline(QPainter &p, qreal y, qreal x0, qreal x1, const QColor &c)
{
    // A one-pixel-high band whose top edge is at y, running from x0 to x1.
    p.fillRect(QRectF(x0, y, x1 - x0, 1), c);
}

// ---- title bar ---------------------------------------------------------------

QImage headStrip(int width, int top, int height)
{
    // Each row takes its colour from skyAt at the absolute row top + y, so strips cut from
    // different ranges meet without a step: topup covers rows 0..19 and topdown continues from row
    // 20.
    QImage img = blank(width, height);
    QPainter p(&img);
    for (int y = 0; y < height; ++y)
        p.fillRect(0, y, width, 1, skyAt(top + y));
    return img;
}

QImage topup()
{
    QImage img = headStrip(32, 0, 20);
    QPainter p(&img);
    hline(p, 0, 0, 32, QColor(255, 255, 255, 70));
    return img;
}

QImage topdown()
{
    QImage img = headStrip(32, 20, 91);
    QPainter p(&img);
    // A faint glassy band on the upper half, then a crisp edge to the page below.
    p.fillRect(QRectF(0, 0, 32, 40), vertical(0, 40, QColor(255, 255, 255, 28), QColor(255, 255, 255, 0)));
    // Row 89 gets a light line and row 90, the last, a dark blue edge.
    hline(p, 89, 0, 32, QColor(255, 255, 255, 90));
    hline(p, 90, 0, 32, QColor(0x3b, 0x85, 0xc4));
    return img;
}

QImage titleLogo()
{
    QImage img = blank(240, 20);
    QPainter p(&img);
    prepare(p);
    emblem(p, QRectF(2, 0, 19, 19), false);
    p.setFont(cjk(13, true));
    p.setPen(QColor(0x14, 0x4a, 0x7c, 150));
    // The text goes down twice: first one pixel lower in translucent dark blue as a shadow, then
    // in white.
    p.drawText(QRectF(26, 1, 214, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("阳光叶儿歌播放器"));
    p.setPen(Qt::white);
    p.drawText(QRectF(26, 0, 214, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("阳光叶儿歌播放器"));
    return img;
}

// Chrome buttons hang from the top edge: the bar is 20 high, the buttons 24.
QImage chromeButton(const QPainterPath &glyph24, bool danger)
{
    // Each half is 37 × 24. The hot tab starts 6 px above the half and is 26 high, so it ends at
    // row 20 with the bar; its top corners fall outside the image and only the lower corners show
    // rounded.
    return sprite(37, 24, [&](QPainter &p, const QRectF &r, bool hot) {
        if (hot) {
            const QPainterPath tab = roundedRect(QRectF(r.x() + 2, r.y() - 6, 33, 26), 5);
            // The danger variant, used for close, turns red when hot; the others get a white wash.
            if (danger)
                p.fillPath(tab, vertical(r.y(), r.y() + 20, QColor(0xff, 0x7a, 0x63), QColor(0xe8, 0x47, 0x3a)));
            else
                p.fillPath(tab, QColor(255, 255, 255, 70));
        }
        const QPainterPath g = fitted(glyph24, QRectF(r.center().x() - 7.5, r.y() + 2.5, 15, 15));
        // The glyph's shadow drops to alpha 60 on the red tab and stays at 90 elsewhere.
        p.fillPath(g.translated(0, 1), QColor(0x10, 0x40, 0x70, hot && danger ? 60 : 90));
        p.fillPath(g, Qt::white);
    });
}

QImage toolLogo()
{
    QImage img = blank(200, 80);
    QPainter p(&img);
    prepare(p);
    emblem(p, QRectF(1, 5, 70, 70), true);

    QPainterPath title;
    // The title is a path with its baseline at y 43; rim is its 4.5-wide stroke outline, filled
    // orange beneath the text so 2.25 px of orange shows around each glyph, and the soft shadow
    // follows the rim only.
    title.addText(76, 43, cjk(31, true), QStringLiteral("阳光叶"));
    const QPainterPath rim = stroked(title, 4.5);
    softShadow(p, rim, {0, 2}, 2.5, QColor(0x0e, 0x3c, 0x6a, 110));
    p.fillPath(rim, QColor(0xff, 0x96, 0x1e));
    p.fillPath(title, vertical(15, 45, QColor(255, 255, 255), QColor(0xff, 0xf3, 0xc8)));

    QFont sub = cjk(15, true);
    // Adds 3 px between characters; like the title logo, the line is drawn one pixel lower as a
    // shadow first.
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(sub);
    p.setPen(QColor(0x12, 0x4a, 0x80, 140));
    p.drawText(QPointF(79, 68), QStringLiteral("儿歌播放器"));
    p.setPen(QColor(0xff, 0xf6, 0xcf));
    p.drawText(QPointF(79, 67), QStringLiteral("儿歌播放器"));
    return img;
}

// ---- tool bar buttons ----------------------------------------------------------

QImage toolButton(const QString &text, const Hue &hue, const QPainterPath &glyph24)
{
    // Each half is 62 × 77. When hot, a white card with a shadow sits behind the badge, the badge
    // grows from radius 21 to 22.5 and its glyph from 23.5 to 25 px, and the caption turns orange
    // with no shadow. The badge centre is 28 px below the top and the caption band covers rows
    // 53..72.
    return sprite(62, 77, [&](QPainter &p, const QRectF &r, bool hot) {
        if (hot) {
            const QPainterPath card = roundedRect(r.adjusted(3, 2, -3, -2), 9);
            softShadow(p, card, {0, 1.5}, 2.5, QColor(0x0e, 0x3c, 0x6a, 70));
            p.fillPath(card, vertical(r.y(), r.bottom(), QColor(255, 255, 255, 245), QColor(0xe8, 0xf4, 0xfd, 235)));
            p.fillPath(stroked(card, 1), QColor(255, 255, 255));
        }
        badge(p, QPointF(r.center().x(), r.y() + 28), hot ? 22.5 : 21, hue, glyph24, hot ? 25 : 23.5, 2.5);
        const QRectF cap(r.x(), r.y() + 53, r.width(), 20);
        if (hot)
            caption(p, cap, text, cjk(13, true), QColor(0xf0, 0x6c, 0x0c));
        else
            caption(p, cap, text, cjk(13, true), Qt::white, QColor(0x12, 0x48, 0x7c, 170));
    });
}

QImage searchButton()
{
    QImage img = blank(32, 24);
    QPainter p(&img);
    prepare(p);
    // The right cap of the search line, which has the same blue and rounded left corners.
    const QPainterPath cap = intersect(roundedRect(QRectF(-12, 0, 44, 24), 10), roundedRect(QRectF(0, 0, 32, 24), 0));
    p.fillPath(cap, vertical(0, 24, QColor(0x37, 0x8a, 0xcb), QColor(0x26, 0x71, 0xb2)));
    // A faint white line at x 0, rows 4..19.
    p.fillRect(QRectF(0, 4, 1, 16), QColor(255, 255, 255, 60));
    const QPainterPath g = fitted(glyph::magnifier(), QRectF(6, 3, 18, 18));
    p.fillPath(g.translated(0, 1), QColor(0x0e, 0x3c, 0x6a, 90));
    p.fillPath(g, Qt::white);
    return img;
}

QImage fallbackThumb()
{
    QImage img = blank(145, 80);
    QPainter p(&img);
    prepare(p);
    p.fillRect(img.rect(), vertical(0, 80, QColor(0xa9, 0xdc, 0xff), QColor(0xe6, 0xf6, 0xff)));
    // Clouds.
    auto cloud = [&](QPointF c, qreal s) {
        // Three ellipses, scaled by s, united into one outline; the second cloud is 0.6 the size
        // of the first.
        p.fillPath(blob({ellipse(c + QPointF(-9 * s, 2 * s), 8 * s, 6 * s), ellipse(c, 9 * s, 8 * s),
                         ellipse(c + QPointF(10 * s, 2 * s), 8 * s, 6 * s)}),
                   QColor(255, 255, 255, 230));
    };
    cloud({108, 20}, 1.0);
    cloud({70, 12}, 0.6);
    sun(p, {30, 27}, 13, true);
    QPainterPath back;
    // Both hills are ellipses wider than the picture and cut off by its edges: the back one starts
    // at x 40, the front one at x −40.
    back.addEllipse(QRectF(40, 52, 150, 70));
    p.fillPath(back, QColor(0xa4, 0xdd, 0x72));
    QPainterPath front;
    front.addEllipse(QRectF(-40, 58, 140, 60));
    p.fillPath(front, vertical(58, 80, QColor(0x7c, 0xcc, 0x58), QColor(0x5a, 0xb5, 0x47)));
    leaf(p, {112, 66}, {132, 50}, 6.5);
    leaf(p, {112, 66}, {100, 49}, 5.2);
    // Two floating notes.
    p.fillPath(fitted(glyph::note(), QRectF(62, 30, 18, 18)), QColor(255, 255, 255, 220));
    p.fillPath(fitted(glyph::note(), QRectF(82, 40, 12, 12)), QColor(255, 255, 255, 190));
    return img;
}

QImage fallbackGame()
{
    QImage img = blank(75, 75);
    QPainter p(&img);
    prepare(p);
    p.fillRect(img.rect(), vertical(0, 75, QColor(0xff, 0xf3, 0xcf), QColor(0xff, 0xd9, 0x8e)));
    // Three white stars of side 9, 7 and 8 scattered around the central badge.
    for (auto [pt, s] : {std::pair{QPointF(13, 14), 9.0}, {QPointF(62, 18), 7.0}, {QPointF(60, 60), 8.0}})
        p.fillPath(fitted(glyph::star(), QRectF(pt.x() - s / 2, pt.y() - s / 2, s, s)), QColor(255, 255, 255, 200));
    badge(p, {37.5, 39}, 22, coral, glyph::gamepad(), 28, 2.5);
    return img;
}

// ---- category list -------------------------------------------------------------

QImage listHeader(const QString &text, const Hue &hue, const QPainterPath &glyph24)
{
    QImage img = blank(190, 34);
    QPainter p(&img);
    prepare(p);
    p.fillRect(img.rect(), vertical(0, 34, QColor(0xfb, 0xfd, 0xff), QColor(0xe4, 0xef, 0xf8)));
    hline(p, 33, 0, 190, QColor(0xd0, 0xe0, 0xed));
    hline(p, 0, 0, 190, QColor(255, 255, 255));
    p.fillRect(QRectF(0, 7, 3, 20), hue.dark);
    // The header badge passes ring 0 and no shadow: a plain gradient disc with gloss and glyph, as
    // in listIcon and groupHead.
    badge(p, {21, 17}, 10, hue, glyph24, 12.5, 0, false);
    p.setFont(cjk(14, true));
    p.setPen(ink);
    p.drawText(QRectF(38, 0, 140, 34), Qt::AlignLeft | Qt::AlignVCenter, text);
    return img;
}

QImage listIcon(const Hue &hue, const QPainterPath &glyph24)
{
    QImage img = blank(18, 18);
    QPainter p(&img);
    prepare(p);
    badge(p, {9, 9}, 8.5, hue, glyph24, 11, 0, false);
    return img;
}

// Group head: an expander arrow and the group's badge.
QImage groupHead(const Hue &hue, const QPainterPath &glyph24, bool open)
{
    QImage img = blank(35, 18);
    QPainter p(&img);
    prepare(p);
    // The arrow sits in a 12-px square at the left, pointing down and orange when open, right and
    // grey when closed; the badge is centred at x 24.
    const QPainterPath arrow = fitted(open ? glyph::triangleDown() : glyph::triangleRight(), QRectF(0, 3, 12, 12));
    p.fillPath(arrow, open ? warm : QColor(0x8d, 0xa4, 0xb8));
    badge(p, {24, 9}, 8.5, hue, glyph24, 11, 0, false);
    return img;
}

} // namespace

void drawHeartIcon(QPainter &p, bool shadows)
{
    prepare(p);
    const QPainterPath h = fitted(glyph::heart(), QRectF(3, 7, 56, 56));
    if (shadows)
        softShadow(p, h, {0, 1.5}, 2, QColor(120, 20, 40, 90));
    p.fillPath(h, vertical(10, 60, red.light, red.dark));
    p.fillPath(stroked(h, 2.2), QColor(255, 255, 255));
    QPainterPath shine;
    shine.addEllipse(QRectF(12, 16, 15, 10));
    // The shine ellipse turns −30° about its own centre (19.5, 21): move there, rotate, move back.
    p.fillPath(QTransform().translate(19.5, 21).rotate(-30).translate(-19.5, -21).map(shine),
               QColor(255, 255, 255, 140));
    leaf(p, {33, 17}, {52, 3}, 6.5, shadows);
}

namespace {

QImage trayHeart()
{
    QImage img = blank(64, 64);
    QPainter p(&img);
    drawHeartIcon(p, true);
    return img;
}

// An empty page: a friendly picture and two lines, on the page colour.
QImage emptyPage(const QString &title, const QString &hint, const std::function<void(QPainter &)> &art)
{
    // Opaque RGB32 filled with the page colour, since both empty pages are saved as JPEG. The
    // floor shadow goes down before art so the art stands on it, and the two text lines after, so
    // they stay on top.
    QImage img(400, 280, QImage::Format_RGB32);
    img.fill(page);
    QPainter p(&img);
    prepare(p);
    QPainterPath ground;
    ground.addEllipse(QRectF(130, 168, 140, 16));
    softShadow(p, ground, {0, 0}, 5, QColor(0x9f, 0xc4, 0xd6, 110));
    art(p);
    p.setFont(cjk(22, true));
    p.setPen(QColor(0x4a, 0x86, 0xb8));
    p.drawText(QRectF(0, 192, 400, 34), Qt::AlignCenter, title);
    p.setFont(cjk(13));
    p.setPen(QColor(0x88, 0xa3, 0xb8));
    p.drawText(QRectF(0, 230, 400, 24), Qt::AlignCenter, hint);
    return img;
}

void cuteFace(QPainter &p, QPointF c, qreal s, const QColor &color)
{
    // Everything scales by s: eyes at ±14 s with a white catch-light up and right of each, pink
    // cheeks at ±22 s and 8 s lower, and the smile as the lower 200°..340° arc.
    for (qreal side : {-1.0, 1.0}) {
        p.fillPath(circle({c.x() + side * 14 * s, c.y()}, 3.6 * s), color);
        p.fillPath(circle({c.x() + side * 14 * s + 1.2 * s, c.y() - 1.3 * s}, 1.2 * s), Qt::white);
        p.fillPath(circle({c.x() + side * 22 * s, c.y() + 8 * s}, 4.5 * s), QColor(0xff, 0x6f, 0x7d, 110));
    }
    const QRectF mouth(c.x() - 7 * s, c.y() - 1 * s, 14 * s, 12 * s);
    QPainterPath smile;
    smile.arcMoveTo(mouth, 200);
    smile.arcTo(mouth, 200, 140);
    p.fillPath(stroked(smile, 2.6 * s), color);
}

void sparkle(QPainter &p, QPointF c, qreal s, const QColor &color)
{
    p.fillPath(fitted(glyph::star(), QRectF(c.x() - s / 2, c.y() - s / 2, s, s)), color);
}

QImage emptyFavourites()
{
    return emptyPage(QStringLiteral("还没有收藏哦"),
                     QStringLiteral("在喜欢的儿歌或故事上点右键，选择“收藏”就好啦"), [](QPainter &p) {
        // The 120 × 120 heart at (140, 40) is centred on x 200, the column the face and the leaf
        // bases share.
        const QPainterPath h = fitted(glyph::heart(), QRectF(140, 40, 120, 120));
        softShadow(p, h, {0, 3}, 4, QColor(200, 60, 90, 60));
        p.fillPath(h, vertical(50, 160, red.light, red.dark));
        QPainterPath shine;
        shine.addEllipse(QRectF(160, 62, 26, 16));
        p.fillPath(QTransform().translate(173, 70).rotate(-30).translate(-173, -70).map(shine),
                   QColor(255, 255, 255, 150));
        cuteFace(p, {200, 96}, 1.2, QColor(0x7a, 0x22, 0x35));
        leaf(p, {200, 56}, {226, 24}, 9);
        leaf(p, {200, 56}, {180, 30}, 7);
        sparkle(p, {124, 62}, 18, QColor(0xff, 0xc9, 0x3c));
        sparkle(p, {284, 52}, 14, QColor(0x8f, 0xd4, 0xf5));
        sparkle(p, {286, 130}, 18, QColor(0xff, 0xc9, 0x3c));
        sparkle(p, {118, 132}, 12, QColor(0x9d, 0xdc, 0x78));
    });
}

QImage emptyDownloads()
{
    return emptyPage(QStringLiteral("还没有下载哦"),
                     QStringLiteral("在儿歌或故事上点右键，选择“下载”就能存到电脑里啦"), [](QPainter &p) {
        // Three ellipses and a rounded bar of radius 22, united into one outline; the bar gives a
        // flat base at y 144, where the fill gradient ends.
        const QPainterPath cloud = blob({ellipse({161, 111}, 33, 31), ellipse({203, 90}, 43, 42),
                                         ellipse({248, 109}, 28, 31), roundedRect(QRectF(150, 100, 110, 44), 22)});
        softShadow(p, cloud, {0, 3}, 4, QColor(0x50, 0x90, 0xc0, 70));
        p.fillPath(cloud, vertical(48, 144, QColor(255, 255, 255), QColor(0xd8, 0xed, 0xfb)));
        p.fillPath(stroked(cloud, 2.5), QColor(0x9c, 0xcd, 0xef));
        cuteFace(p, {203, 104}, 1.0, QColor(0x2c, 0x5f, 0x8e));
        // The arrow dropping out of the cloud.
        badge(p, {203, 160}, 19, orange, glyph::download(), 22, 2.5);
        sparkle(p, {120, 58}, 16, QColor(0xff, 0xc9, 0x3c));
        sparkle(p, {292, 56}, 12, QColor(0x9d, 0xdc, 0x78));
        sparkle(p, {288, 150}, 16, QColor(0xff, 0xc9, 0x3c));
    });
}

// Small marks on a tile's picture: a ribbon with a white sign.
QImage ribbon(const Hue &hue, const QPainterPath &glyph24)
{
    QImage img = blank(15, 18);
    QPainter p(&img);
    prepare(p);
    // A banner with a notch: straight top, bottom corners at y 17.5 and the notch point at (7.5,
    // 13.6).
    const QPainterPath shape = polygon({{1, 0}, {14, 0}, {14, 17.5}, {7.5, 13.6}, {1, 17.5}});
    p.fillPath(shape, vertical(0, 18, hue.light, hue.dark));
    p.fillPath(stroked(shape, 0.8), alpha(hue.dark.darker(115), 200));
    p.fillPath(fitted(glyph24, QRectF(2.5, 1.6, 10, 10)), Qt::white);
    return img;
}

// Pills in the downloads row. The button shows them at 1:1 with no text of its own.
QImage rowPlay()
{
    // The table lists this picture as play.gif, so main blends its partly transparent pixels onto
    // the row colour and makes each one either opaque (alpha ≥ 110) or clear.
    QImage img = blank(55, 22);
    QPainter p(&img);
    prepare(p);
    const QPainterPath pill = roundedRect(QRectF(1, 1, 53, 20), 5);
    p.fillPath(pill, vertical(1, 21, QColor(0x86, 0xd8, 0x6e), QColor(0x45, 0xab, 0x48)));
    p.fillPath(stroked(pill, 1), QColor(0x3a, 0x96, 0x3e));
    hline(p, 2, 5, 50, QColor(255, 255, 255, 90));
    p.fillPath(fitted(glyph::play(), QRectF(8, 5, 12, 12)), Qt::white);
    p.setFont(cjk(12, true));
    p.setPen(QColor(0x1f, 0x6a, 0x22, 140));
    p.drawText(QRectF(21, 1, 30, 21), Qt::AlignCenter, QStringLiteral("播放"));
    p.setPen(Qt::white);
    p.drawText(QRectF(21, 0, 30, 21), Qt::AlignCenter, QStringLiteral("播放"));
    return img;
}

QImage rowOpenFolder()
{
    QImage img = blank(87, 22);
    QPainter p(&img);
    prepare(p);
    const QPainterPath pill = roundedRect(QRectF(0.5, 1, 86, 20), 5);
    p.fillPath(pill, vertical(1, 21, QColor(255, 255, 255), QColor(0xdc, 0xec, 0xf8)));
    p.fillPath(stroked(pill, 1), QColor(0x8d, 0xb6, 0xda));
    p.fillPath(fitted(glyph::folder(), QRectF(4, 4, 14, 14)), QColor(0xf6, 0xb3, 0x2c));
    p.setFont(cjk(12));
    p.setPen(QColor(0x2c, 0x62, 0x93));
    p.drawText(QRectF(19, 0, 66, 22), Qt::AlignCenter, QStringLiteral("打开文件夹"));
    return img;
}

QImage rowQuit()
{
    QImage img = blank(9, 9);
    QPainter p(&img);
    prepare(p);
    p.fillPath(unite(line(1.5, 1.5, 7.5, 7.5, 1.7), line(7.5, 1.5, 1.5, 7.5, 1.7)), QColor(0x78, 0x8f, 0xa6));
    return img;
}

// Seamless candy stripes for progress chunks: tile widths are multiples of the period.
QImage stripes(int w, int h, int period, const QColor &a, const QColor &b, qreal glossTo)
{
    // Filled with a first, so the tile is opaque. Each polygon is a band half a period wide,
    // slanted 45° by shifting its bottom edge h to the left; k starts two periods left and runs
    // past w + h so the bands also cover both corners. For the 12 × 12 progress tile, the band at
    // k = 12 covers x 12..18 at the top and 0..6 at the bottom.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(a);
    QPainter p(&img);
    prepare(p);
    for (int k = -2 * period; k < w + h + period; k += period) {
        p.fillPath(polygon({{qreal(k), 0}, {k + period / 2.0, 0}, {k + period / 2.0 - h, qreal(h)}, {qreal(k - h), qreal(h)}}), b);
    }
    // The top glossTo fraction of the height gets a fading white gloss and the rest a faint dark
    // wash; both tiles pass 0.5.
    p.fillRect(QRectF(0, 0, w, h * glossTo), vertical(0, h * glossTo, QColor(255, 255, 255, 110), QColor(255, 255, 255, 20)));
    p.fillRect(QRectF(0, h * glossTo, w, h * (1 - glossTo)), QColor(0, 0, 0, 12));
    return img;
}

// ---- dialogs ----------------------------------------------------------------------

QImage dialogTitle(int width, int height)
{
    QImage img = blank(width, height);
    QPainter p(&img);
    // The gradient spans the first min(height, 31) rows and t is clamped to 1 after that, so the
    // 40-row and 31-row dialog titles share their first 31 rows and rows 31..39 keep the final
    // colour. Row 15 of either gives t = 15 / 30 = 0.5.
    const int band = std::min(height, 31);
    for (int y = 0; y < height; ++y) {
        const qreal t = std::min(1.0, qreal(y) / (band - 1));
        p.fillRect(0, y, width, 1, QColor::fromRgbF(0.33 - 0.10 * t, 0.64 - 0.08 * t, 0.89 - 0.06 * t));
    }
    hline(p, 0, 0, width, QColor(255, 255, 255, 80));
    return img;
}

QImage lightBar(int height, const QColor &top, const QColor &bottom, const QColor &edge)
{
    // The edge colour goes on row 0 and a white line on row 1 over the gradient.
    QImage img = blank(32, height);
    QPainter p(&img);
    p.fillRect(img.rect(), vertical(0, height, top, bottom));
    hline(p, 0, 0, 32, edge);
    hline(p, 1, 0, 32, QColor(255, 255, 255, 200));
    return img;
}

QImage popupIcon()
{
    QImage img = blank(45, 45);
    QPainter p(&img);
    prepare(p);
    badge(p, {22.5, 22}, 20, orange, glyph::exclaim(), 26, 2.5);
    return img;
}

// ---- player panel ---------------------------------------------------------------

// Transport buttons: round, blue at rest (prev/next white), orange when hot.
QImage transport(const QPainterPath &glyph24, qreal diameter, bool primary)
{
    // Each half is 43 × 39 with the disc centred. Hot is orange for every button; at rest primary
    // buttons are blue with a white glyph, the others white with a blue glyph. The glyph square is
    // 56 % of the diameter: 17.92 px for the 32-px play and pause, 15.12 px for the 27-px previous
    // and next.
    return sprite(43, 39, [&](QPainter &p, const QRectF &r, bool hot) {
        const QPointF c = r.center();
        const qreal rad = diameter / 2;
        const QPainterPath disc = circle(c, rad);
        softShadow(p, disc, {0, 1}, 1.6, QColor(0x20, 0x50, 0x80, 80));
        QColor edge;
        QColor glyphColor = Qt::white;
        if (hot) {
            p.fillPath(disc, vertical(c.y() - rad, c.y() + rad, orange.light, orange.dark));
            edge = QColor(0xe0, 0x70, 0x10);
        } else if (primary) {
            p.fillPath(disc, vertical(c.y() - rad, c.y() + rad, sky.light, sky.dark));
            edge = QColor(0x27, 0x74, 0xb8);
        } else {
            p.fillPath(disc, vertical(c.y() - rad, c.y() + rad, QColor(255, 255, 255), QColor(0xe2, 0xed, 0xf6)));
            edge = QColor(0xa4, 0xc2, 0xdb);
            glyphColor = QColor(0x3c, 0x80, 0xbf);
        }
        p.fillPath(stroked(disc, 1), edge);
        QPainterPath gloss;
        gloss.addEllipse(QRectF(c.x() - rad * 0.75, c.y() - rad * 0.92, rad * 1.5, rad * 0.95));
        p.fillPath(gloss, vertical(c.y() - rad, c.y(), QColor(255, 255, 255, 100), QColor(255, 255, 255, 0)));
        const qreal side = diameter * 0.56;
        p.fillPath(fitted(glyph24, QRectF(c.x() - side / 2, c.y() - side / 2, side, side)), glyphColor);
    });
}

// Small panel buttons: a slate glyph, orange on a soft round plate when hot.
QImage panelGlyph(int w, int h, const std::function<QPainterPath(bool)> &glyphFor, qreal side)
{
    // glyphFor receives the hot flag, so a button may change shape in its right half, as the
    // speaker does. The lambda captures w, h, glyphFor and side by reference, so it must not be
    // kept after this call. The hot plate radius is min(w, h) / 2 − 0.5, 12.5 for a 26 × 26 half.
    return sprite(w, h, [&](QPainter &p, const QRectF &r, bool hot) {
        const QPointF c = r.center();
        if (hot)
            p.fillPath(circle(c, std::min(w, h) / 2.0 - 0.5), QColor(255, 255, 255, 190));
        const QPainterPath g = fitted(glyphFor(hot), QRectF(c.x() - side / 2, c.y() - side / 2, side, side));
        p.fillPath(g, hot ? warm : slate);
    });
}

QImage loopWithOne()
{
    return panelGlyph(26, 30, [](bool) {
        // The "1" is placed at (12, 12) in grid units before fitting, so fitted() scales it
        // together with the loop; both halves show it.
        return unite(glyph::loop(), textPath(QStringLiteral("1"), cjk(11, true), {12, 12}));
    }, 21);
}

QImage collected()
{
    // The heart is red in both halves; hot only adds the round plate.
    return sprite(26, 26, [](QPainter &p, const QRectF &r, bool hot) {
        const QPointF c = r.center();
        if (hot)
            p.fillPath(circle(c, 12.5), QColor(255, 255, 255, 190));
        p.fillPath(fitted(glyph::heart(), QRectF(c.x() - 9.5, c.y() - 9, 19, 19)),
                   vertical(c.y() - 9, c.y() + 9, red.light, red.dark));
    });
}

// The playlist head sits on a dark strip above the dark list.
QImage playlistBack()
{
    QImage img = blank(32, 40);
    QPainter p(&img);
    // The gradient covers the first 30 rows, and the last 10 keep its final colour.
    p.fillRect(img.rect(), vertical(0, 30, QColor(0x36, 0x42, 0x4e), QColor(0x1f, 0x26, 0x2e)));
    p.fillRect(QRect(0, 30, 32, 10), QColor(0x1f, 0x26, 0x2e));
    hline(p, 0, 0, 32, QColor(255, 255, 255, 40));
    return img;
}

QImage darkButton(const QPainterPath &glyph24)
{
    return sprite(20, 20, [&](QPainter &p, const QRectF &r, bool hot) {
        const QPointF c = r.center();
        if (hot)
            p.fillPath(circle(c, 9.5), QColor(0x4b, 0x63, 0x7b));
        p.fillPath(fitted(glyph24, QRectF(c.x() - 7, c.y() - 7, 14, 14)),
                   hot ? QColor(255, 255, 255) : QColor(0xa9, 0xcb, 0xfe));
    });
}

QImage scrollArrow(bool up)
{
    QImage img = blank(11, 12);
    QPainter p(&img);
    prepare(p);
    QPainterPath tri = up ? polygon({{2, 8}, {9, 8}, {5.5, 4}}) : polygon({{2, 4}, {9, 4}, {5.5, 8}});
    // Uniting the triangle with its own 1-px stroke rounds its corners and widens it by 0.5 on
    // each side.
    p.fillPath(unite(tri, stroked(tri, 1)), QColor(0x84, 0xa7, 0xc3));
    return img;
}

QImage small16(const std::function<void(QPainter &)> &draw)
{
    // Shared frame for the 16 × 16 icons: a blank image and a prepared painter handed to draw.
    QImage img = blank(16, 16);
    QPainter p(&img);
    prepare(p);
    draw(p);
    return img;
}

QImage panelBack()
{
    QImage img = blank(32, 39);
    QPainter p(&img);
    p.fillRect(img.rect(), vertical(0, 39, QColor(0xfb, 0xfd, 0xff), QColor(0xdf, 0xea, 0xf4)));
    hline(p, 0, 0, 32, QColor(0xbf, 0xd3, 0xe4));
    hline(p, 1, 0, 32, QColor(255, 255, 255));
    return img;
}

} // namespace

const std::vector<Picture> &pictures()
{
    // Function-local statics, so these colours and the table are built once, on the first call.
    // headBlue is skyAt(60), 80 % of the way from the row-20 stop to the row-70 stop; titleBlue is
    // skyAt(10), halfway between the first two.
    static const QColor headBlue = skyAt(60);
    static const QColor titleBlue = skyAt(10);
    static const QColor column(0xf2, 0xf7, 0xfb);
    static const QColor panel(0xee, 0xf4, 0xf9);
    static const QColor dark(0x28, 0x31, 0x3a);
    static const QColor row(0xe9, 0xf1, 0xfc);
    // Each size must equal what the draw function returns, or main counts a failure and skips that
    // picture; sprite entries are twice the half width, e.g. 2 × 37 = 74 for the chrome buttons.
    // The path's suffix picks the format main writes (.jpg, .gif, otherwise PNG), and the backdrop
    // colour is what main blends the GIF onto.
    static const std::vector<Picture> all = {
        // Title bar.
        {"titlebutton/topup.png", {32, 20}, "border-image", "main title bar (20 high), stretched", titleBlue, topup},
        {"titlebutton/topdown.png", {32, 91}, "border-image", "main tool bar (91 high), stretched", headBlue, topdown},
        {"titlebutton/logo.png", {240, 20}, "icon", "title bar logo label", titleBlue, titleLogo},
        {"titlebutton/menu.png", {74, 24}, "sprite 37 × 24", "title bar settings button", titleBlue, [] { return chromeButton(glyph::menu(), false); }},
        {"titlebutton/min.png", {74, 24}, "sprite 37 × 24", "title bar minimise button", titleBlue, [] { return chromeButton(glyph::minimise(), false); }},
        {"titlebutton/maxnormal.png", {74, 24}, "sprite 37 × 24", "title bar maximise/restore button", titleBlue, [] { return chromeButton(glyph::maximise(), false); }},
        {"titlebutton/close.png", {74, 24}, "sprite 37 × 24", "close button of the main window and of every dialog", titleBlue, [] { return chromeButton(glyph::cross(), true); }},
        {"titlebutton/footer.png", {32, 40}, "background", "main window foot bar (30 high), tiled", column,
         [] { return lightBar(40, QColor(0xf3, 0xf8, 0xfc), QColor(0xdc, 0xe9, 0xf4), QColor(0xb8, 0xd1, 0xe5)); }},
        {"titlebutton/setuptop.png", {32, 40}, "background", "dialog title bars (31 high), tiled", titleBlue, [] { return dialogTitle(32, 40); }},
        {"titlebutton/popuptitle.png", {32, 31}, "background", "update window title bar (31 high), tiled", titleBlue, [] { return dialogTitle(32, 31); }},
        {"titlebutton/cancelbg.png", {32, 40}, "background", "dialog button bars (31..38 high), tiled", Qt::white,
         [] { return lightBar(40, QColor(0xf5, 0xf9, 0xfc), QColor(0xe3, 0xed, 0xf6), QColor(0xcd, 0xdf, 0xed)); }},
        {"titlebutton/popupicon.png", {45, 45}, "icon", "message dialog icon", Qt::white, popupIcon},
        // Tool bar.
        {"toolbutton/logo.png", {200, 80}, "icon", "tool bar logo label", headBlue, toolLogo},
        {"toolbutton/curplay.png", {124, 77}, "sprite 62 × 77", "tool button 播放 (player page)", headBlue, [] { return toolButton(QStringLiteral("播放"), orange, glyph::play()); }},
        {"toolbutton/jinpin.png", {124, 77}, "sprite 62 × 77", "tool button 精品 (featured page)", headBlue, [] { return toolButton(QStringLiteral("精品"), gold, glyph::star()); }},
        {"toolbutton/yinyue.png", {124, 77}, "sprite 62 × 77", "tool button 儿歌 (songs)", headBlue, [] { return toolButton(QStringLiteral("儿歌"), pink, glyph::note()); }},
        {"toolbutton/gushi.png", {124, 77}, "sprite 62 × 77", "tool button 故事 (stories)", headBlue, [] { return toolButton(QStringLiteral("故事"), green, glyph::book()); }},
        {"toolbutton/zhishi.png", {124, 77}, "sprite 62 × 77", "tool button 音频 (audio player)", headBlue, [] { return toolButton(QStringLiteral("音频"), purple, glyph::headphones()); }},
        {"toolbutton/youxi.png", {124, 77}, "sprite 62 × 77", "tool button 游戏 (games)", headBlue, [] { return toolButton(QStringLiteral("游戏"), coral, glyph::gamepad()); }},
        {"toolbutton/xiazai.png", {124, 77}, "sprite 62 × 77", "tool button 下载 (downloads)", headBlue, [] { return toolButton(QStringLiteral("下载"), teal, glyph::download()); }},
        {"toolbutton/search.png", {32, 24}, "icon", "search button, right cap of the search line", headBlue, searchButton},
        {"toolbutton/origin.png", {145, 80}, "picture", "fallback thumbnail of song/story tiles; stretched on album tiles", Qt::white, fallbackThumb},
        {"toolbutton/gameorigin.png", {75, 75}, "picture", "fallback thumbnail of game tiles", Qt::white, fallbackGame},
        // Category list and library.
        {"listicon/1.png", {190, 34}, "picture", "category list header above the library entries", column, [] { return listHeader(QStringLiteral("我的乐园"), orange, glyph::home()); }},
        {"listicon/2.png", {190, 34}, "picture", "category list header above the groups", column, [] { return listHeader(QStringLiteral("分类导航"), green, glyph::grid()); }},
        {"listicon/1.1.png", {18, 18}, "icon", "list entry 精品推荐", column, [] { return listIcon(gold, glyph::star()); }},
        {"listicon/1.2.png", {18, 18}, "icon", "list entry 我的收藏", column, [] { return listIcon(red, glyph::heart()); }},
        {"listicon/1.3.png", {18, 18}, "icon", "list entry 下载管理", column, [] { return listIcon(teal, glyph::download()); }},
        {"listicon/1.41.png", {35, 18}, "icon", "group head 儿歌 / 音频, collapsed", column, [] { return groupHead(pink, glyph::note(), false); }},
        {"listicon/1.42.png", {35, 18}, "icon", "group head 儿歌 / 音频, expanded", column, [] { return groupHead(pink, glyph::note(), true); }},
        {"listicon/1.51.png", {35, 18}, "icon", "group head 故事, collapsed", column, [] { return groupHead(green, glyph::book(), false); }},
        {"listicon/1.52.png", {35, 18}, "icon", "group head 故事, expanded", column, [] { return groupHead(green, glyph::book(), true); }},
        {"listicon/1.61.png", {35, 18}, "icon", "group head 游戏, collapsed", column, [] { return groupHead(coral, glyph::gamepad(), false); }},
        {"listicon/1.62.png", {35, 18}, "icon", "group head 游戏, expanded", column, [] { return groupHead(coral, glyph::gamepad(), true); }},
        {"listicon/heart.png", {64, 64}, "icon", "notification-area (tray) icon", QColor(0x30, 0x36, 0x3c), trayHeart},
        {"listicon/shouchang.jpg", {400, 280}, "picture", "empty favourites page, centred on #f5fbfb", page, emptyFavourites},
        {"listicon/xiazai.jpg", {400, 280}, "picture", "empty downloads page, centred on #f5fbfb", page, emptyDownloads},
        {"listicon/collect.png", {15, 18}, "icon", "favourite mark on a tile picture", QColor(0xa9, 0xdc, 0xff), [] { return ribbon(red, glyph::heart()); }},
        {"listicon/download.png", {15, 18}, "icon", "downloaded mark on a tile picture", QColor(0xa9, 0xdc, 0xff), [] { return ribbon(green, glyph::download()); }},
        {"listicon/playlist.png", {14, 12}, "icon", "remove button of a compact audio row", Qt::white, [] {
             QImage img = blank(14, 12);
             QPainter p(&img);
             prepare(p);
             // A coral rounded square with a white cross fitted into 9 × 9.
             p.fillPath(QPainterPath(roundedRect(QRectF(0.5, 0.5, 13, 11), 3)), vertical(0, 12, coral.light, coral.dark));
             p.fillPath(fitted(glyph::cross(), QRectF(2.5, 1.5, 9, 9)), Qt::white);
             return img;
         }},
        {"listicon/progress.png", {12, 12}, "tile", "download progress chunk, tiled", row,
         [] { return stripes(12, 12, 12, QColor(0x74, 0xc9, 0x62), QColor(0x8f, 0xd9, 0x7c), 0.5); }},
        {"listicon/play.gif", {55, 22}, "icon", "download row 播放 button", row, rowPlay},
        {"listicon/openfile.png", {87, 22}, "icon", "download row 打开文件夹 button", row, rowOpenFolder},
        {"listicon/quit.png", {9, 9}, "icon", "download row remove button", row, rowQuit},
        // Player panel.
        {"panelbutton/play.png", {86, 39}, "sprite 43 × 39", "player 播放 button (right half: playing)", panel, [] { return transport(glyph::play(), 32, true); }},
        {"panelbutton/pause.png", {86, 39}, "sprite 43 × 39", "player 暂停 button (right half: paused)", panel, [] { return transport(glyph::pause(), 32, true); }},
        {"panelbutton/previous.png", {86, 39}, "sprite 43 × 39", "player previous button", panel, [] { return transport(glyph::previous(), 27, false); }},
        {"panelbutton/next.png", {86, 39}, "sprite 43 × 39", "player next button", panel, [] { return transport(glyph::next(), 27, false); }},
        {"panelbutton/voice.png", {44, 26}, "sprite 22 × 26", "mute toggle (right half: muted)", panel,
         [] { return panelGlyph(22, 26, [](bool hot) { return glyph::speaker(hot); }, 20); }},
        {"panelbutton/collect.png", {52, 26}, "sprite 26 × 26", "favourite button, not a favourite", panel,
         [] {
             // Hover previews the favourite look: the heart fills.
             return sprite(26, 26, [](QPainter &p, const QRectF &r, bool hot) {
                 const QPointF c = r.center();
                 const QRectF box(c.x() - 9.5, c.y() - 9, 19, 19);
                 // The resting half shows only the slate outline and returns; the hot half draws
                 // the plate and the filled red heart that collected.png shows.
                 if (!hot) {
                     p.fillPath(fitted(glyph::heartOutline(), box), slate);
                     return;
                 }
                 p.fillPath(circle(c, 12.5), QColor(255, 255, 255, 190));
                 p.fillPath(fitted(glyph::heart(), box), vertical(c.y() - 9, c.y() + 9, red.light, red.dark));
             });
         }},
        {"panelbutton/collected.png", {52, 26}, "sprite 26 × 26", "favourite button, a favourite (left half)", panel, collected},
        {"panelbutton/full.png", {52, 26}, "sprite 26 × 26", "full-screen button", panel,
         [] { return panelGlyph(26, 26, [](bool) { return glyph::fullscreen(); }, 18); }},
        {"panelbutton/playlist.png", {52, 26}, "sprite 26 × 26", "show-playlist button", panel,
         [] { return panelGlyph(26, 26, [](bool) { return glyph::list(); }, 18); }},
        {"panelbutton/onecircle.png", {52, 30}, "sprite 26 × 30", "play mode 单曲循环", panel, loopWithOne},
        {"panelbutton/listcircle.png", {52, 30}, "sprite 26 × 30", "play mode 循环播放 (initial)", panel,
         [] { return panelGlyph(26, 30, [](bool) { return glyph::loop(); }, 21); }},
        {"panelbutton/random.png", {52, 30}, "sprite 26 × 30", "play mode 随机播放", panel,
         [] { return panelGlyph(26, 30, [](bool) { return glyph::shuffle(); }, 21); }},
        {"panelbutton/panelbg.png", {32, 39}, "background", "player panel and the 当前播放 line (39 high), tiled", panel, panelBack},
        {"panelbutton/playlistback.png", {32, 40}, "background", "playlist head strip, tiled", dark, playlistBack},
        {"panelbutton/01.png", {40, 20}, "sprite 20 × 20", "playlist head: clear the list", dark, [] { return darkButton(glyph::trash()); }},
        {"panelbutton/02.png", {40, 20}, "sprite 20 × 20", "playlist head: remove the selected row", dark, [] { return darkButton(glyph::minus()); }},
        {"panelbutton/03.png", {40, 20}, "sprite 20 × 20", "playlist head: close the playlist", dark, [] { return darkButton(glyph::cross()); }},
        {"panelbutton/chuck.jpg", {24, 24}, "tile", "update progress chunk, tiled", Qt::white,
         [] { return stripes(24, 24, 12, QColor(0xff, 0xad, 0x3b), QColor(0xff, 0xc8, 0x5e), 0.5); }},
        {"panelbutton/up.png", {11, 12}, "icon", "scroll bar up arrow", QColor(0xec, 0xf2, 0xf2), [] { return scrollArrow(true); }},
        {"panelbutton/down.png", {11, 12}, "icon", "scroll bar down arrow", QColor(0xec, 0xf2, 0xf2), [] { return scrollArrow(false); }},
        {"panelbutton/mp3collect.png", {16, 16}, "icon", "audio row favourite button, not a favourite", Qt::white, [] {
             // A grey outline heart fitted to the full 16 px, half a pixel down.
             return small16([](QPainter &p) { p.fillPath(fitted(glyph::heartOutline(), QRectF(0, 0.5, 16, 16)), QColor(0xa7, 0xb6, 0xc4)); });
         }},
        {"panelbutton/mp3collect2.png", {16, 16}, "icon", "audio row favourite button, a favourite", Qt::white, [] {
             return small16([](QPainter &p) { p.fillPath(fitted(glyph::heart(), QRectF(0, 0.5, 16, 16)), vertical(2, 15, red.light, red.dark)); });
         }},
        {"panelbutton/mp3add.png", {16, 16}, "icon", "audio row add-to-playlist button", Qt::white, [] {
             // A green badge with no ring or shadow holding a plus.
             return small16([](QPainter &p) { badge(p, {8, 8}, 7.5, green, glyph::plus(), 11, 0, false); });
         }},
        {"panelbutton/mp3play.png", {16, 16}, "icon", "audio row play mark", Qt::white, [] {
             return small16([](QPainter &p) {
                 // A 1.3-wide ring of radius 6.8 around the centre, with the play triangle moved
                 // 0.5 px right.
                 p.fillPath(stroked(circle({8, 8}, 6.8), 1.3), QColor(0x00, 0xaa, 0x00));
                 p.fillPath(fitted(glyph::play(), QRectF(3.5, 3.5, 9, 9)).translated(0.5, 0), QColor(0x00, 0xaa, 0x00));
             });
         }},
    };
    return all;
}

} // namespace drawres
