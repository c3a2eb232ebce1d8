/*
 * Builds SWF movies with swfwriter and parses them back with swfreader to check what was written.
 * movie checks the header, background, tag order and tag counts of a file with many frames. matrix
 * and shape each decode a single matrix or shape definition and compare it with the input.
 * bitwriter checks the bit packing byte by byte. Each data-driven slot takes its rows from the
 * matching _data function through QFETCH.
 */
#include "swfreader.h"
#include "swfwriter.h"
#include "tests/testmain.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QTest>

#include <cmath>
#include <numbers>

// Lets QTest carry swfshape values in the shape column of shape_data.
Q_DECLARE_METATYPE(swfshape)

class tst_swfwriter : public QObject
{
    Q_OBJECT

private slots:
    void movie_data();
    void movie();
    void matrix_data();
    void matrix();
    void shape_data();
    void shape();
    void bitwriter();
};

namespace {

// Returns the movie's tags whose code equals code, in the order they were read; an empty list when
// none match.
QList<swfreader::tag> tagswithcode(const swfreader::movie &m, int code)
{
    QList<swfreader::tag> out;
    for (const swfreader::tag &t : m.tags)
        if (t.code == code)
            out << t;
    return out;
}

} // namespace

void tst_swfwriter::movie_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QSizeF>("stage");

    QTest::newRow("single frame") << 1 << 15.0 << QSizeF(550, 400);
    QTest::newRow("short loop") << 30 << 15.0 << QSizeF(550, 400);
    QTest::newRow("fractional rate") << 45 << 12.5 << QSizeF(550, 400);
    QTest::newRow("long game") << 450 << 24.0 << QSizeF(800, 600);
    // 145.5 and 80.25 pixels become 2910 and 1605 in the twentieths that the stage check
    // multiplies by, so a stage with fractions still compares exactly.
    QTest::newRow("odd stage") << 7 << 1.0 << QSizeF(145.5, 80.25);
}

void tst_swfwriter::movie()
{
    QFETCH(int, frames);
    QFETCH(double, rate);
    QFETCH(QSizeF, stage);

    // The first header field is the file version, checked against m.version after reading back.
    swfwriter w(swfwriter::header {10, stage, rate, true});
    w.setbackground(QColor(12, 200, 99));
    const quint16 box = w.defineshape(swfshape::rectangle(QRectF(-20, -10, 40, 20), Qt::red, 5));
    // Twenty points make the body longer than a short tag header can state.
    const quint16 star
        = w.defineshape(swfshape::star({0, 0}, 20, 60, 30, Qt::yellow, Qt::darkYellow, 2));
    const quint16 ball = w.defineshape(swfshape::ellipse({0, 0}, 30, 30, Qt::blue));
    // The sprite is built from the ball and box already defined, so it needs their ids.
    const quint16 group = w.definesprite({ball, box});
    w.place(box, 1, swfmatrix::at({10, 10}));
    w.place(star, 2);
    w.place(group, 3, swfmatrix::at({-50, 500}, 45, 0.5));
    // Frame 0 only shows the three placements. Each later frame first moves depths 1 and 3, which
    // gives the 3 + 2 * (frames - 1) code-26 tags counted at the end.
    for (int f = 0; f < frames; ++f) {
        if (f > 0) {
            // The angle grows by 7 degrees a frame, so the 450-frame row passes far beyond a full
            // turn.
            w.move(1, swfmatrix::at({10.0 + f, 10.0 + 2 * f}, f * 7.0));
            w.move(3, swfmatrix::at({275, 200}, 0, 1.0 + std::sin(f / 5.0) * 0.3, 0.8));
        }
        w.showframe();
    }
    QCOMPARE(w.framecount(), frames);
    const QByteArray file = w.finish();

    const swfreader::movie m = swfreader::read(file);
    QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
    QCOMPARE(m.signature, QByteArray("FWS"));
    QCOMPARE(m.version, 10);
    // The length declared in the header must equal the real size, and the reader must stop exactly
    // at the end, so no tag length can be off.
    QCOMPARE(qsizetype(m.declaredlength), file.size());
    QCOMPARE(m.endoffset, file.size());
    // The stage comes back in twentieths of a pixel, e.g. 550 x 400 gives 11000 x 8000.
    QCOMPARE(m.stage, QRect(0, 0, qRound(stage.width() * 20), qRound(stage.height() * 20)));
    QCOMPARE(m.framerate(), rate);
    QCOMPARE(m.framecount, frames);
    QCOMPARE(m.showframes, frames);
    QCOMPARE(m.tags.last().code, 0);
    QCOMPARE(m.background, QColor(12, 200, 99));

    // FileAttributes first, ActionScript 3 off: a later DoAction must run as AS1/2.
    QCOMPARE(m.tags.first().code, 69);
    QCOMPARE(m.tags.first().body.size(), 4);
    QCOMPARE(quint8(m.tags.first().body[0]) & 0x08, 0);

    // Everything is defined and placed before the first frame ends.
    int firstshow = -1;
    // Finds the first code-1 tag, which ends the first frame. If there is none, firstshow stays
    // -1, the next loop counts nothing and the check for three fails.
    for (int i = 0; i < m.tags.size() && firstshow < 0; ++i)
        if (m.tags[i].code == 1)
            firstshow = i;
    int placedbefore = 0;
    for (int i = 0; i < firstshow; ++i)
        placedbefore += m.tags[i].code == 26;
    QCOMPARE(placedbefore, 3);
    // Three defineshape calls, one definesprite, and the place and move calls above account for
    // these counts.
    QCOMPARE(tagswithcode(m, 2).size(), 3);
    QCOMPARE(tagswithcode(m, 39).size(), 1);
    QCOMPARE(tagswithcode(m, 26).size(), 3 + 2 * (frames - 1));
}

