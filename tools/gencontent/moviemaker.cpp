/*
 * Turns a catalogue item into a small looping vector movie, written by swfwriter. lookseed mixes
 * the run seed with the item's file. Its high 32 bits seed the frame count in framecount, and its
 * low 32 bits seed every drawing choice in movie, so an item and seed always give the same movie.
 * The scene class collects still shapes and moving actors, each actor with a motion function of
 * loop time, and run places them and writes each frame. songmovie, storymovie and gamemovie
 * compose scenes from the shared helpers. waitlogo draws one fixed scene.
 */
#include "moviemaker.h"

#include "swfwriter.h"

#include <QRandomGenerator>

#include <cmath>
#include <functional>
#include <numbers>

namespace moviemaker {

namespace {

// Shapes are placed in this stage space. y grows downward, which is why the ground sits around y
// 300 to 340.
constexpr double stagew = 550, stageh = 400;
constexpr double tau = 2 * std::numbers::pi;

// Both listings of a re-listed item play the same file, so looks follow the file.
quint64 lookseed(const demoitem &item, quint64 seed)
{
    // Combines filedir and number into one input, so that different files give different seeds.
    // For example, filedir 2 and number 5 give 2000011.
    return mixseed(seed, quint64(item.filedir) * 1000003ULL + quint64(item.number));
}

QColor bright(int hue, int saturation = 200, int value = 250)
{
    // Wraps any hue into 0 to 359, including negative ones: -30 becomes 330 and 400 becomes 40.
    return QColor::fromHsv(((hue % 360) + 360) % 360, saturation, value);
}

// Shapes placed on frame 1; movers get a new matrix on every later frame. A
// mover's time runs from 0 to 1 over the movie, and motions make whole cycles
// so the loop has no seam.
class scene
{
public:
    using motion = std::function<swfmatrix(double)>;

    explicit scene(QColor background) { m_writer.setbackground(background); }

    // Depths are handed out in call order and shared by stills and actors, so whatever is added
    // later is drawn on top.
    void still(const swfshape &shape) { m_stills.append({m_writer.defineshape(shape), m_depth++}); }

    void actor(const QList<swfshape> &parts, motion at)
    {
        QList<quint16> shapes;
        for (const swfshape &part : parts)
            shapes.append(m_writer.defineshape(part));
        // Several parts are wrapped in one sprite so that a single matrix moves them all together.
        const quint16 character
            = shapes.size() == 1 ? shapes.first() : m_writer.definesprite(shapes);
        m_movers.append({character, m_depth++, std::move(at)});
    }

