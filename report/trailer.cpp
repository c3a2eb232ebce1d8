/*
 * Reads and builds the trailer at the end of an executable: two fixed-size fields, the channel and
 * then the version, followed by the install code as the file's last bytes. readtail seeks a set
 * distance back from the end and counts only a full read as success. The overloads that take no
 * file name read the running program.
 */
#include "report/trailer.h"

#include "platform/executable.h"

#include <QFile>

namespace {

bool readtail(const QString &file, qint64 fromend, qint64 length, QByteArray *out)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    // A file shorter than that distance fails instead of being read from its start.
    if (size < fromend || !f.seek(size - fromend))
        return false;
    *out = f.read(length);
    // A short read, where fewer than length bytes remain after the seek, counts as failure.
    return out->size() == length;
}

QByteArray padded(const QByteArray &field)
{
    QByteArray out = field;
    out.resize(trailerfieldsize, '\0');
    return out;
}

} // namespace

bool readtrailer(const QString &file, QByteArray *channel, QByteArray *version)
{
    QByteArray both;
    // Both fields are read in one pass, starting trailersize bytes before the end.
    if (!readtail(file, trailersize, 2 * trailerfieldsize, &both))
        return false;
    *channel = both.left(trailerfieldsize);
    *version = both.mid(trailerfieldsize, trailerfieldsize);
    return true;
}

bool readtrailer(QByteArray *channel, QByteArray *version)
{
    return readtrailer(ownexecutable(), channel, version);
}

bool readinstallcode(const QString &file, QByteArray *code)
{
    // Reading installcodesize bytes that start installcodesize bytes from the end takes exactly
    // the file's final bytes.
    return readtail(file, installcodesize, installcodesize, code);
}

bool readinstallcode(QByteArray *code)
{
    return readinstallcode(ownexecutable(), code);
}

QByteArray trailertext(const QByteArray &field)
{
    const qsizetype nul = field.indexOf('\0');
    // A field with no NUL comes back whole, for example a channel that fills all of its field.
    return nul < 0 ? field : field.left(nul);
}

QByteArray maketrailer(const QByteArray &channel, const QByteArray &version, const QByteArray &code)
{
    // The version keeps its terminating NUL inside the field.
    if (channel.size() > trailerfieldsize || version.size() >= trailerfieldsize
        || code.size() != installcodesize)
        return {};
    // The channel may fill its field completely with no NUL; trailertext then returns it whole.
    return padded(channel) + padded(version) + code;
}
