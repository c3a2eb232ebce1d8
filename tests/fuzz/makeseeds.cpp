// Writes fuzz seeds that are built rather than found: movies made to exhaust
// a reader, the smallest movies of each kind, and install report bodies.
// makeseeds DIR writes DIR/swfmovie/ and DIR/reportbody/.

#include "moviepack.h"
#include "report/reportcode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Writes one seed. An empty byte array counts as success and writes nothing, so a seed that could
// not be built is left out rather than failing the run. A failed open or short write reports the
// path and returns false.
bool put(const QString &dir, const QString &name, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true; // xz missing: that seed is left out
    QFile f(dir + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "makeseeds: cannot write %s\n", qPrintable(f.fileName()));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeseeds DIR\n");
        return 2;
    }
    const QString movies = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/swfmovie");
    const QString reports = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/reportbody");
    if (!QDir().mkpath(movies) || !QDir().mkpath(reports))
        return 1;

    using namespace moviepack;
    // One frame: empty stage, ShowFrame, End.
    QByteArray tiny = header('F', 0) + emptystage() + QByteArray::fromHex("40000000");
    // Bytes 4 to 7 hold the declared length. They are set to the real size once the tags are
    // appended, and the compressed variants are made from this corrected movie.
    qToLittleEndian<quint32>(quint32(tiny.size()), tiny.data() + 4);
    // The && chain stops at the first failed write, so the later seeds are skipped and the exit
    // code is 1.
    bool ok = put(movies, QStringLiteral("tiny-fws.swf"), tiny)
        && put(movies, QStringLiteral("tiny-cws.swf"), zlib(tiny))
        && put(movies, QStringLiteral("tiny-zws.swf"), lzma(tiny))
        && put(movies, QStringLiteral("bomb-cws-declares-1g.swf"), zlibbomb(1u << 30, 1024))
        && put(movies, QStringLiteral("bomb-cws-inflates-past.swf"), zlibbomb(1u << 20, 64))
        && put(movies, QStringLiteral("bomb-zws-showframes.swf"), lzmabomb(64u << 20));

    const QByteArray installcode = QByteArray::fromHex("5a17c3e90b6d48f2a1c40e7f39d2b685");
    // Built from a fixed sixteen-byte install code, the length the report fuzzer requires of any
    // decoded report.
    const QByteArray code = printablereportcode(makereportcode(installcode, newguidtext()));
    const QByteArray body = "tid=demo0001&version=1.0.0.0&code=" + code;
    ok = ok && put(reports, QStringLiteral("valid"), body)
        && put(reports, QStringLiteral("valid-newline"), body + "\r\n")
        && put(reports, QStringLiteral("empty-guid"),
               "tid=&version=&code=" + printablereportcode(makereportcode(installcode, {})))
        && put(reports, QStringLiteral("short-code"), body.left(body.size() - 2))
        && put(reports, QStringLiteral("no-code"), "tid=demo0001&version=1.0.0.0");
    return ok ? 0 : 1;
}