void tst_swfwriter::matrix_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("scalex");
    QTest::addColumn<double>("scaley");

    QTest::newRow("origin") << QPointF(0, 0) << 0.0 << 1.0 << 1.0;
    QTest::newRow("translate") << QPointF(275.5, 199.95) << 0.0 << 1.0 << 1.0;
    QTest::newRow("negative translate") << QPointF(-80, -0.05) << 0.0 << 1.0 << 1.0;
    QTest::newRow("quarter turn") << QPointF(10, 10) << 90.0 << 1.0 << 1.0;
    QTest::newRow("small turn") << QPointF(10, 10) << -3.0 << 1.0 << 1.0;
    QTest::newRow("squash") << QPointF(300, 330) << 0.0 << 1.15 << 0.85;
    QTest::newRow("turn and shrink") << QPointF(1, 2) << 135.0 << 0.25 << 0.5;
    QTest::newRow("far away") << QPointF(3000, -3000) << 200.0 << 4.0 << 4.0;
}

void tst_swfwriter::matrix()
{
    QFETCH(QPointF, position);
    QFETCH(double, angle);
    QFETCH(double, scalex);
    QFETCH(double, scaley);

    // Encodes the matrix alone and decodes it from bit 0, as the reader would inside a tag.
    const QByteArray bytes = swfmatrix::at(position, angle, scalex, scaley).bytes();
    swfreader::bits b(bytes, 0);
    const swfreader::matrix m = swfreader::readmatrix(b);
    QVERIFY(!b.overrun());
    // The reader must consume every byte and no more, so the encoded length, padded to a whole
    // byte, matches the fields written.
    QCOMPARE(b.offset(), bytes.size());

    // Translation is in twentieths of a pixel, rounded: 275.5 gives 5510, 199.95 gives 3999 and
    // -0.05 gives -1.
    QCOMPARE(m.translatex, qRound(position.x() * 20));
    QCOMPARE(m.translatey, qRound(position.y() * 20));
    const double radians = angle * std::numbers::pi / 180;
    // Scale and rotate terms are fixed point with 16 fraction bits, so dividing by 65536 gives the
    // real factor. The 1e-4 tolerance allows about six units of rounding.
    auto near = [](qint32 fixed, double expected) {
        return std::fabs(fixed / 65536.0 - expected) < 1e-4;
    };
    // x' = x * scalex + y * rotate1, y' = x * rotate0 + y * scaley: a turn
    // clockwise on screen for a positive angle.
    QVERIFY(near(m.scalex, scalex * std::cos(radians)));
    // For the quarter-turn row this means scalex and scaley near 0, rotate0 near 1 and rotate1
    // near -1.
    QVERIFY(near(m.scaley, scaley * std::cos(radians)));
    QVERIFY(near(m.rotate0, scalex * std::sin(radians)));
    QVERIFY(near(m.rotate1, -scaley * std::sin(radians)));
}

