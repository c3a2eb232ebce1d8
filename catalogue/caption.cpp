/*
 * Builds the text a tile's caption label shows: the name elided on the right to a pixel width and,
 * when a search term is given, rich text with the term's case-sensitive runs wrapped in red font
 * tags. marked does the wrapping over a prefix of the name and escapes every piece, marked or not.
 * highlightname applies it to the whole name; captiontext applies it to the part that survives
 * elision and appends the ellipsis after the markup.
 */
#include "catalogue/caption.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

const QChar ellipsis(0x2026);

// The rich text of name.left(shown), the term's runs in red.
QString marked(const QString &name, const QString &term, qsizetype shown)
{
    if (term.isEmpty())
        return name.left(shown).toHtmlEscaped();
    const QString open = QStringLiteral("<font color=red>");
    const QString close = QStringLiteral("</font>");
    QString out;
    qsizetype from = 0;
    // A run cut by the end of the prefix is marked only up to that end. For example, name "abab",
    // term "ab" and shown 3 give a red "ab" and then a red "a", with nothing after.
    while (from < shown) {
        const qsizetype at = name.indexOf(term, from, Qt::CaseSensitive);
        if (at < 0 || at >= shown)
            break;
        const qsizetype end = std::min(at + term.size(), shown);
        out += name.mid(from, at - from).toHtmlEscaped();
        out += open + name.mid(at, end - at).toHtmlEscaped() + close;
        // Scanning resumes after the whole term, so runs never overlap: in "aaa" the term "aa" is
        // marked once.
        from = at + term.size();
    }
    if (from < shown)
        out += name.mid(from, shown - from).toHtmlEscaped();
    return out;
}

} // namespace

QString highlightname(const QString &name, const QString &term)
{
    return marked(name, term, name.size());
}

QString captiontext(const QString &name, const QString &term, const QFontMetrics &metrics, int width, bool *cut)
{
    // A negative width is clamped to 0 before eliding.
    const QString elided = metrics.elidedText(name, Qt::ElideRight, std::max(width, 0));
    *cut = elided != name;
    if (term.isEmpty())
        return elided;
    if (!*cut)
        return highlightname(name, term);
    // The part kept is a prefix of the name; the mark follows it.
    qsizetype kept = elided.size();
    if (elided.endsWith(ellipsis))
        --kept;
    // If the elided text is not a prefix of the name, no marks are placed; the escaped elided text
    // is shown as it is.
    if (!name.startsWith(QStringView(elided).left(kept)))
        return elided.toHtmlEscaped();
    return marked(name, term, kept) + ellipsis;
}
