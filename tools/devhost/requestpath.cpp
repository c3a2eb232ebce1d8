/*
 * Turns a raw request target into a file below a host's folder in two steps: normalise
 * percent-decodes and cleans the path into segments, then resolve joins those segments to the
 * canonical root and checks that the real file lies inside it. contenttype picks a media type from
 * the file's suffix, and parserange reads one Range header against the body size. A status other
 * than 200 in a result means the other fields must not be used.
 */
#include "requestpath.h"

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace requestpath {

normalised normalise(const QByteArray &target)
{
    normalised n;
    QByteArray raw = target;
    // When a '?' is present the cut is made there; only without one is the target cut at '#'.
    const qsizetype cut = raw.indexOf('?') >= 0 ? raw.indexOf('?') : raw.indexOf('#');
    if (cut >= 0)
        raw.truncate(cut);
    // Only origin-form targets are served; "*" or an absolute URL gets 400.
    if (!raw.startsWith('/')) {
        n.status = 400;
        return n;
    }

    // Decoding comes before splitting, so "%2F" becomes a separator and "%2E%2E" a ".." segment,
    // and both go through the checks below.
    const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // Invalid UTF-8 and an encoded NUL ("%00") are both refused.
    if (utf8.hasError() || text.contains(QChar(0))) {
        n.status = 400;
        return n;
    }

    // SkipEmptyParts collapses "//" and drops a trailing slash.
    const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // A ".." at the top is refused, not clamped: "/a/../b" gives ["b"], but "/a/../../b"
            // gives 403.
            if (n.segments.isEmpty()) {
                n.status = 403;
                return n;
            }
            n.segments.removeLast();
            continue;
        }
        n.segments.append(part);
    }
    return n;
}

resolved resolve(const QString &canonicalroot, const QStringList &segments)
{
    resolved r;
    // An empty root means the host has no folder, so every path is missing.
    if (canonicalroot.isEmpty()) {
        r.status = 404;
        return r;
    }
    QString file = canonicalroot;
    for (const QString &segment : segments)
        file += QLatin1Char('/') + segment;

    QFileInfo info(file);
    // A directory without an index.html ends as 404 below.
    if (info.isDir())
        info.setFile(file + QStringLiteral("/index.html"));
    if (!info.exists() || !info.isFile()) {
        r.status = 404;
        return r;
    }
    // canonicalFilePath follows symbolic links. Adding '/' to the root keeps "/srv/rootx" from
    // matching the root "/srv/root". The root must already be canonical, with no trailing slash.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.startsWith(canonicalroot + QLatin1Char('/'))) {
        r.status = 403;
        return r;
    }
    r.file = canonical;
    return r;
}

QByteArray contenttype(const QString &file)
{
    static const QHash<QString, QByteArray> types = {
        { QStringLiteral("swf"), "application/x-shockwave-flash" },
        { QStringLiteral("mp3"), "audio/mpeg" },
        { QStringLiteral("png"), "image/png" },
        { QStringLiteral("jpg"), "image/jpeg" },
        { QStringLiteral("jpeg"), "image/jpeg" },
        { QStringLiteral("gif"), "image/gif" },
        { QStringLiteral("html"), "text/html; charset=utf-8" },
        { QStringLiteral("htm"), "text/html; charset=utf-8" },
        { QStringLiteral("js"), "text/javascript" },
        // A web page compiles WebAssembly as it arrives only under this type.
        { QStringLiteral("wasm"), "application/wasm" },
        { QStringLiteral("css"), "text/css" },
        // No charset: some of the text files are GBK.
        { QStringLiteral("txt"), "text/plain" },
    };
    // The suffix is compared in lower case, so "PIC.JPG" gives image/jpeg. Unknown suffixes get
    // application/octet-stream.
    return types.value(QFileInfo(file).suffix().toLower(), "application/octet-stream");
}

byterange parserange(const QByteArray &header, qint64 size)
{
    byterange r;
    // The default answer is the whole body: 0 to size-1.
    r.last = size - 1;
    const QByteArray value = header.trimmed();
    // Anything but one well-formed byte range is ignored: the whole body is sent.
    if (!value.startsWith("bytes=") || value.contains(','))
        return r;
    const QByteArray bounds = value.mid(6).trimmed();
    const qsizetype dash = bounds.indexOf('-');
    if (dash < 0)
        return r;
    const QByteArray a = bounds.left(dash).trimmed();
    const QByteArray b = bounds.mid(dash + 1).trimmed();
    bool okA = false;
    bool okB = false;
    const qint64 first = a.toLongLong(&okA);
    const qint64 last = b.toLongLong(&okB);

    // Suffix form "bytes=-N" asks for the last N bytes. With size 100, "-30" gives 70..99 and
    // "-500" clamps to 0..99. "-0", or any suffix range on an empty body, is unsatisfiable.
    if (a.isEmpty()) {
        if (!okB || last < 0)
            return r;
        if (last == 0 || size == 0) {
            r.what = byterange::unsatisfiable;
            return r;
        }
        r.what = byterange::partial;
        r.first = qMax<qint64>(0, size - last);
        r.last = size - 1;
        return r;
    }
    // A non-numeric or reversed range such as "5-2" is ignored, and the whole body is sent.
    if (!okA || first < 0 || (!b.isEmpty() && (!okB || last < first)))
        return r;
    if (first >= size) {
        r.what = byterange::unsatisfiable;
        return r;
    }
    r.what = byterange::partial;
    r.first = first;
    // An open end runs to the last byte, and a late end is clamped: with size 100, "bytes=90-200"
    // gives 90..99.
    r.last = b.isEmpty() ? size - 1 : qMin(last, size - 1);
    return r;
}

} // namespace requestpath
