#include "platform/executable.h"

#include <QFileInfo>

#include <climits>
#include <unistd.h>

QString ownexecutable()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    QString path = QString::fromLocal8Bit(buf, int(n));
    // The file may have been replaced while we run (self-update).
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted) && !QFileInfo::exists(path))
        path.chop(deleted.size());
    return path;
}