    // t = f / frames never reaches 1, so the last frame is one step before the first and the loop
    // has no doubled frame. With 4 frames, t is 0, 0.25, 0.5 and 0.75.
    QByteArray run(int frames)
    {
        // Stills are placed once, before the first showframe, so they appear on frame 1 and stay
        // for the whole movie.
        for (const auto &[character, depth] : m_stills)
            m_writer.place(character, depth);
        for (int f = 0; f < frames; ++f) {
            const double t = double(f) / frames;
            for (const mover &m : m_movers) {
                // Frame 0 places each mover with its starting matrix. Later frames only move the
                // object already at that depth.
                if (f == 0)
                    m_writer.place(m.character, m.depth, m.at(t));
                else
                    m_writer.move(m.depth, m.at(t));
            }
            m_writer.showframe();
        }
        return m_writer.finish();
    }

private:
    struct mover
    {
        quint16 character;
        quint16 depth;
        motion at;
    };
    swfwriter m_writer {swfwriter::header {10, {stagew, stageh}, framerate, true}};
    QList<QPair<quint16, quint16>> m_stills;
    QList<mover> m_movers;
    // Depth starts at 1 and increases by one for each still or actor.
    quint16 m_depth = 1;
};

// A round smiling face centred on the origin.
QList<swfshape> face(double r, QColor skin)
{
    const QColor dark(60, 50, 70);
    QList<swfshape> parts;
    // The face disc comes first, so the eyes, cheeks and smile drawn after it sit on top.
    parts << swfshape::ellipse({0, 0}, r, r, skin, skin.darker(140), 2);
    for (double side : {-1.0, 1.0}) {
        parts << swfshape::ellipse({side * r * 0.38, -r * 0.2}, r * 0.2, r * 0.24, Qt::white);
        parts << swfshape::ellipse({side * r * 0.34, -r * 0.16}, r * 0.1, r * 0.12, dark);
        parts << swfshape::ellipse({side * r * 0.6, r * 0.25}, r * 0.14, r * 0.09,
                                   QColor(255, 150, 170));
    }
    swfshape smile(QColor(200, 60, 80));
    smile.moveto({-r * 0.4, r * 0.22});
    smile.lineto({r * 0.4, r * 0.22});
    // The curve closes the smile back to its start. Its control point at 0.85 r lies below the
    // mouth line because y grows downward, so the shape bulges down.
    smile.curveto({0, r * 0.85}, {-r * 0.4, r * 0.22});
    parts << smile;
    return parts;
}

QList<swfshape> musicnote(double size, QColor colour)
{
    QList<swfshape> parts;
    // The note head is centred on the origin and the stem rises to -1.8 size, so the origin is
    // where the note rests.
    parts << swfshape::ellipse({0, 0}, size * 0.5, size * 0.38, colour);
    parts << swfshape::rectangle(QRectF(size * 0.36, -size * 1.8, size * 0.14, size * 1.8), colour);
    swfshape flag(colour);
    flag.moveto({size * 0.5, -size * 1.8});
    flag.curveto({size * 1.1, -size * 1.4}, {size * 0.9, -size * 0.9});
    flag.curveto({size * 0.8, -size * 1.35}, {size * 0.5, -size * 1.35});
    parts << flag;
    return parts;
}

QList<swfshape> tree(double x, double ground, double height, QColor leaves)
{
    return {swfshape::rectangle(
                QRectF(x - height * 0.08, ground - height * 0.5, height * 0.16, height * 0.5),
                QColor(150, 100, 60)),
            swfshape::ellipse({x, ground - height * 0.62}, height * 0.32, height * 0.36, leaves),
            swfshape::ellipse({x - height * 0.2, ground - height * 0.45}, height * 0.2,
                              height * 0.2, leaves.lighter(110))};
}

void sky(scene &s, QRandomGenerator &rng, bool night)
{
    // The random calls in this function run in a fixed order. Reordering or adding any of them
    // changes every movie that is already made from a given seed.
    const double ground = 300 + rng.bounded(40);
    // Hills and ground.
    const QColor grass = night
        ? QColor(40, 90, 80)
        : bright(80 + rng.bounded(80), 120 + rng.bounded(60), 200 + rng.bounded(40));
    s.still(swfshape::ellipse({120, ground + 30}, 220, 90, grass.lighter(112)));
    s.still(swfshape::ellipse({440, ground + 40}, 240, 100, grass.lighter(106)));
    s.still(swfshape::rectangle(QRectF(0, ground, stagew, stageh - ground), grass));
    // bounded(4) gives 0 to 3 trees, all drawn as stills behind the sun and the clouds.
    const int trees = rng.bounded(4);
    for (int i = 0; i < trees; ++i)
        for (const swfshape &part :
             tree(40 + rng.bounded(470), ground + 8, 90 + rng.bounded(70), grass.darker(125)))
            s.still(part);

    // Sun or moon, slowly turning rays.
    const QPointF centre(60 + rng.bounded(430), 60 + rng.bounded(30));
    if (night) {
        // The twelve stars stay at least 40 units above the ground line. The moon bobs 6 units up
        // and down once per loop.
        for (int i = 0; i < 12; ++i)
            s.still(
                swfshape::star({double(rng.bounded(550)), double(rng.bounded(int(ground) - 40))}, 5,
                               6, 2.5, QColor(255, 245, 170)));
        s.actor({swfshape::ellipse({0, 0}, 34, 34, QColor(255, 248, 200))}, [centre](double t) {
            return swfmatrix::at(centre + QPointF(0, 6 * std::sin(tau * t)));
        });
    } else {
        // One or two whole turns over the movie, so the rays end where they started.
        const int turns = 1 + rng.bounded(2);
        s.actor({swfshape::star({0, 0}, 12, 56, 38, QColor(255, 200, 40))},
                [centre, turns](double t) { return swfmatrix::at(centre, 360.0 * turns * t); });
        s.actor(face(34, QColor(255, 225, 60)),
                [centre](double t) { return swfmatrix::at(centre, 8 * std::sin(tau * t)); });
    }

    // Clouds drift across and come round again.
    const int clouds = 1 + rng.bounded(3);
    for (int i = 0; i < clouds; ++i) {
        const QColor white = night ? QColor(120, 130, 170) : QColor(255, 255, 255);
        const double y = 40 + rng.bounded(120), start = rng.bounded(550);
        const int laps = 1 + rng.bounded(2);
        s.actor(
            {swfshape::ellipse({0, 0}, 46, 22, white), swfshape::ellipse({-30, 6}, 28, 18, white),
             swfshape::ellipse({30, 8}, 30, 16, white)},
            [y, start, laps](double t) {
                // x wraps over the stage width plus 160, so a cloud goes 80 units past each edge
                // before it comes round again. laps is whole, so t = 1 matches t = 0. For example,
                // with start 0, laps 1 and t 0.5, x is 355 - 80 = 275.
                const double x = std::fmod(start + t * laps * (stagew + 160), stagew + 160) - 80;
                return swfmatrix::at({x, y});
            });
    }
}

void bouncers(scene &s, QRandomGenerator &rng, int hue, int count, double ground)
{
    for (int i = 0; i < count; ++i) {
        const QColor colour = bright(hue + 47 * (i + 1) + rng.bounded(30));
        QList<swfshape> parts;
        const double size = 14 + rng.bounded(16);
        // bounded(4) picks one of four looks: a ball, a star, a rounded square, or a note.
        switch (rng.bounded(4)) {
        case 0:
            parts << swfshape::ellipse({0, 0}, size, size, colour, colour.darker(150), 2);
            parts << swfshape::ellipse({-size * 0.35, -size * 0.35}, size * 0.25, size * 0.2,
                                       colour.lighter(150));
            break;
        case 1:
            parts << swfshape::star({0, 0}, 5, size * 1.3, size * 0.55, colour, colour.darker(150),
                                    2);
            break;
        case 2:
            parts << swfshape::rectangle(QRectF(-size, -size, 2 * size, 2 * size), colour,
                                         size * 0.4, colour.darker(150), 2);
            break;
        default:
            parts = musicnote(size, colour);
            break;
        }
        const double x0 = 60 + rng.bounded(430), swing = 40 + rng.bounded(120);
        const int sways = 1 + rng.bounded(2), hops = 2 + rng.bounded(6), spins = rng.bounded(3);
        const double height = 60 + rng.bounded(140), phase = rng.bounded(100) / 100.0;
        s.actor(parts, [=](double t) {
            const double x = x0 + swing * std::sin(tau * (sways * t + phase));
            // The |sin| term makes hops arcs per loop. Each arc touches down at ground - size and
            // reaches height at its top.
            const double y = ground - size
                - height * std::fabs(std::sin(std::numbers::pi * (hops * t + phase)));
            // A little squash when landing.
            const double squash
                = 1.0 - 0.15 * std::pow(std::cos(std::numbers::pi * (hops * t + phase)), 8);
            // The cosine term peaks at a landing, so squash drops to 0.85 there and returns to
            // about 1 in the air. x is scaled by 2 - squash, so the shape widens as it flattens.
            return swfmatrix::at({x, y}, 360.0 * spins * t, 2.0 - squash, squash);
        });
    }
}

QByteArray songmovie(QRandomGenerator &rng, int frames)
{
    const int hue = rng.bounded(360);
    scene s(bright(hue, 40, 255));
    sky(s, rng, false);
    bouncers(s, rng, hue, 3 + rng.bounded(4), 330);
    const double x0 = 120 + rng.bounded(300);
    const int steps = 2 + rng.bounded(4);
    // The singer sways once per loop and bobs steps times. The bob is only 18 units, so the singer
    // stays near y 250.
    s.actor(face(48, bright(hue + 180, 120, 255)), [=](double t) {
        return swfmatrix::at({x0 + 60 * std::sin(tau * t),
                              250 - 18 * std::fabs(std::sin(std::numbers::pi * steps * t))},
                             12 * std::sin(tau * steps * t));
    });
    return s.run(frames);
}

QByteArray storymovie(QRandomGenerator &rng, int frames, bool night)
{
    const int hue = rng.bounded(360);
    // Night story movies use a dark sky colour and the night version of sky.
    scene s(night ? QColor(30, 40, 90) : bright(hue, 50, 255));
    sky(s, rng, night);
    // Two friends walk across the meadow and back.
    for (int i = 0; i < 2; ++i) {
        const double r = 30 + rng.bounded(20), y = 290 - r + i * 20;
        const double phase = i * 0.3 + rng.bounded(10) / 100.0;
        const int steps = 6 + rng.bounded(6);
        s.actor(face(r, bright(hue + 120 + 90 * i, 110, 255)), [=](double t) {
            // Each friend makes one full crossing per loop, and the second friend's phase is
            // offset by 0.3, so the two rarely overlap.
            const double x = 275 + 190 * std::sin(tau * (t + phase));
            const double bob = 8 * std::fabs(std::sin(std::numbers::pi * steps * t));
            return swfmatrix::at({x, y - bob}, 6 * std::sin(tau * steps * t));
        });
    }
    bouncers(s, rng, hue, 1 + rng.bounded(2), 300);
    return s.run(frames);
}

QByteArray gamemovie(QRandomGenerator &rng, int frames)
{
    const int hue = rng.bounded(360);
    scene s(bright(hue, 30, 255));
    s.still(swfshape::rectangle(QRectF(40, 40, 470, 320), bright(hue, 60, 240), 24,
                                bright(hue, 160, 200), 4));
    // The grid has 3 to 5 columns and 2 to 3 rows. The cells share 430 by 280, inset 20 units
    // inside the framed panel that starts at (40, 40).
    const int columns = 3 + rng.bounded(3), rows = 2 + rng.bounded(2);
    const double cellw = 430.0 / columns, cellh = 280.0 / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QPointF centre(60 + cellw * (c + 0.5), 60 + cellh * (r + 0.5));
            const double size = std::min(cellw, cellh) * 0.36;
            const QColor colour = bright(hue + 37 * (r * columns + c) + rng.bounded(20));
            const int beats = 2 + rng.bounded(4);
            const double phase = rng.bounded(100) / 100.0;
            const bool round = rng.bounded(2);
            swfshape tile = round
                ? swfshape::ellipse({0, 0}, size, size, colour, colour.darker(140), 3)
                : swfshape::rectangle(QRectF(-size, -size, 2 * size, 2 * size), colour, size * 0.3,
                                      colour.darker(140), 3);
            // Each tile pulses in scale between 0.7 and 1.0, at a whole number of beats per loop.
            s.actor({tile}, [=](double t) {
                return swfmatrix::at(centre, 0, 0.85 + 0.15 * std::sin(tau * (beats * t + phase)));
            });
        }
    }
    // A star hops from cell to cell.
    const int hops = 4 + rng.bounded(8);
    QList<QPointF> stops;
    for (int i = 0; i < hops; ++i)
        stops << QPointF(60 + cellw * (rng.bounded(columns) + 0.5),
                         60 + cellh * (rng.bounded(rows) + 0.5));
    s.actor({swfshape::star({0, 0}, 5, 26, 11, QColor(255, 215, 0), QColor(230, 120, 0), 3)},
            [=](double t) {
                // at picks the current hop and u its progress. For example, with hops 4 and t 0.6,
                // at is 2.4, so the star goes from stops[2] to stops[3] at u 0.4, about 47.6 units
                // up its arc. The last hop returns to stops[0], which closes the loop.
                const double at = t * hops;
                const int i = int(at) % hops;
                const double u = at - std::floor(at);
                const QPointF a = stops.at(i), b = stops.at((i + 1) % hops);
                const QPointF p = a + (b - a) * u - QPointF(0, 50 * std::sin(std::numbers::pi * u));
                return swfmatrix::at(p, 360 * u);
            });
    return s.run(frames);
}

} // namespace

