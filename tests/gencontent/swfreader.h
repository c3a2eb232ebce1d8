/*
 * Parses uncompressed SWF movies into header fields, a flat list of tags and, for shape tags,
 * outline points, so tests can check generated files. A bits cursor reads bit fields, most
 * significant bit first, and byte-aligned little-endian integers from a buffer it references. rect
 * and readmatrix build on that cursor, readtags splits the tag stream that follows the header,
 * read ties these together and checks sprite streams, and readshape walks shape records. Errors
 * come back as text in the result rather than being thrown. Reading past the end yields zeros and
 * sets an overrun flag that callers check.
 */
#pragma once

// A small reader for uncompressed SWF files, written apart from the writer so
// that the two can check each other.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace swfreader {

// The cursor only references the array, so the array must outlive it. m_byte and m_bit locate the
// next bit, counting from the top bit of each byte.
class bits
{
public:
    bits(const QByteArray &data, qsizetype offset) : m_data(data), m_byte(offset) { }

    bool overrun() const { return m_overrun; }
    // A partly read byte counts as used, so this is where the next byte-aligned read would start.
    qsizetype offset() const { return m_bit ? m_byte + 1 : m_byte; }
    void align()
    {
        if (m_bit) {
            ++m_byte;
            m_bit = 0;
        }
    }
    // On running out it sets overrun and returns 0, dropping any bits already taken. Every later
    // read at the end also returns 0.
    quint32 u(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_byte >= m_data.size()) {
                m_overrun = true;
                return 0;
            }
            const int bit = (quint8(m_data.at(m_byte)) >> (7 - m_bit)) & 1;
            value = (value << 1) | quint32(bit);
            if (++m_bit == 8) {
                m_bit = 0;
                ++m_byte;
            }
        }
        return value;
    }
    // The bits above count are filled with ones when the top bit read is set: with count 3 and
    // bits 101, the value 5 becomes -3. A count of 32 needs no filling, and a count of 0 reads
    // nothing.
    qint32 s(int count)
    {
        if (count == 0)
            return 0;
        const quint32 value = u(count);
        if (count < 32 && (value & (1u << (count - 1))))
            return qint32(value | ~((1u << count) - 1u));
        return qint32(value);
    }
    quint8 u8()
    {
        align();
        return quint8(u(8));
    }
    // Little-endian: the first byte is the low half.
    quint16 u16()
    {
        const quint16 lo = u8();
        return quint16(lo | (u8() << 8));
    }

private:
    const QByteArray &m_data;
    qsizetype m_byte;
    int m_bit = 0;
    bool m_overrun = false;
};

// One 5-bit field gives the width of all four signed edges. Subtracting one from the far edges
// keeps QRect's width equal to xmax - xmin. For example, 0 to 11000 twips gives a width of 11000,
// which is the 550 * 20 stage the tests expect.
inline QRect rect(bits &b)
{
    const int n = int(b.u(5));
    const int xmin = b.s(n), xmax = b.s(n), ymin = b.s(n), ymax = b.s(n);
    b.align();
    return QRect(QPoint(xmin, ymin), QPoint(xmax - 1, ymax - 1));
}

struct matrix
{
    qint32 scalex = 65536, scaley = 65536; // 16.16
    qint32 rotate0 = 0, rotate1 = 0; // 16.16
    qint32 translatex = 0, translatey = 0; // twips
};

// Scale and rotate pairs are present only when their flag bit is set; otherwise the defaults stay.
// The translate pair is always read. Trailing bits are skipped to the next byte.
inline matrix readmatrix(bits &b)
{
    matrix m;
    if (b.u(1)) {
        const int n = int(b.u(5));
        m.scalex = b.s(n);
        m.scaley = b.s(n);
    }
    if (b.u(1)) {
        const int n = int(b.u(5));
        m.rotate0 = b.s(n);
        m.rotate1 = b.s(n);
    }
    const int n = int(b.u(5));
    m.translatex = b.s(n);
    m.translatey = b.s(n);
    b.align();
    return m;
}

struct tag
{
    int code = 0;
    QByteArray body;
};

// Splits a tag stream; false when a length runs past the end.
inline bool readtags(const QByteArray &data, qsizetype offset, QList<tag> *tags, qsizetype *end)
{
    // The header's top ten bits are the code and its low six bits are the length, where 63 means a
    // 32-bit length follows. For example, header 0x0040 is code 1 with length 0.
    while (offset + 2 <= data.size()) {
        const quint16 header = quint16(quint8(data[offset]) | (quint8(data[offset + 1]) << 8));
        offset += 2;
        qsizetype length = header & 0x3f;
        if (length == 0x3f) {
            if (offset + 4 > data.size())
                return false;
            length
                = qsizetype(quint32(quint8(data[offset])) | quint32(quint8(data[offset + 1])) << 8
                            | quint32(quint8(data[offset + 2])) << 16
                            | quint32(quint8(data[offset + 3])) << 24);
            offset += 4;
        }
        if (offset + length > data.size())
            return false;
        tags->append({header >> 6, data.mid(offset, length)});
        offset += length;
        // Stops at the End tag (code 0) and leaves anything after it unread, so end points just
        // past End.
        if ((header >> 6) == 0)
            break;
    }
    *end = offset;
    // True only when the loop stopped on End. Data that runs out after whole tags but without End
    // also gives false.
    return !tags->isEmpty() && tags->last().code == 0;
}

