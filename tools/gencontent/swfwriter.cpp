/*
 * Writes SWF movies bottom up: swfbitwriter packs bit fields, swfmatrix and swfshape encode
 * transforms and shape records with it, and swfwriter wraps records into tags. Shapes keep their
 * paths as absolute twips and turn them into relative edge records only in body. Tags pile up in
 * call order; finish prepends the header, whose length and frame count are known only then, and
 * appends End.
 */
#include "swfwriter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Tag codes; a short tag header holds the code in the upper ten bits of a 16-bit word.
enum tagcode {
    tagend = 0,
    tagshowframe = 1,
    tagdefineshape = 2,
    tagsetbackgroundcolor = 9,
    tagdefinesprite = 39,
    tagplaceobject2 = 26,
    tagremoveobject2 = 28,
    tagfileattributes = 69,
};

// Twentieths of a pixel; every position is rounded to them, so 12.34 px becomes 247 twips.
constexpr int twipsperpixel = 20;
// Edge records carry their field width in four bits, plus two.
constexpr int maxedgebits = 17;

QPoint totwips(QPointF px)
{
    return QPoint(qRound(px.x() * twipsperpixel), qRound(px.y() * twipsperpixel));
}

void appendu16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}

void appendu32(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void appendrgb(QByteArray &out, QColor colour)
{
    out.append(char(colour.red()));
    out.append(char(colour.green()));
    out.append(char(colour.blue()));
}

// SWF RECT: a five-bit width, then four signed fields of that width, ending on a byte boundary;
// the maxima are one past the QRect's inclusive right and bottom.
void writerect(swfbitwriter &bits, const QRect &r)
{
    const qint32 xmin = r.left(), xmax = r.left() + r.width();
    const qint32 ymin = r.top(), ymax = r.top() + r.height();
    const int n = swfbitwriter::sbitsneeded({xmin, xmax, ymin, ymax});
    bits.writeubits(quint32(n), 5);
    bits.writesbits(xmin, n);
    bits.writesbits(xmax, n);
    bits.writesbits(ymin, n);
    bits.writesbits(ymax, n);
    bits.align();
}

} // namespace

// ---------------------------------------------------------------- bit writer

void swfbitwriter::writeubits(quint32 value, int bits)
{
    // Shifts bits in from the most significant end and flushes each byte as it fills; m_current
    // and m_used carry a partial byte between calls.
    for (int i = bits - 1; i >= 0; --i) {
        m_current = quint8((m_current << 1) | ((value >> i) & 1u));
        if (++m_used == 8) {
            m_bytes.append(char(m_current));
            m_current = 0;
            m_used = 0;
        }
    }
}

void swfbitwriter::writesbits(qint32 value, int bits)
{
    // Masks off the sign extension so only the low bits go out; a 32-bit width needs the full mask
    // because 1u << 32 is undefined.
    writeubits(quint32(value) & (bits >= 32 ? 0xffffffffu : ((1u << bits) - 1u)), bits);
}

void swfbitwriter::writefbits(double value, int bits)
{
    writesbits(tofixed(value), bits);
}

void swfbitwriter::align()
{
    if (m_used > 0)
        writeubits(0, 8 - m_used);
}

QByteArray swfbitwriter::bytes() const
{
    QByteArray out = m_bytes;
    if (m_used > 0)
        out.append(char(m_current << (8 - m_used)));
    return out;
}

int swfbitwriter::ubitsneeded(quint32 value)
{
    int n = 0;
    while (value) {
        ++n;
        value >>= 1;
    }
    return n;
}

int swfbitwriter::sbitsneeded(std::initializer_list<qint32> values)
{
    int n = 1;
    for (qint32 v : values) {
        // Complementing a negative value gives the magnitude its sign bit must sit above: -1 fits
        // in 1 bit, -2 needs 2 and 5 needs 4. The floor of 1 keeps an all-zero field one bit wide.
        const quint32 magnitude = v < 0 ? ~quint32(v) : quint32(v);
        n = std::max(n, ubitsneeded(magnitude) + 1);
    }
    return n;
}

qint32 swfbitwriter::tofixed(double value)
{
    return qint32(std::lround(value * 65536.0));
}

// ---------------------------------------------------------------- matrix

