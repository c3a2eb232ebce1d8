#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turning a request target into a file below a host's folder.
namespace requestpath {

struct normalised {
    int status = 200;       // 400 malformed, 403 climbs out of the folder
    QStringList segments;   // decoded, without empty, "." and ".." segments
    QString path() const { return QLatin1Char('/') + segments.join(QLatin1Char('/')); }
};

// Drops query and fragment, percent-decodes as UTF-8, collapses repeated
// slashes and resolves "." and "..".
normalised normalise(const QByteArray &target);

struct resolved {
    int status = 200;       // 404 missing, 403 outside the folder
    QString file;
};

// The file for the segments below canonicalroot (directories give their
// index.html). Symbolic links that lead out of the folder are refused too.
resolved resolve(const QString &canonicalroot, const QStringList &segments);

QByteArray contenttype(const QString &file);

// One "bytes=" range against a body of the given size.
struct byterange {
    enum kind { whole, partial, unsatisfiable };
    kind what = whole;
    qint64 first = 0;
    qint64 last = -1;
};
byterange parserange(const QByteArray &header, qint64 size);

} // namespace requestpath
