#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a regular file of at most LIMIT bytes. Opened without
// blocking and checked on the open descriptor, so a named pipe, a device or
// a directory is refused at once, even one swapped in after a check by name.
struct regularfile
{
    bool ok = false;
    QString error;
    QByteArray bytes;
};

regularfile readregularfile(const QString &path, qint64 limit);
