/*
 * Checks that a catalogue row's text is a plain rooted path, with an optional query, and joins it
 * onto an http or https host. rowpathrefusal runs cheap checks on the raw text first: length,
 * forbidden characters and a single leading slash. It then parses the text with QUrl, rejects any
 * scheme or authority, and repeats the character check on the decoded path and query, plus a test
 * for ".." climbing. rowurl accepts nothing until rowpathrefusal passes and the host checks out;
 * only then does it build the joined URL.
 */
#include "net/rowurl.h"

namespace {

QString badcharacter(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Refuses C0 controls and the range 0x7f to 0x9f, which covers DEL and the C1 controls.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            return QStringLiteral("holds a control character");
        if (u == u'\\')
            return QStringLiteral("holds a backslash");
        if (u == u'@')
            return QStringLiteral("holds '@'");
    }
    return {};
}

// The path as the host will read it, percent escapes undone: whether its ".."
// segments ever lead above the root.
bool climbsout(const QString &decoded)
{
    qsizetype depth = 0;
    // A leading slash or a doubled slash gives empty segments, which are skipped. For "/a/../../b"
    // the depth goes 1, 0, -1, so this returns true. For "/a/.." it ends at 0, which is allowed.
    for (const QStringView segment : QStringView(decoded).split(u'/')) {
        if (segment.isEmpty() || segment == u".")
            continue;
        if (segment == u"..") {
            if (--depth < 0)
                return true;
        } else {
            ++depth;
        }
    }
    return false;
}

} // namespace

QString rowpathrefusal(QStringView path)
{
    if (path.isEmpty())
        return QStringLiteral("is empty");
    if (path.size() > maxrowpath)
        return QStringLiteral("is longer than %1 characters").arg(maxrowpath);
    QString why = badcharacter(path);
    if (!why.isEmpty())
        return why;
    // A scheme, a bare host or a relative path: nothing of it starts at the root.
    if (!path.startsWith(u'/'))
        return QStringLiteral("does not start at the root");
    if (path.startsWith(u"//"))
        return QStringLiteral("names a host");

    // A percent-encoded ".." passes the raw checks. For example, "/%2e%2e/x" decodes to "/../x"
    // and is caught only after this parse.
    const QUrl reference(path.toString(), QUrl::TolerantMode);
    if (!reference.isValid() || !reference.scheme().isEmpty() || !reference.authority().isEmpty())
        return QStringLiteral("is no plain path");
    // What the escapes stand for must pass as well: the host undoes them.
    const QString decodedpath = reference.path(QUrl::FullyDecoded);
    why = badcharacter(decodedpath);
    // The query is checked only when the path passes, so the first failure found is the one
    // reported.
    if (why.isEmpty())
        why = badcharacter(reference.query(QUrl::FullyDecoded));
    if (!why.isEmpty())
        return QStringLiteral("escaped, ") + why;
    if (climbsout(decodedpath))
        return QStringLiteral("climbs out of the root");
    return {};
}

QUrl rowurl(const QString &host, QStringView path, QStringView prefix, QString *why)
{
    QString refused = rowpathrefusal(path);
    // The path is checked before the host, so a refused row reports its own reason even when the
    // host is also bad.
    QUrl url(host, QUrl::StrictMode);
    if (refused.isEmpty()
        && (!url.isValid() || url.host().isEmpty()
            || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))))
        refused = QStringLiteral("has no http host to go with");
    if (!refused.isEmpty()) {
        if (why)
            *why = refused;
        return {};
    }
    const QUrl reference(path.toString(), QUrl::TolerantMode);
    QString joined = url.path(QUrl::FullyEncoded);
    // Trailing slashes are trimmed so the base never doubles a slash. A base path "/base/" with
    // the row "/swf/3/12.swf" gives "/base/swf/3/12.swf".
    while (joined.endsWith(u'/'))
        joined.chop(1);
    joined += prefix;
    joined += reference.path(QUrl::FullyEncoded);
    url.setPath(joined, QUrl::TolerantMode);
    // Any query the host carried is replaced by the row's query, or cleared when the row has none.
    url.setQuery(reference.hasQuery() ? reference.query(QUrl::FullyEncoded) : QString(), QUrl::TolerantMode);
    url.setFragment(QString());
    if (why)
        why->clear();
    return url;
}