swfmatrix swfmatrix::at(QPointF positionpx, double angledegrees, double scale)
{
    return at(positionpx, angledegrees, scale, scale);
}

swfmatrix swfmatrix::at(QPointF positionpx, double angledegrees, double scalex, double scaley)
{
    // The scale terms carry the cosine and the skew terms the sine, so angle 0 with scale 1 gives
    // the identity and write can omit both parts.
    const double radians = angledegrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    swfmatrix m;
    m.scalex = scalex * c;
    m.scaley = scaley * c;
    m.rotateskew0 = scalex * s;
    m.rotateskew1 = -scaley * s;
    const QPoint t = totwips(positionpx);
    m.translatex = t.x();
    m.translatey = t.y();
    return m;
}

void swfmatrix::write(swfbitwriter &bits) const
{
    const qint32 sx = swfbitwriter::tofixed(scalex), sy = swfbitwriter::tofixed(scaley);
    // Scale and rotation are optional in the record and are left out when they are exactly the
    // identity after rounding to fixed point.
    const bool hasscale = sx != 65536 || sy != 65536;
    bits.writeubits(hasscale, 1);
    if (hasscale) {
        const int n = swfbitwriter::sbitsneeded({sx, sy});
        bits.writeubits(quint32(n), 5);
        bits.writesbits(sx, n);
        bits.writesbits(sy, n);
    }
    const qint32 r0 = swfbitwriter::tofixed(rotateskew0), r1 = swfbitwriter::tofixed(rotateskew1);
    const bool hasrotate = r0 != 0 || r1 != 0;
    bits.writeubits(hasrotate, 1);
    if (hasrotate) {
        const int n = swfbitwriter::sbitsneeded({r0, r1});
        bits.writeubits(quint32(n), 5);
        bits.writesbits(r0, n);
        bits.writesbits(r1, n);
    }
    // A width of zero means both translations are 0, and the zero-width writes that follow emit
    // nothing.
    const int n = (translatex == 0 && translatey == 0)
        ? 0
        : swfbitwriter::sbitsneeded({translatex, translatey});
    bits.writeubits(quint32(n), 5);
    bits.writesbits(translatex, n);
    bits.writesbits(translatey, n);
    bits.align();
}

QByteArray swfmatrix::bytes() const
{
    swfbitwriter bits;
    write(bits);
    return bits.bytes();
}

// ---------------------------------------------------------------- shape

swfshape::swfshape(QColor fill, QColor outline, double outlinewidthpx)
    : m_fill(fill), m_outline(outline)
{
    // The width is kept in twips and never drops below one, so 0.02 px still gives 1 twip; without
    // a valid colour and a positive width no line style is written.
    if (outline.isValid() && outlinewidthpx > 0)
        m_outlinewidth = std::max(1, qRound(outlinewidthpx * twipsperpixel));
}

void swfshape::closepath()
{
    // A line back to the subpath start is added only when the pen has strayed from it; with no
    // segments this just resets the pen.
    if (!m_segments.isEmpty() && m_pen != m_start)
        m_segments.append({segment::line, {}, m_start});
    m_pen = m_start;
}

void swfshape::moveto(QPointF px)
{
    closepath();
    m_start = m_pen = totwips(px);
    m_segments.append({segment::move, {}, m_start});
}

void swfshape::lineto(QPointF px)
{
    if (m_segments.isEmpty())
        moveto(QPointF(0, 0));
    const QPoint p = totwips(px);
    // Points that round to the current twip are dropped, so no zero-length edge is written.
    if (p == m_pen)
        return;
    m_segments.append({segment::line, {}, p});
    m_pen = p;
}

void swfshape::curveto(QPointF controlpx, QPointF anchorpx)
{
    if (m_segments.isEmpty())
        moveto(QPointF(0, 0));
    const QPoint c = totwips(controlpx), a = totwips(anchorpx);
    // Only a curve that collapses onto the pen is dropped; one with a distinct control point is
    // kept even if it ends where it began.
    if (a == m_pen && c == m_pen)
        return;
    m_segments.append({segment::curve, c, a});
    m_pen = a;
}

