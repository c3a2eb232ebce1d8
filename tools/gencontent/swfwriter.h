#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <initializer_list>

// Packs the bit fields of SWF records (RECT, MATRIX, shape records), most
// significant bit first, as the format stores them.
class swfbitwriter
{
public:
    void writeubits(quint32 value, int bits);
    void writesbits(qint32 value, int bits);
    // 16.16 fixed point in a signed field of the given width.
    void writefbits(double value, int bits);
    void align();
    // The bytes written so far; a partly filled last byte is padded with zeros.
    QByteArray bytes() const;

    static int ubitsneeded(quint32 value);
    // Width of a signed field that holds every value, sign bit included.
    static int sbitsneeded(std::initializer_list<qint32> values);
    static qint32 tofixed(double value);

private:
    QByteArray m_bytes;
    quint8 m_current = 0;
    int m_used = 0;
};

// Placement transform: scale and rotation about the shape's origin, then a
// translation in pixels.
struct swfmatrix
{
    double scalex = 1.0;
    double scaley = 1.0;
    double rotateskew0 = 0.0;
    double rotateskew1 = 0.0;
    qint32 translatex = 0; // twips
    qint32 translatey = 0; // twips

    static swfmatrix at(QPointF positionpx, double angledegrees = 0.0, double scale = 1.0);
    static swfmatrix at(QPointF positionpx, double angledegrees, double scalex, double scaley);
    void write(swfbitwriter &bits) const;
    QByteArray bytes() const;
};

// One DefineShape: a single solid fill with an optional outline, built from
// closed paths given in pixels. Paths drawn clockwise on screen fill inside.
class swfshape
{
public:
    explicit swfshape(QColor fill, QColor outline = QColor(), double outlinewidthpx = 0.0);

    void moveto(QPointF px);
    void lineto(QPointF px);
    void curveto(QPointF controlpx, QPointF anchorpx);

    static swfshape rectangle(QRectF px, QColor fill, double cornerradius = 0.0,
                              QColor outline = QColor(), double outlinewidthpx = 0.0);
    static swfshape ellipse(QPointF centre, double rx, double ry, QColor fill,
                            QColor outline = QColor(), double outlinewidthpx = 0.0);
    static swfshape star(QPointF centre, int points, double outer, double inner, QColor fill,
                         QColor outline = QColor(), double outlinewidthpx = 0.0);

    bool isempty() const { return m_segments.isEmpty(); }
    // Bounds in twips, widened by half the outline.
    QRect boundstwips() const;
    // DefineShape body after the character id: bounds and SHAPEWITHSTYLE.
    QByteArray body() const;

private:
    struct segment
    {
        enum kind { move, line, curve } type;
        QPoint control; // twips, curves only
        QPoint anchor; // twips
    };
    void closepath();

    QColor m_fill;
    QColor m_outline;
    int m_outlinewidth = 0; // twips
    QList<segment> m_segments;
    QPoint m_start;
    QPoint m_pen;
};

// Writes an uncompressed AS1/AS2-timeline movie tag by tag.
class swfwriter
{
public:
    struct header
    {
        int version = 10;
        QSizeF stagepx {550, 400};
        double framerate = 15.0;
        // SWF 8+ movies open with FileAttributes; the ActionScript 3 flag stays off.
        bool fileattributes = true;
    };

    explicit swfwriter(const header &h);
    swfwriter() : swfwriter(header {}) { }

    void setbackground(QColor colour);
    quint16 defineshape(const swfshape &shape);
    // A one-frame movie clip stacking the characters in order, so a figure of
    // several shapes moves with one placement.
    quint16 definesprite(const QList<quint16> &characters);
    void place(quint16 character, quint16 depth, const swfmatrix &matrix = {});
    void move(quint16 depth, const swfmatrix &matrix);
    void remove(quint16 depth);
    void showframe();
    int framecount() const { return m_frames; }

    // Appends End and returns the whole file; the writer is spent afterwards.
    QByteArray finish();

    static QByteArray tag(int code, const QByteArray &body);

private:
    void addtag(int code, const QByteArray &body);

    header m_header;
    QByteArray m_tags;
    quint16 m_nextcharacter = 1;
    int m_frames = 0;
    bool m_finished = false;
};
