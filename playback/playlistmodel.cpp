/*
 * Holds the player's playlist in one packed playlisttable, plus the ascending positions of rows
 * that are files the user gave, and serves names and keys to views through data(). replace() swaps
 * in a whole table under one model reset and clears the user rows; a large old table is freed off
 * the GUI thread. append() and removerows() keep the user-row positions in step with rows inserted
 * or cut. around() swaps in a category only while the list holds just the one row of the clicked
 * key. Row counts are capped at INT_MAX so that count() fits an int.
 */
#include "playback/playlistmodel.h"

#include "platform/freememory.h"
#include "platform/offthread.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

// A view counts rows in int.
constexpr qsizetype maxrows = INT_MAX;
// A list this long is let go of off the GUI thread.
constexpr qsizetype bigtablebytes = 1 << 20;

} // namespace

playlistmodel::playlistmodel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int playlistmodel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant playlistmodel::data(const QModelIndex &index, int role) const
{
    // An index past the last row gives an empty value instead of reading past the table.
    if (!index.isValid() || index.row() >= count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    // The narrow list cuts a long name.
    case Qt::ToolTipRole:
        return table.name(index.row());
    case Qt::WhatsThisRole:
        return table.key(index.row());
    default:
        return {};
    }
}

Qt::ItemFlags playlistmodel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void playlistmodel::replace(playlisttable rows)
{
    if (rows.size() > maxrows)
        rows.remove(maxrows, rows.size() - maxrows);
    beginResetModel();
    // After the swap, `rows` holds the old table; the views have let go of it by endResetModel.
    std::swap(table, rows);
    userrows.clear();
    endResetModel();
    // A long list is thousands of packed blocks: they and what its reading
    // left in the allocator go back to the system off this thread.
    if (rows.bytes() >= bigtablebytes)
        offthread::run(this, [old = std::move(rows)]() mutable {
            // Emptying it here frees its blocks on the other thread, before the allocator is asked
            // to return memory.
            old = playlisttable();
            releasefreememory();
        }, [] {});
}

void playlistmodel::replacewithfile(const QString &path)
{
    playlisttable row;
    row.append(QFileInfo(path).fileName(), playlisttable::filekey(path));
    replace(std::move(row));
    // Set after replace(), which clears userrows.
    userrows = {0};
}

void playlistmodel::append(const playlisttable &rows, const QList<int> &userfiles)
{
    // With the table at maxrows - 5 rows, only the first 5 rows of `rows` are kept.
    const qsizetype room = maxrows - table.size();
    if (rows.isEmpty() || room <= 0)
        return;
    playlisttable added = rows;
    if (added.size() > room)
        added.remove(room, added.size() - room);
    // Over the byte limit, none of the rows are added.
    if (table.bytes() + added.bytes() > playlisttable::maxbytes)
        return;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
    table.append(added);
    // Positions count within `added`, so they shift by `first`; those cut off by the trim are
    // dropped. Every earlier user row is below `first`, so ascending input keeps the list
    // ascending.
    for (const int row : userfiles) {
        if (row >= 0 && row < added.size())
            userrows.append(first + row);
    }
    endInsertRows();
}

bool playlistmodel::isuserfile(int row) const
{
    // Needs userrows ascending.
    return std::binary_search(userrows.cbegin(), userrows.cend(), row);
}

playlisttable playlistmodel::savedrows() const
{
    return playlisttable::savedform(table, userrows);
}

void playlistmodel::append(const QString &name, const QString &key)
{
    playlisttable one;
    one.append(name, key);
    append(one);
}

int playlistmodel::around(playlisttable rows, const QString &key)
{
    const qsizetype at = rows.lastindexof(key);
    return around(std::move(rows), key, at);
}

int playlistmodel::around(playlisttable rows, const QString &key, qsizetype at)
{
    const QByteArray wanted = key.toUtf8();
    // The keys are compared as UTF-8 bytes against the packed table.
    if (count() != 1 || table.keyutf8(0) != QByteArrayView(wanted))
        return -1;
    if (at < 0 || at >= maxrows || at >= rows.size() || rows.keyutf8(at) != QByteArrayView(wanted))
        return -1;
    replace(std::move(rows));
    return int(at);
}

void playlistmodel::removerows(int first, int count)
{
    // With 8 rows, first 5 and count 10 become first 5 and count 3.
    first = std::clamp(first, 0, this->count());
    count = std::clamp(count, 0, this->count() - first);
    if (count == 0)
        return;
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    table.remove(first, count);
    // The user's rows after the cut move up with it; those inside it go.
    QList<int> kept;
    // User rows {1, 4, 9} after removing 3..5 become {1, 6}.
    for (const int row : std::as_const(userrows)) {
        if (row < first)
            kept.append(row);
        else if (row >= first + count)
            kept.append(row - count);
    }
    userrows = std::move(kept);
    endRemoveRows();
}