void tst_swfwriter::shape_data()
{
    QTest::addColumn<swfshape>("shape");
    QTest::addColumn<QList<QPoint>>("corners"); // expected anchors of the first path, or empty
    QTest::addColumn<int>("paths");

    // A 100 by 50 pixel rectangle at the origin is 2000 by 1000 in twentieths, traced from its
    // top-left corner and back to it.
    const QList<QPoint> box {{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}, {0, 0}};
    QTest::newRow("rectangle") << swfshape::rectangle(QRectF(0, 0, 100, 50), Qt::red) << box << 1;
    QTest::newRow("rectangle with outline")
        << swfshape::rectangle(QRectF(0, 0, 100, 50), Qt::red, 0, Qt::black, 3) << box << 1;
    QTest::newRow("negative coordinates")
        << swfshape::rectangle(QRectF(-30, -40, 60, 80), Qt::red)
        << QList<QPoint> {{-600, -800}, {600, -800}, {600, 800}, {-600, 800}, {-600, -800}} << 1;
    QTest::newRow("rounded") << swfshape::rectangle(QRectF(-20, -20, 40, 40), Qt::green, 8)
                             << QList<QPoint>() << 1;
    QTest::newRow("ellipse") << swfshape::ellipse({5, 5}, 40, 20, Qt::blue) << QList<QPoint>() << 1;
    QTest::newRow("star") << swfshape::star({0, 0}, 5, 50, 20, Qt::yellow, Qt::black, 2)
                          << QList<QPoint>() << 1;
    // Wider than one edge record can span: the writer splits it.
    swfshape wide(Qt::magenta);
    wide.moveto({0, 0});
    wide.lineto({4000, 0});
    wide.lineto({4000, 10});
    wide.lineto({0, 10});
    QTest::newRow("very wide") << wide << QList<QPoint>() << 1;
    // Each moveto starts a new path, and neither path returns to its start in this input, yet the
    // checks below expect both to come back closed.
    swfshape two(Qt::cyan);
    two.moveto({0, 0});
    two.lineto({10, 0});
    two.lineto({10, 10});
    two.moveto({50, 50});
    two.curveto({60, 40}, {70, 50});
    two.lineto({60, 60});
    QTest::newRow("two open paths") << two << QList<QPoint>() << 2;
}

void tst_swfwriter::shape()
{
    QFETCH(swfshape, shape);
    QFETCH(QList<QPoint>, corners);
    QFETCH(int, paths);

    swfwriter w;
    // A default writer with one shape and one frame is enough to give the reader a whole movie.
    const quint16 id = w.defineshape(shape);
    w.showframe();
    const swfreader::movie m = swfreader::read(w.finish());
    QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
    const QList<swfreader::tag> defines = tagswithcode(m, 2);
    QCOMPARE(defines.size(), 1);

    // The body of the only code-2 tag is decoded as a shape. Its id must be the one defineshape
    // returned.
    const swfreader::shape s = swfreader::readshape(defines.first().body);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.id, int(id));
    QCOMPARE(s.paths.size(), paths);
    QCOMPARE(s.bounds, shape.boundstwips());
    // The bounds include half the outline on each side, so anchors must lie that far inside. With
    // no outline the margin is (0 + 1) / 2 = 0.
    const int margin = (s.linewidth + 1) / 2;
    for (const QList<QPoint> &path : s.paths) {
        QVERIFY(path.size() >= 3);
        // Closed, so a fill has an inside.
        QCOMPARE(path.last(), path.first());
        // QRect's right() is left + width - 1, so widening the right and bottom by one lets
        // anchors lying on the far edge count as inside.
        for (const QPoint &p : path)
            QVERIFY2(s.bounds.adjusted(margin, margin, -margin, -margin)
                         .adjusted(0, 0, 1, 1)
                         .contains(p),
                     qPrintable(QStringLiteral("%1,%2 outside the bounds").arg(p.x()).arg(p.y())));
    }
    // Anchors are compared exactly only for rows that list them; rows with curves or the split
    // wide edge leave the column empty.
    if (!corners.isEmpty())
        QCOMPARE(s.paths.first(), corners);
}

void tst_swfwriter::bitwriter()
{
    // Bits fill from the most significant end: 101, 11 and 101 make 0xbd. The first eight bits of
    // 0xABC give 0xab, and its last four plus four zero bits from align give 0xc0.
    swfbitwriter w;
    w.writeubits(0b101, 3);
    w.writesbits(-1, 2);
    w.writesbits(-3, 3); // 101
    w.writeubits(0xABC, 12);
    w.align();
    // 1.5 times 65536 is 0x18000. Written in 18 bits and padded with zero bits, it gives the bytes
    // 60 00 00.
    w.writefbits(1.5, 18); // 0x18000 in 18 bits
    QCOMPARE(w.bytes().toHex(), QByteArray("bdabc0600000"));

    // The signed count includes a sign bit: 11000 needs 14 bits of magnitude, so 15. 65535 needs
    // 16 bits plus the sign, and -65536 fits exactly in 17 two's-complement bits. The unsigned
    // count for 0 is 0.
    QCOMPARE(swfbitwriter::sbitsneeded({0}), 1);
    QCOMPARE(swfbitwriter::sbitsneeded({-1}), 1);
    QCOMPARE(swfbitwriter::sbitsneeded({1}), 2);
    QCOMPARE(swfbitwriter::sbitsneeded({-2, 1}), 2);
    QCOMPARE(swfbitwriter::sbitsneeded({11000, -8000}), 15);
    QCOMPARE(swfbitwriter::sbitsneeded({65535}), 17);
    QCOMPARE(swfbitwriter::sbitsneeded({-65536}), 17);
    QCOMPARE(swfbitwriter::ubitsneeded(0), 0);
    QCOMPARE(swfbitwriter::ubitsneeded(255), 8);
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_swfwriter)
#include "tst_swfwriter.moc"
