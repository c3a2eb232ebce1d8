#include "library/playlisttable.h"

#include <QUrl>

#include <algorithm>

namespace {

// zlib's fastest level: the million-row category packs in well under a
// second on the reading thread; level 6 packs it 15 % smaller in twice the
// time.
constexpr int packlevel = 1;

void appendlength(QByteArray &out, quint32 length)
{
    while (length >= 0x80) {
        out.append(char((length & 0x7f) | 0x80));
        length >>= 7;
    }
    out.append(char(length));
}

// A length written by appendlength at `at`, which moves past it; false when
// the bytes end first or it is out of bounds.
bool readlength(const QByteArray &in, qsizetype &at, quint32 &length)
{
    length = 0;
    for (int shift = 0; shift < 32 && at < in.size(); shift += 7) {
        const auto byte = quint8(in.at(at++));
        length |= quint32(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

} // namespace

playlisttable playlisttable::fromentries(const QList<playlistentry> &entries)
{
    playlisttable table;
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

qsizetype playlisttable::packedbytes() const
{
    qsizetype total = tailtext.capacity() + tailends.capacity() * qsizetype(sizeof(quint32))
        + blocks.capacity() * qsizetype(sizeof(block));
    for (const block &b : blocks)
        total += b.packed.capacity();
    return total;
}

void playlisttable::reserve(qsizetype rows, qsizetype bytes)
{
    blocks.reserve(rows / blockrows + 1);
    const qsizetype plain = std::min(rows, blockrows);
    tailends.reserve(2 * plain);
    if (rows > 0)
        tailtext.reserve(std::min(bytes, bytes / rows * plain + 256));
}

bool playlisttable::append(QStringView name, QStringView key)
{
    return appendutf8(name.toUtf8(), key.toUtf8());
}

bool playlisttable::appendutf8(QByteArrayView name, QByteArrayView key)
{
    if (textbytes + name.size() + key.size() > maxbytes)
        return false;
    tailtext.append(name);
    tailends.append(quint32(tailtext.size()));
    tailtext.append(key);
    tailends.append(quint32(tailtext.size()));
    textbytes += name.size() + key.size();
    if (tailends.size() >= 2 * blockrows)
        seal();
    return true;
}

void playlisttable::seal()
{
    if (tailends.isEmpty())
        return;
    // Each field's length before it: short lengths deflate far better than
    // a column of offsets.
    QByteArray raw;
    raw.reserve(tailtext.size() + 2 * tailends.size());
    quint32 from = 0;
    block b;
    for (qsizetype at = 0; at < tailends.size(); ++at) {
        const quint32 end = tailends.at(at);
        const QByteArrayView text(tailtext.constData() + from, end - from);
        appendlength(raw, end - from);
        raw.append(text);
        if (at % 2 == 1 && isfilekey(text))
            b.filekeys = true;
        from = end;
    }
    // Copied out at its size: deflate's buffer keeps the capacity of the
    // worst case, about the raw block's.
    const QByteArray deflated = qCompress(raw, packlevel);
    b.packed = QByteArray(deflated.constData(), deflated.size());
    b.firstrow = packedrows;
    b.rows = tailends.size() / 2;
    b.bytes = tailtext.size();
    packedrows += b.rows;
    blocks.append(std::move(b));
    // Kept for the next block's rows, unless a copy shares them.
    tailtext.resize(0);
    tailends.resize(0);
}

void playlisttable::appendblock(const block &b)
{
    seal();
    block taken = b;
    taken.firstrow = packedrows;
    blocks.append(std::move(taken));
    packedrows += b.rows;
    textbytes += b.bytes;
}

bool playlisttable::append(const playlisttable &rows)
{
    if (rows.isEmpty())
        return true;
    if (isEmpty()) {
        *this = rows;
        return true;
    }
    if (textbytes + rows.textbytes > maxbytes)
        return false;
    // A copy, as `rows` may be this table; it shares the blocks, which are
    // taken over whole. The few plain rows join this table's own.
    const playlisttable added = rows;
    for (const block &b : added.blocks)
        appendblock(b);
    for (qsizetype row = added.packedrows; row < added.size(); ++row)
        appendutf8(added.nameutf8(row), added.keyutf8(row));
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
    const qsizetype end = first + count;
    // The blocks before the cut stay, those after it move up; the rows kept
    // of the blocks the cut starts and ends in are packed anew.
    const qsizetype firstblock = first < packedrows ? blockof(first) : blocks.size();
    const qsizetype from = firstblock < blocks.size() ? blocks.at(firstblock).firstrow : packedrows;
    const qsizetype lastblock = end <= packedrows ? blockof(end - 1) : blocks.size();
    const qsizetype to = lastblock < blocks.size() ? blocks.at(lastblock).firstrow + blocks.at(lastblock).rows : size();
    playlisttable out;
    out.blocks = blocks.mid(0, firstblock);
    out.packedrows = from;
    for (const block &b : std::as_const(out.blocks))
        out.textbytes += b.bytes;
    for (qsizetype row = from; row < first; ++row)
        out.appendutf8(nameutf8(row), keyutf8(row));
    for (qsizetype row = end; row < to; ++row)
        out.appendutf8(nameutf8(row), keyutf8(row));
    for (qsizetype b = lastblock + 1; b < blocks.size(); ++b)
        out.appendblock(blocks.at(b));
    for (qsizetype row = std::max(packedrows, to); row < size(); ++row)
        out.appendutf8(nameutf8(row), keyutf8(row));
    *this = std::move(out);
}

qsizetype playlisttable::blockof(qsizetype row) const
{
    const auto after = std::upper_bound(blocks.cbegin(), blocks.cend(), row,
                                        [](qsizetype r, const block &b) { return r < b.firstrow; });
    return qsizetype(after - blocks.cbegin()) - 1;
}

QByteArrayView playlisttable::field(qsizetype row, int which) const
{
    if (row < 0 || row >= size())
        return {};
    if (row >= packedrows) {
        const qsizetype at = 2 * (row - packedrows) + which;
        const qsizetype from = at == 0 ? 0 : tailends.at(at - 1);
        return QByteArrayView(tailtext.constData() + from, tailends.at(at) - from);
    }
    const qsizetype b = blockof(row);
    if (b != cachedblock)
        inflate(b);
    const qsizetype at = 2 * (row - blocks.at(b).firstrow) + which;
    // A block that did not inflate whole (memory ran out) reads as empty rows.
    if (2 * at + 1 >= cachedfields.size())
        return {};
    return QByteArrayView(cached.constData() + cachedfields.at(2 * at), cachedfields.at(2 * at + 1));
}

void playlisttable::inflate(qsizetype b) const
{
    cached = qUncompress(blocks.at(b).packed);
    cachedblock = b;
    cachedfields.resize(0);
    cachedfields.reserve(4 * blocks.at(b).rows);
    qsizetype at = 0;
    quint32 length = 0;
    while (at < cached.size() && readlength(cached, at, length) && length <= cached.size() - at) {
        cachedfields.append(quint32(at));
        cachedfields.append(length);
        at += length;
    }
}

bool operator==(const playlisttable &a, const playlisttable &b)
{
    if (a.size() != b.size() || a.bytes() != b.bytes())
        return false;
    for (qsizetype row = 0; row < a.size(); ++row) {
        if (a.nameutf8(row) != b.nameutf8(row) || a.keyutf8(row) != b.keyutf8(row))
            return false;
    }
    return true;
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
    // Only blocks that hold a file key are read: a category's list is
    // looked through without inflating it.
    qsizetype foreign = 0;
    const auto count = [&](qsizetype from, qsizetype to) {
        for (qsizetype row = from; row < to; ++row) {
            if (isfilekey(rows.keyutf8(row)) && !isuser(row))
                ++foreign;
        }
    };
    for (const block &b : rows.blocks) {
        if (b.filekeys)
            count(b.firstrow, b.firstrow + b.rows);
    }
    count(rows.packedrows, rows.size());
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
