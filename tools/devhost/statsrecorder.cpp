/*
 * Every method takes the same mutex, so records made from connection threads and reads of lines()
 * never interleave. Each body is kept in memory whether or not a file is open.
 */
#include "statsrecorder.h"

#include <QMutexLocker>

bool statsrecorder::open(const QString &name, QString *error)
{
    QMutexLocker lock(&mutex);
    // Opening again closes the previous file first. A failed open leaves no file open, and bodies
    // are still collected.
    file.close();
    if (name.isEmpty())
        return true;
    file.setFileName(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = QStringLiteral("cannot open the stats file %1: %2").arg(name, file.errorString());
        return false;
    }
    return true;
}

void statsrecorder::close()
{
    QMutexLocker lock(&mutex);
    file.close();
}

void statsrecorder::setchecker(checker c)
{
    QMutexLocker lock(&mutex);
    check = std::move(c);
}

QString statsrecorder::record(const QByteArray &body)
{
    QMutexLocker lock(&mutex);
    bodies.append(body);
    if (file.isOpen()) {
        // One line per post even if a body carries line breaks.
        QByteArray line = body;
        line.replace('\r', "%0D").replace('\n', "%0A");
        file.write(line + '\n');
        file.flush();
    }
    // The checker runs while the lock is held.
    return check ? check(body) : QString();
}

QByteArrayList statsrecorder::lines() const
{
    QMutexLocker lock(&mutex);
    return bodies;
}
