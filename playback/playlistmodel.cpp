#include "playback/playlistmodel.h"

#include <algorithm>
#include <climits>

namespace {

// A view counts rows in int.
constexpr qsizetype maxrows = INT_MAX;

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
    if (!index.isValid() || index.row() >= count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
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
    // The old rows go with `rows` on the way out: two blocks, whatever the length.
    std::swap(table, rows);
    endResetModel();
}

void playlistmodel::append(const playlisttable &rows)
{
    const qsizetype room = maxrows - table.size();
    if (rows.isEmpty() || room <= 0)
        return;
    playlisttable added = rows;
    if (added.size() > room)
        added.remove(room, added.size() - room);
    if (table.bytes() + added.bytes() > playlisttable::maxbytes)
        return;
    beginInsertRows(QModelIndex(), count(), count() + int(added.size()) - 1);
    table.append(added);
    endInsertRows();
}

void playlistmodel::append(const QString &name, const QString &key)
{
    playlisttable one;
    one.append(name, key);
    append(one);
}

int playlistmodel::around(playlisttable rows, const QString &key)
{
    if (count() != 1 || table.keyutf8(0) != QByteArrayView(key.toUtf8()))
        return -1;
    const qsizetype at = rows.lastindexof(key);
    if (at < 0 || at >= maxrows)
        return -1;
    replace(std::move(rows));
    return int(at);
}

void playlistmodel::removerows(int first, int count)
{
    first = std::clamp(first, 0, this->count());
    count = std::clamp(count, 0, this->count() - first);
    if (count == 0)
        return;
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    table.remove(first, count);
    endRemoveRows();
}