struct movie
{
    QString error; // empty when the file parsed
    QByteArray signature;
    int version = 0;
    quint32 declaredlength = 0;
    QRect stage; // twips
    // 8.8 fixed point: 15 frames per second is stored as 3840.
    quint16 rate88 = 0;
    // The count the header declares. showframes counts the ShowFrame tags actually present, so the
    // two can be compared.
    int framecount = 0;
    int showframes = 0;
    QList<tag> tags;
    QColor background;
    qsizetype endoffset = 0;

    double framerate() const { return rate88 / 256.0; }
};

inline movie read(const QByteArray &data)
{
    movie m;
    if (data.size() < 12) {
        m.error = QStringLiteral("too short");
        return m;
    }
    // Signature, version and declared length are filled in even when the signature check below
    // fails.
    m.signature = data.left(3);
    m.version = quint8(data[3]);
    m.declaredlength = quint32(quint8(data[4])) | quint32(quint8(data[5])) << 8
        | quint32(quint8(data[6])) << 16 | quint32(quint8(data[7])) << 24;
    if (m.signature != "FWS") {
        m.error = QStringLiteral("not an uncompressed movie");
        return m;
    }
    bits b(data, 8);
    m.stage = rect(b);
    m.rate88 = b.u16();
    m.framecount = b.u16();
    if (b.overrun()) {
        m.error = QStringLiteral("header runs past the end");
        return m;
    }
    if (!readtags(data, b.offset(), &m.tags, &m.endoffset)) {
        m.error = QStringLiteral("tag stream broken or without End");
        return m;
    }
    for (const tag &t : m.tags) {
        if (t.code == 1)
            ++m.showframes;
        // Taken only from a body of exactly three bytes. A later code 9 tag overwrites an earlier
        // one, and without any the colour stays invalid.
        if (t.code == 9 && t.body.size() == 3)
            m.background = QColor(quint8(t.body[0]), quint8(t.body[1]), quint8(t.body[2]));
        if (t.code == 39) { // a sprite holds its own well-formed tag stream
            QList<tag> inner;
            qsizetype end = 0;
            // The inner stream starts after four bytes and must end with End exactly at the body's
            // end, so trailing bytes count as broken. Inner tags are checked but not kept.
            if (t.body.size() < 4 || !readtags(t.body, 4, &inner, &end) || end != t.body.size()) {
                m.error = QStringLiteral("sprite tag stream broken");
                return m;
            }
        }
    }
    return m;
}

// The outline of a DefineShape: every sub-path as the list of its points
// (anchors only), in twips, plus the declared bounds and the fill colour.
struct shape
{
    QString error;
    int id = 0;
    QRect bounds;
    QColor fill;
    int linewidth = 0;
    QList<QList<QPoint>> paths;
};

// Accepts one solid fill style (type 0) and any number of line styles, whose widths overwrite
// linewidth so the last one is kept. Each move record starts a new path, and each edge appends the
// absolute pen position.
inline shape readshape(const QByteArray &body)
{
    shape out;
    bits b(body, 0);
    out.id = b.u16();
    out.bounds = rect(b);
    const int fills = b.u8();
    if (fills != 1 || b.u8() != 0x00) {
        out.error = QStringLiteral("expected one solid fill");
        return out;
    }
    const int r = b.u8(), g = b.u8(), bl = b.u8();
    out.fill = QColor(r, g, bl);
    const int lines = b.u8();
    for (int i = 0; i < lines; ++i) {
        out.linewidth = b.u16();
        for (int c = 0; c < 3; ++c)
            b.u8();
    }
    // Widths of the style indices in style-change records; those indices are read and dropped.
    const int fillbits = int(b.u(4)), linebits = int(b.u(4));
    QPoint pen;
    for (;;) {
        // Checked before each record, so a body that ran out during the previous record is
        // reported instead of being read further.
        if (b.overrun()) {
            out.error = QStringLiteral("records run past the end");
            return out;
        }
        if (b.u(1) == 0) {
            const quint32 flags = b.u(5);
            if (flags == 0)
                break; // end of shape
            if (flags & 0x10) {
                out.error = QStringLiteral("unexpected new styles");
                return out;
            }
            if (flags & 0x01) {
                const int n = int(b.u(5));
                const int x = b.s(n);
                pen = QPoint(x, b.s(n));
                out.paths.append({pen});
            }
            if (flags & 0x02)
                b.u(fillbits);
            if (flags & 0x04)
                b.u(fillbits);
            if (flags & 0x08)
                b.u(linebits);
            continue;
        }
        if (out.paths.isEmpty()) {
            out.error = QStringLiteral("edge before the first move");
            return out;
        }
        const bool straight = b.u(1);
        // Edge fields are the 4-bit count plus 2 wide, so a stored 0 means 2-bit deltas.
        const int n = int(b.u(4)) + 2;
        if (straight) {
            // A general line carries both deltas. Otherwise the next bit picks a vertical or a
            // horizontal line with a single delta.
            if (b.u(1)) {
                const int dx = b.s(n);
                pen += QPoint(dx, b.s(n));
            } else if (b.u(1)) {
                pen += QPoint(0, b.s(n));
            } else {
                pen += QPoint(b.s(n), 0);
            }
        } else {
            const int cx = b.s(n), cy = b.s(n), ax = b.s(n), ay = b.s(n);
            // A curve moves the pen by control delta plus anchor delta, and only the end point is
            // recorded.
            pen += QPoint(cx + ax, cy + ay);
        }
        out.paths.last().append(pen);
    }
    return out;
}

} // namespace swfreader