int framecount(const demoitem &item, quint64 seed)
{
    // Uses the high half of the seed, so the frame count does not use the same numbers as the
    // drawing choices in movie.
    QRandomGenerator rng(quint32(lookseed(item, seed) >> 32));
    if (item.cat == itemkind::game)
        return 150 + int(rng.bounded(301));
    return 45 + int(rng.bounded(256));
}

QByteArray movie(const demoitem &item, quint64 seed)
{
    const int frames = framecount(item, seed);
    QRandomGenerator rng(quint32(lookseed(item, seed)));
    if (item.cat == itemkind::game)
        return gamemovie(rng, frames);
    if (item.cat == itemkind::story)
        return storymovie(rng, frames, item.filedir == 8);
    return songmovie(rng, frames);
}

QByteArray waitlogo()
{
    // A sunny face that bounces and turns, with rays going round.
    scene s(QColor(225, 242, 255));
    s.still(swfshape::ellipse({275, 345}, 90, 14, QColor(190, 215, 235)));
    // All three actors share this height, so they rise and land together. The height peaks at 80
    // units at mid-loop and is 0 at both ends.
    auto height = [](double t) { return 80 * std::fabs(std::sin(std::numbers::pi * t)); };
    s.actor({swfshape::star({0, 0}, 10, 96, 70, QColor(255, 190, 40))}, [height](double t) {
        return swfmatrix::at({275, 230 - height(t)}, 360 * t);
    });
    s.actor(face(62, QColor(255, 225, 70)), [height](double t) {
        return swfmatrix::at({275, 230 - height(t)}, 10 * std::sin(tau * t));
    });
    // A leaf on top, swaying about its stem.
    s.actor({swfshape::rectangle(QRectF(-2.5, -16, 5, 18), QColor(60, 150, 60)),
             swfshape::ellipse({0, -40}, 15, 28, QColor(90, 200, 90), QColor(60, 150, 60), 2)},
            [height](double t) {
                return swfmatrix::at({275, 140 - height(t)}, 25 * std::sin(tau * t));
            });
    return s.run(waitlogoframes);
}

} // namespace moviemaker
