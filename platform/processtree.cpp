#include "platform/processtree.h"

#include <QDir>
#include <QFile>
#include <QMultiHash>

namespace {

// The parent in /proc/PID/stat: the field after the state, which follows the
// last ')' (the name before it may hold anything).
qint64 parentof(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    bool ok = false;
    const qint64 parent = fields.size() > 1 ? fields.at(1).toLongLong(&ok) : -1;
    return ok ? parent : -1;
}

} // namespace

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
            if (!found.contains(child) && child != pid) {
                found.append(child);
                pending.append(child);
            }
        }
    }
    return found;
}
