#pragma once

#include <QString>
#include <QStringList>

// Whether a devhost log, one line per request, holds a GET of `path`.
inline bool loggedget(const QStringList &log, const QString &path)
{
    const QString request = QStringLiteral(" GET ") + path + QLatin1Char(' ');
    for (const QString &line : log) {
        if (line.contains(request))
            return true;
    }
    return false;
}
