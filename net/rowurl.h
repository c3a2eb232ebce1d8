#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

// A catalogue row's `url` and `pic` are paths on one of our hosts. The
// catalogue comes over plain HTTP and a signature is checked only when it is
// refreshed; the shipped file is trusted no further, so a row is as untrusted
// as a host: the text may only add a path (and a query) to the host's base, never
// name another host, another scheme or a local file.
//
// Accepted: "/swf/3/12.swf", "/album/5/2.html?idlist='1,2'". Refused: text
// that does not start with a single "/" (schemes, "//host", "@host:port"),
// "@", "\", control characters (also percent-encoded), a ".." that climbs
// above the root (also as "%2e%2e"), and text over maxrowpath characters.

// Longer than any real path; the cache file name of a picture must fit too.
constexpr qsizetype maxrowpath = 2048;

// Why `path` is no path on a host, for the log; empty when it is one.
QString rowpathrefusal(QStringView path);

// `host` (scheme, host and port, as the endpoints give it) followed by
// `prefix` (a path of our own, such as "/mp3file") and the row's path and
// query. An empty URL when the row's text is refused or `host` is no http or
// https address; `why` then says which.
QUrl rowurl(const QString &host, QStringView path, QStringView prefix = {}, QString *why = nullptr);
