/*
 * Parses fault rules of the form HOST:PATH=KIND[@N] and keeps the ones in force behind a mutex.
 * parse() splits on the first ':' and the last '='. It checks the host against the four names or
 * '*' and turns a trailing '*' on the path into a prefix match. It then strips an optional @N
 * count and maps the kind name and its optional argument onto what and value. faultlist::match()
 * walks the rules in the order they were added and returns a copy of the first that fits, counting
 * down limited rules and dropping spent ones.
 */
#include "faultrule.h"

#include <QMutexLocker>
#include <QStringList>

#include <climits>

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Accepts only text that toInt reads whole and that lies within [min, max]; on rejection *out is
// left as it was, which lets callers preset a default.
bool parsenumber(const QString &text, int min, int max, int *out)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < min || n > max)
        return false;
    *out = n;
    return true;
}

} // namespace

std::optional<faultrule> faultrule::parse(const QString &rule, QString *error)
{
    faultrule r;
    r.text = rule.trimmed();

    const qsizetype colon = r.text.indexOf(QLatin1Char(':'));
    // The last '=' is used, so the path may contain '=' but the kind part may not.
    const qsizetype equals = r.text.lastIndexOf(QLatin1Char('='));
    // A colon at 0 means an empty host; an '=' missing or before the colon, as in 'portal=404',
    // means there is no kind after the path.
    if (colon <= 0 || equals < colon) {
        fail(error, QStringLiteral("fault rule '%1' is not HOST:PATH=KIND").arg(r.text));
        return std::nullopt;
    }

    r.host = r.text.left(colon);
    static const QStringList hosts = { QStringLiteral("portal"), QStringLiteral("resource"),
                                       QStringLiteral("image"), QStringLiteral("update"),
                                       QStringLiteral("*") };
    if (!hosts.contains(r.host)) {
        fail(error, QStringLiteral("fault rule '%1': unknown host '%2'").arg(r.text, r.host));
        return std::nullopt;
    }

    r.path = r.text.mid(colon + 1, equals - colon - 1);
    if (r.path.endsWith(QLatin1Char('*'))) {
        r.prefix = true;
        r.path.chop(1);
    }
    // A bare '*' leaves an empty prefix that matches every path on the host; any other path must
    // be absolute.
    if (!r.path.startsWith(QLatin1Char('/')) && !(r.prefix && r.path.isEmpty())) {
        fail(error, QStringLiteral("fault rule '%1': the path must start with '/'").arg(r.text));
        return std::nullopt;
    }

    QString kind = r.text.mid(equals + 1);
    // "KIND@N": the first N matching requests only (a cut once, then whole).
    const qsizetype at = kind.lastIndexOf(QLatin1Char('@'));
    // Redirects skip the count, so an '@' in their URL stays part of the location; at > 0 leaves a
    // kind that starts with '@' to fail below as unknown.
    if (at > 0 && !kind.startsWith(QLatin1String("redirect:"))) {
        if (!parsenumber(kind.mid(at + 1), 1, INT_MAX, &r.times)) {
            fail(error, QStringLiteral("fault rule '%1': '@' wants a count of requests").arg(r.text));
            return std::nullopt;
        }
        kind.truncate(at);
    }
    const qsizetype kindcolon = kind.indexOf(QLatin1Char(':'));
    const QString name = kindcolon < 0 ? kind : kind.left(kindcolon);
    const QString arg = kindcolon < 0 ? QString() : kind.mid(kindcolon + 1);
    bool ok = false;
    // A bare three-digit code such as '503' is short for status:503.
    if (kindcolon < 0 && kind.size() == 3 && parsenumber(kind, 200, 599, &r.value)) {
        r.what = kind::status;
        ok = true;
    } else if (name == QLatin1String("status")) {
        r.what = kind::status;
        ok = parsenumber(arg, 200, 599, &r.value);
    } else if (name == QLatin1String("delay")) {
        r.what = kind::delay;
        ok = parsenumber(arg, 0, 3600 * 1000, &r.value);
    } else if (name == QLatin1String("truncate")) {
        r.what = kind::truncate;
        r.value = -1;
        // Without an argument value stays -1, which sendhead reads as half the body; truncate:0
        // sends the head alone.
        ok = kindcolon < 0 || parsenumber(arg, 0, INT_MAX, &r.value);
    } else if (name == QLatin1String("reset")) {
        r.what = kind::reset;
        ok = kindcolon < 0;
    } else if (name == QLatin1String("drip")) {
        r.what = kind::drip;
        // Default drip rate is one byte per 1000 ms.
        r.value = 1000;
        ok = kindcolon < 0 || parsenumber(arg, 1, 3600 * 1000, &r.value);
    } else if (name == QLatin1String("huge")) {
        r.what = kind::huge;
        ok = kindcolon < 0;
    } else if (name == QLatin1String("endless")) {
        r.what = kind::endless;
        ok = kindcolon < 0;
    } else if (name == QLatin1String("noranges")) {
        r.what = kind::noranges;
        ok = kindcolon < 0;
    } else if (name == QLatin1String("changed")) {
        r.what = kind::changed;
        ok = kindcolon < 0;
    } else if (name == QLatin1String("short")) {
        r.what = kind::shortened;
        r.value = -1;
        // short takes 1 or more bytes; servefile further caps the cut at one byte less than the
        // answer.
        ok = kindcolon < 0 || parsenumber(arg, 1, INT_MAX, &r.value);
    } else if (name == QLatin1String("redirect")) {
        r.what = kind::redirect;
        r.value = 302;
        r.location = arg;
        // Everything after 'redirect:' becomes the Location, so only an empty URL is refused.
        ok = !arg.isEmpty();
    }
    // ok stays false for an unknown name and for an argument given to a kind that takes none, such
    // as 'reset:5'.
    if (!ok) {
        fail(error, QStringLiteral("fault rule '%1': unknown kind '%2' (NNN, status:NNN, "
                                   "delay:MS, truncate[:BYTES], reset, drip[:MS], huge, endless, noranges, changed, short[:BYTES], "
                                   "redirect:URL; @N after a kind: the first N requests only)").arg(r.text, kind));
        return std::nullopt;
    }
    return r;
}

bool faultrule::matches(const QString &hostname, const QString &requestpath) const
{
    if (host != QLatin1String("*") && host != hostname)
        return false;
    // A prefix rule compares with startsWith, so '/mp3/' matches '/mp3/a.mp3' but not '/mp3'.
    return prefix ? requestpath.startsWith(path) : requestpath == path;
}

void faultlist::add(const faultrule &rule)
{
    QMutexLocker lock(&mutex);
    rules.append(rule);
}

void faultlist::clear()
{
    QMutexLocker lock(&mutex);
    rules.clear();
}

std::optional<faultrule> faultlist::match(const QString &hostname, const QStringList &paths)
{
    QMutexLocker lock(&mutex);
    // Rule order decides: the earliest added rule matching any spelling wins, even over a later
    // rule matching the first spelling.
    for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
        for (const QString &path : paths) {
            if (!rule->matches(hostname, path))
                continue;
            const faultrule hit = *rule;
            // times of -1 never counts down; a rule parsed with @2 matches twice and is then
            // erased, which is safe only because the loop returns at once.
            if (rule->times > 0 && --rule->times == 0)
                rules.erase(rule);
            return hit;
        }
    }
    return std::nullopt;
}
