#pragma once

// Compressed forms of test movies, and movies built to exhaust a reader:
// small on disk, huge once uncompressed. Made at run time, never stored.

#include <QByteArray>
#include <QProcess>
#include <QtEndian>

#include <zlib.h>

namespace moviepack {

inline QByteArray zlib(const QByteArray &movie)
{
    QByteArray out = "CWS" + movie.mid(3, 5);
    out += qCompress(movie.mid(8), 9).mid(4); // drop Qt's size prefix
    return out;
}

// LZMA through the xz tool; empty when it is not installed.
inline QByteArray lzma(const QByteArray &movie, const char *preset = "-6")
{
    QProcess xz;
    xz.start(QStringLiteral("xz"), {QStringLiteral("--format=lzma"), QString::fromLatin1(preset),
                                    QStringLiteral("--stdout")});
    if (!xz.waitForStarted(10000))
        return {};
    xz.write(movie.mid(8));
    xz.closeWriteChannel();
    if (!xz.waitForFinished(60000) || xz.exitCode() != 0)
        return {};
    const QByteArray alone = xz.readAllStandardOutput();
    // .lzma: properties (5), size (8), data. ZWS: compressed size (4), properties (5), data.
    const QByteArray data = alone.mid(13);
    QByteArray out = "ZWS" + movie.mid(3, 5);
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(data.size()), size.data());
    out += size + alone.left(5) + data;
    return out;
}

// An empty stage (no rectangle bits), 15 frames per second, 1 frame
// declared: what comes after the 8-byte file header.
inline QByteArray emptystage()
{
    return QByteArray::fromHex("00000f0100");
}

// ShowFrame tags, two bytes each.
inline QByteArray showframes(qsizetype bytes)
{
    QByteArray b;
    b.reserve(bytes);
    while (b.size() + 2 <= bytes)
        b.append("\x40\x00", 2);
    return b;
}

inline QByteArray header(char kind, quint32 declared)
{
    QByteArray h(8, '\0');
    h[0] = kind;
    h[1] = 'W';
    h[2] = 'S';
    h[3] = char(10);
    qToLittleEndian<quint32>(declared, h.data() + 4);
    return h;
}

// A zlib stream of an empty stage followed by MIB MiB of ShowFrame tags.
// Each MiB is compressed on its own (a full flush), so the compressed block
// repeats as it is: about 1 KiB of input per MiB of output, made in no time.
// The checksum at its end covers only the first two MiB: a reader that
// goes that far is already lost.
inline QByteArray repeatedframes(int mib)
{
    const QByteArray stage = emptystage();
    const QByteArray chunk = showframes(qsizetype(1) << 20);
    z_stream z{};
    deflateInit(&z, 9);
    auto run = [&z](const QByteArray &in, int flush) {
        QByteArray out(int(deflateBound(&z, uLong(in.size()))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.truncate(out.size() - qsizetype(z.avail_out));
        return out;
    };
    QByteArray stream = run(stage, Z_NO_FLUSH);
    stream += run(chunk, Z_FULL_FLUSH);
    const QByteArray again = run(chunk, Z_FULL_FLUSH);
    QByteArray tail = run({}, Z_FINISH);
    deflateEnd(&z);
    stream.reserve(stream.size() + again.size() * (mib - 1) + tail.size());
    for (int i = 1; i < mib; ++i)
        stream += again;
    return stream + tail;
}

// A CWS movie declaring DECLARED bytes whose stream inflates to MIB MiB.
inline QByteArray zlibbomb(quint32 declared, int mib)
{
    return header('C', declared) + repeatedframes(mib);
}

// A ZWS movie of LENGTH bytes uncompressed, nearly all ShowFrame tags
// (64 MiB packs into about 10 KB); empty when xz is missing.
inline QByteArray lzmabomb(quint32 length)
{
    QByteArray plain = header('F', length) + emptystage();
    plain += showframes(qsizetype(length) - plain.size());
    plain.resize(length, '\0');
    return lzma(plain, "-1");
}

} // namespace moviepack
