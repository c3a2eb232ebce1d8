#include "library/playlisttable.h"

#include <QUrl>

#include <algorithm>

playlisttable playlisttable::fromentries(const QList<playlistentry> &entries)
{
    playlisttable table;
    table.ends.reserve(entries.size() * 2);
    for (const playlistentry &entry : entries) {
        if (!table.append(entry.first, entry.second))
            break;
    }
    return table;
}

QList<playlistentry> playlisttable::entries() const
{
    QList<playlistentry> out;
    out.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        out.append({name(row), key(row)});
    return out;
}

void playlisttable::reserve(qsizetype rows, qsizetype textbytes)
{
    ends.reserve(rows * 2);
    text.reserve(std::min(textbytes, maxbytes));
}

bool playlisttable::append(QStringView name, QStringView key)
{
    return appendutf8(name.toUtf8(), key.toUtf8());
}

void playlisttable::makeroom(qsizetype bytes)
{
    // QByteArray's own growth on append allocates anew and copies, so for a
    // moment a long list's text is there twice; reserve() grows the block in
    // place (realloc).
    const qsizetype need = text.size() + bytes;
    if (need > text.capacity())
        text.reserve(std::min(maxbytes, std::max(need, text.capacity() + text.capacity() / 2 + 256)));
}

bool playlisttable::appendutf8(QByteArrayView name, QByteArrayView key)
{
    if (text.size() + name.size() + key.size() > maxbytes)
        return false;
    makeroom(name.size() + key.size());
    text.append(name);
    ends.append(quint32(text.size()));
    text.append(key);
    ends.append(quint32(text.size()));
    return true;
}

bool playlisttable::append(const playlisttable &rows)
{
    if (rows.isEmpty())
        return true;
    if (isEmpty()) {
        *this = rows;
        return true;
    }
    if (text.size() + rows.text.size() > maxbytes)
        return false;
    const auto shift = quint32(text.size());
    makeroom(rows.text.size());
    text.append(rows.text);
    ends.reserve(ends.size() + rows.ends.size());
    for (const quint32 end : rows.ends)
        ends.append(end + shift);
    return true;
}

void playlisttable::remove(qsizetype first, qsizetype count)
{
    first = std::clamp<qsizetype>(first, 0, size());
    count = std::clamp<qsizetype>(count, 0, size() - first);
    if (count == 0)
        return;
    if (count == size()) {
        *this = playlisttable();
        return;
    }
    const qsizetype from = first == 0 ? 0 : ends.at(2 * first - 1);
    const qsizetype to = ends.at(2 * (first + count) - 1);
    text.remove(from, to - from);
    ends.remove(2 * first, 2 * count);
    const auto cut = quint32(to - from);
    for (qsizetype i = 2 * first; i < ends.size(); ++i)
        ends[i] -= cut;
}

qsizetype playlisttable::lastindexof(QStringView key) const
{
    const QByteArray wanted = key.toUtf8();
    for (qsizetype row = size() - 1; row >= 0; --row) {
        if (keyutf8(row) == QByteArrayView(wanted))
            return row;
    }
    return -1;
}

playlisttable playlisttable::savedform(const playlisttable &rows, const QList<int> &userrows)
{
    const auto isuser = [&userrows](qsizetype row) {
        return std::binary_search(userrows.cbegin(), userrows.cend(), int(row));
    };
    qsizetype foreign = 0;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (isfilekey(rows.keyutf8(row)) && !isuser(row))
            ++foreign;
    }
    if (foreign == 0)
        return rows;
    playlisttable kept;
    kept.reserve(rows.size() - foreign, rows.bytes());
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (!isfilekey(rows.keyutf8(row)) || isuser(row))
            kept.appendutf8(rows.nameutf8(row), rows.keyutf8(row));
    }
    return kept;
}

QString playlisttable::filekey(const QString &absolutepath)
{
    return QUrl::fromLocalFile(absolutepath).toString(QUrl::FullyEncoded);
}

QString playlisttable::filepath(const QString &key)
{
    if (!isfilekey(key.toUtf8()))
        return {};
    return QUrl(key).toLocalFile();
}
