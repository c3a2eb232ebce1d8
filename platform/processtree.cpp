/*
 * Finds a process's descendants from /proc: each numeric entry is mapped to its parent, read from
 * its stat line, and that map is walked breadth-first from the given pid.
 */
#include "platform/processtree.h"

#include <QDir>
#include <QFile>
#include <QMultiHash>

namespace {

qint64 parentof(const QString &pid)
{
    const std::optional<QList<QByteArray>> fields = procstatfields(QStringLiteral("/proc/") + pid);
    bool ok = false;
    // Field 1 is the parent's id (field 0 is the state); -1 when the process is gone, the line is
    // malformed or the field is not a number.
    const qint64 parent = fields && fields->size() > 1 ? fields->at(1).toLongLong(&ok) : -1;
    return ok ? parent : -1;
}

} // namespace

std::optional<QList<QByteArray>> procstatfields(const QString &procdir)
{
    QFile stat(procdir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.read(4096);
    // The name may hold ')' and spaces, so only the last ')' marks where the fixed fields start.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return QList<QByteArray>();
    return line.mid(close + 1).simplified().split(' ');
}

QList<qint64> descendantprocesses(qint64 pid)
{
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        if (numeric)
            children.insert(parentof(entry), id);
    }
    QList<qint64> found;
    QList<qint64> pending{pid};
    while (!pending.isEmpty()) {
        const qint64 next = pending.takeFirst();
        for (qint64 child : children.values(next)) {
            // Each child is reported once, and pid itself never is.
            if (!found.contains(child) && child != pid) {
                found.append(child);
                pending.append(child);
            }
        }
    }
    return found;
}