swfshape swfshape::rectangle(QRectF r, QColor fill, double cornerradius, QColor outline,
                             double outlinewidthpx)
{
    swfshape s(fill, outline, outlinewidthpx);
    // The radius is clamped to half the shorter side, so a 40 by 20 rectangle takes at most 10;
    // zero or a negative radius gives square corners.
    const double radius = std::clamp(cornerradius, 0.0, std::min(r.width(), r.height()) / 2);
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    if (radius <= 0) {
        s.moveto({l, t});
        s.lineto({rt, t});
        s.lineto({rt, b});
        s.lineto({l, b});
        s.lineto({l, t});
        return s;
    }
    s.moveto({l + radius, t});
    s.lineto({rt - radius, t});
    s.curveto({rt, t}, {rt, t + radius});
    s.lineto({rt, b - radius});
    s.curveto({rt, b}, {rt - radius, b});
    s.lineto({l + radius, b});
    s.curveto({l, b}, {l, b - radius});
    s.lineto({l, t + radius});
    s.curveto({l, t}, {l + radius, t});
    return s;
}

swfshape swfshape::ellipse(QPointF centre, double rx, double ry, QColor fill, QColor outline,
                           double outlinewidthpx)
{
    // Eight quadratic arcs stay within a fraction of a pixel of the true curve.
    swfshape s(fill, outline, outlinewidthpx);
    constexpr int arcs = 8;
    const double step = 2 * std::numbers::pi / arcs;
    // A control point at 1/cos(half a step) times the radius, about 1.082 for eight arcs, lies
    // where the tangents at both ends of the arc meet.
    const double reach = 1.0 / std::cos(step / 2);
    s.moveto(centre + QPointF(rx, 0));
    for (int i = 1; i <= arcs; ++i) {
        const double mid = (i - 0.5) * step, end = i * step;
        s.curveto(centre + QPointF(rx * reach * std::cos(mid), ry * reach * std::sin(mid)),
                  centre + QPointF(rx * std::cos(end), ry * std::sin(end)));
    }
    return s;
}

swfshape swfshape::star(QPointF centre, int points, double outer, double inner, QColor fill,
                        QColor outline, double outlinewidthpx)
{
    swfshape s(fill, outline, outlinewidthpx);
    points = std::max(3, points);
    const double step = std::numbers::pi / points;
    // Running to 2*points inclusive brings the outline back to the top vertex, so a five-point
    // star has ten vertices and eleven path points; fewer than three points are raised to three.
    for (int i = 0; i <= 2 * points; ++i) {
        const double angle = -std::numbers::pi / 2 + i * step;
        const double radius = (i % 2) ? inner : outer;
        const QPointF p = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        if (i == 0)
            s.moveto(p);
        else
            s.lineto(p);
    }
    return s;
}

QRect swfshape::boundstwips() const
{
    if (m_segments.isEmpty())
        return QRect();
    int xmin = m_segments.first().anchor.x(), xmax = xmin;
    int ymin = m_segments.first().anchor.y(), ymax = ymin;
    auto include = [&](QPoint p) {
        xmin = std::min(xmin, p.x());
        xmax = std::max(xmax, p.x());
        ymin = std::min(ymin, p.y());
        ymax = std::max(ymax, p.y());
    };
    for (const segment &seg : m_segments) {
        include(seg.anchor);
        // Control points count too; a quadratic curve stays inside the hull of its points, so the
        // box may be a little larger than the drawn shape.
        if (seg.type == segment::curve)
            include(seg.control);
    }
    const int half = (m_outlinewidth + 1) / 2;
    // QRect corners are inclusive, and writerect writes left plus width, so the record's maximum
    // ends up at exactly xmax plus half.
    return QRect(QPoint(xmin - half, ymin - half), QPoint(xmax + half - 1, ymax + half - 1));
}

