#pragma once

// Test movies, written with the content generator's SWF writer and finished
// by hand where a test needs tags the writer does not make.

#include "moviepack.h"
#include "swfwriter.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace moviefixtures {

// A box crossing the stage, one step per frame, at 15 frames per second.
inline QByteArray plain(int frames, int version = 10)
{
    swfwriter w(swfwriter::header{version, QSizeF(320, 240), 15.0, version >= 8});
    w.setbackground(QColor(40, 130, 210));
    const quint16 box = w.defineshape(swfshape::rectangle(QRectF(-24, -24, 48, 48), QColor(255, 214, 0), 8));
    for (int f = 0; f < frames; ++f) {
        const swfmatrix at = swfmatrix::at(QPointF(30 + f * 260.0 / std::max(1, frames - 1), 120));
        if (f == 0)
            w.place(box, 1, at);
        else
            w.move(1, at);
        w.showframe();
    }
    return w.finish();
}

// Byte by byte: g++ with the sanitizers warns about the unaligned reads on
// arrays it cannot size.
inline quint32 u32(const QByteArray &b, int at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

inline quint16 u16(const QByteArray &b, int at)
{
    return quint16(quint8(b.at(at)) | (quint8(b.at(at + 1)) << 8));
}

inline void setlength(QByteArray &movie)
{
    qToLittleEndian<quint32>(quint32(movie.size()), movie.data() + 4);
}

// Offset of the first tag of an uncompressed movie.
inline int firsttag(const QByteArray &movie)
{
    const int bits = quint8(movie.at(8)) >> 3;
    return 8 + (5 + 4 * bits + 7) / 8 + 4;
}

struct tagat
{
    int code;
    int start;
    QByteArray body;
};

// The root timeline's tags, read independently of the code under test.
inline QList<tagat> tagsof(const QByteArray &movie)
{
    QList<tagat> tags;
    int at = firsttag(movie);
    while (at + 2 <= movie.size()) {
        const quint16 head = u16(movie, at);
        int length = head & 0x3f, body = at + 2;
        if (length == 0x3f) {
            length = int(u32(movie, at + 2));
            body = at + 6;
        }
        tags.append({head >> 6, at, movie.mid(body, length)});
        at = body + length;
        if ((head >> 6) == 0)
            break;
    }
    return tags;
}

// Puts TAG in front of the first ShowFrame.
inline QByteArray intoframe1(QByteArray movie, const QByteArray &tag)
{
    int at = int(movie.size());
    for (const tagat &t : tagsof(movie)) {
        if (t.code == 1 || t.code == 0) {
            at = t.start;
            break;
        }
    }
    movie.insert(at, tag);
    setlength(movie);
    return movie;
}

// A DoAction with the given actions (End is added).
inline QByteArray doaction(const QByteArray &actions)
{
    return swfwriter::tag(12, actions + QByteArray(1, '\0'));
}

// ActionGetURL with a URL and a window target.
inline QByteArray geturl(const QByteArray &url, const QByteArray &target)
{
    QByteArray body = url + '\0' + target + '\0';
    QByteArray a(1, char(0x83));
    a.append(char(body.size() & 0xff)).append(char(body.size() >> 8));
    return a + body;
}

// x = 1, so the movie carries a script of its own.
inline QByteArray setvariable()
{
    QByteArray a;
    a += QByteArray::fromHex("96030000" "7800");       // push "x"
    a += QByteArray::fromHex("96050007" "01000000");   // push 1
    a += QByteArray::fromHex("1d");                    // SetVariable
    return a;
}

// Sets the ActionScript 3 flag of the FileAttributes tag the writer puts first.
inline QByteArray as3(QByteArray movie)
{
    const int at = firsttag(movie);
    Q_ASSERT((u16(movie, at) >> 6) == 69);
    movie[at + 2] = char(quint8(movie.at(at + 2)) | 0x08);
    return movie;
}

// DEPTH sprites, each showing the one before it, the last one placed on the
// stage in frame 1: a display list DEPTH levels deep.
inline QByteArray nested(int depth)
{
    QByteArray defs;
    for (int id = 100; id < 100 + depth; ++id) {
        QByteArray body(4, '\0');
        qToLittleEndian<quint16>(quint16(id), body.data());
        body[2] = 1;
        if (id > 100) {
            QByteArray place(5, '\0');
            place[0] = 0x02; // has character
            place[1] = 1;    // depth 1
            qToLittleEndian<quint16>(quint16(id - 1), place.data() + 3);
            body += swfwriter::tag(26, place);
        }
        body += swfwriter::tag(1, {}) + swfwriter::tag(0, {});
        defs += swfwriter::tag(39, body);
    }
    QByteArray place(5, '\0');
    place[0] = 0x02;
    qToLittleEndian<quint16>(quint16(5), place.data() + 1);
    qToLittleEndian<quint16>(quint16(100 + depth - 1), place.data() + 3);
    return intoframe1(plain(10), defs + swfwriter::tag(26, place));
}

using moviepack::lzma;
using moviepack::zlib;

} // namespace moviefixtures