QByteArray swfshape::body() const
{
    swfshape closed = *this;
    closed.closepath();

    QByteArray out;
    {
        swfbitwriter bits;
        writerect(bits, closed.boundstwips());
        out += bits.bytes();
    }
    out.append(char(1)); // one fill style
    out.append(char(0x00)); // solid
    appendrgb(out, m_fill);
    const bool hasoutline = m_outlinewidth > 0;
    out.append(char(hasoutline ? 1 : 0));
    if (hasoutline) {
        appendu16(out, quint16(m_outlinewidth));
        appendrgb(out, m_outline);
    }

    swfbitwriter bits;
    const int fillbits = 1, linebits = hasoutline ? 1 : 0;
    bits.writeubits(fillbits, 4);
    bits.writeubits(quint32(linebits), 4);

    auto writeedge = [&bits](bool straight, QPoint control, QPoint anchor) {
        if (straight) {
            // The field stores its width less two in four bits, so widths run from 2 to 17, which
            // is why maxedgebits is 17.
            const int n = std::max(2, swfbitwriter::sbitsneeded({anchor.x(), anchor.y()}));
            bits.writeubits(1, 1); // edge
            bits.writeubits(1, 1); // straight
            bits.writeubits(quint32(n - 2), 4);
            // Axis-aligned lines drop the zero coordinate and write a flag telling vertical from
            // horizontal.
            if (anchor.x() != 0 && anchor.y() != 0) {
                bits.writeubits(1, 1); // general line
                bits.writesbits(anchor.x(), n);
                bits.writesbits(anchor.y(), n);
            } else {
                bits.writeubits(0, 1);
                const bool vertical = anchor.x() == 0;
                bits.writeubits(vertical, 1);
                bits.writesbits(vertical ? anchor.y() : anchor.x(), n);
            }
            return;
        }
        // A curve stores its control as a delta from the start and its anchor as a delta from the
        // control, all four in one width.
        const int n = std::max(
            2, swfbitwriter::sbitsneeded({control.x(), control.y(), anchor.x(), anchor.y()}));
        bits.writeubits(1, 1);
        bits.writeubits(0, 1);
        bits.writeubits(quint32(n - 2), 4);
        bits.writesbits(control.x(), n);
        bits.writesbits(control.y(), n);
        bits.writesbits(anchor.x(), n);
        bits.writesbits(anchor.y(), n);
    };

    // Deltas wider than an edge field can hold are split in halves.
    std::function<void(bool, QPointF, QPointF, QPointF)> emitedge;
    emitedge = [&](bool straight, QPointF from, QPointF control, QPointF to) {
        const QPoint dc = (control - from).toPoint();
        const QPoint da = straight ? (to - from).toPoint() : (to - control).toPoint();
        const int need = straight ? swfbitwriter::sbitsneeded({da.x(), da.y()})
                                  : swfbitwriter::sbitsneeded({dc.x(), dc.y(), da.x(), da.y()});
        if (need <= maxedgebits) {
            writeedge(straight, dc, da);
            return;
        }
        // A line with a delta beyond 65535 twips in either coordinate is halved at a midpoint
        // rounded to whole twips; halves that are still too long split again.
        if (straight) {
            const QPointF mid((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
            const QPointF midr(std::round(mid.x()), std::round(mid.y()));
            emitedge(true, from, {}, midr);
            emitedge(true, midr, {}, to);
            return;
        }
        // This is a De Casteljau split at t = 0.5: c1 and c2 become the controls of the two
        // halves, and their midpoint m lies on the curve; rounding keeps every point on the twip
        // grid.
        const QPointF c1 = (from + control) / 2, c2 = (control + to) / 2;
        QPointF m = (c1 + c2) / 2;
        m = QPointF(std::round(m.x()), std::round(m.y()));
        emitedge(false, from, QPointF(std::round(c1.x()), std::round(c1.y())), m);
        emitedge(false, m, QPointF(std::round(c2.x()), std::round(c2.y())), to);
    };

    // Only the first style-change record selects the fill and line styles; later moves keep them
    // and only start new subpaths.
    bool first = true;
    QPoint pen;
    for (const segment &seg : closed.m_segments) {
        if (seg.type == segment::move) {
            const int n = swfbitwriter::sbitsneeded({seg.anchor.x(), seg.anchor.y()});
            bits.writeubits(0, 1); // style change
            bits.writeubits(0, 1); // no new styles
            bits.writeubits(first && hasoutline, 1); // line style
            bits.writeubits(first, 1); // fill style 1
            bits.writeubits(0, 1); // fill style 0
            bits.writeubits(1, 1); // move to
            bits.writeubits(quint32(n), 5);
            bits.writesbits(seg.anchor.x(), n);
            bits.writesbits(seg.anchor.y(), n);
            if (first) {
                bits.writeubits(1, fillbits);
                if (hasoutline)
                    bits.writeubits(1, linebits);
            }
            first = false;
        } else {
            emitedge(seg.type == segment::line, pen, seg.control, seg.anchor);
        }
        pen = seg.anchor;
    }
    // A record with its type bit 0 and all five flags clear is what marks the end.
    bits.writeubits(0, 6); // end of shape
    bits.align();
    out += bits.bytes();
    return out;
}

// ---------------------------------------------------------------- writer

swfwriter::swfwriter(const header &h) : m_header(h)
{
    // Added in the constructor so it precedes every other tag; its four zero bytes leave every
    // flag off.
    if (m_header.fileattributes)
        addtag(tagfileattributes, QByteArray(4, '\0'));
}

QByteArray swfwriter::tag(int code, const QByteArray &body)
{
    QByteArray out;
    // Bodies under 63 bytes fit in the six-bit length field, and 63 marks the long form with a
    // 32-bit length, so a 62-byte body takes a 2-byte header and a 63-byte one takes 6.
    if (body.size() < 0x3f) {
        appendu16(out, quint16((code << 6) | body.size()));
    } else {
        appendu16(out, quint16((code << 6) | 0x3f));
        appendu32(out, quint32(body.size()));
    }
    out += body;
    return out;
}

void swfwriter::addtag(int code, const QByteArray &body)
{
    Q_ASSERT(!m_finished);
    m_tags += tag(code, body);
}

void swfwriter::setbackground(QColor colour)
{
    QByteArray body;
    appendrgb(body, colour);
    addtag(tagsetbackgroundcolor, body);
}

quint16 swfwriter::defineshape(const swfshape &shape)
{
    const quint16 id = m_nextcharacter++;
    QByteArray body;
    appendu16(body, id);
    body += shape.body();
    addtag(tagdefineshape, body);
    return id;
}

quint16 swfwriter::definesprite(const QList<quint16> &characters)
{
    const quint16 id = m_nextcharacter++;
    QByteArray body;
    appendu16(body, id);
    // In its one frame the parts go to depths 1, 2, 3 and so on in list order, so later characters
    // draw over earlier ones; no matrix is given, so each sits at the sprite's origin.
    appendu16(body, 1); // frames
    for (int i = 0; i < characters.size(); ++i) {
        QByteArray place;
        place.append(char(0x02)); // has character
        appendu16(place, quint16(i + 1));
        appendu16(place, characters.at(i));
        body += tag(tagplaceobject2, place);
    }
    body += tag(tagshowframe, {});
    body += tag(tagend, {});
    addtag(tagdefinesprite, body);
    return id;
}

void swfwriter::place(quint16 character, quint16 depth, const swfmatrix &matrix)
{
    QByteArray body;
    // Without the move flag, this adds a new character rather than changing the one already at the
    // depth.
    body.append(char(0x06)); // has character, has matrix
    appendu16(body, depth);
    appendu16(body, character);
    body += matrix.bytes();
    addtag(tagplaceobject2, body);
}

void swfwriter::move(quint16 depth, const swfmatrix &matrix)
{
    QByteArray body;
    // Flags 0x05 keep the character at the depth and replace only its matrix.
    body.append(char(0x05)); // move, has matrix
    appendu16(body, depth);
    body += matrix.bytes();
    addtag(tagplaceobject2, body);
}

void swfwriter::remove(quint16 depth)
{
    QByteArray body;
    appendu16(body, depth);
    addtag(tagremoveobject2, body);
}

void swfwriter::showframe()
{
    addtag(tagshowframe, {});
    ++m_frames;
}

QByteArray swfwriter::finish()
{
    addtag(tagend, {});
    m_finished = true;

    QByteArray head;
    {
        swfbitwriter bits;
        // Stage size in twips: 550 by 400 pixels becomes 11000 by 8000.
        writerect(bits,
                  QRect(0, 0, qRound(m_header.stagepx.width() * twipsperpixel),
                        qRound(m_header.stagepx.height() * twipsperpixel)));
        head = bits.bytes();
    }
    appendu16(head, quint16(std::lround(m_header.framerate * 256.0))); // 8.8 fixed
    appendu16(head, quint16(m_frames));

    QByteArray out("FWS");
    out.append(char(m_header.version));
    // The file length counts everything; the 3 signature bytes, the version byte and this 4-byte
    // length make the 8.
    appendu32(out, quint32(8 + head.size() + m_tags.size()));
    out += head;
    out += m_tags;
    m_tags.clear();
    return out;
}
