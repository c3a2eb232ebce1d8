/*
 * Reads an album's tracks from the catalogue and keeps them in a flat list model, beside two url
 * sets: favourites, and urls that need the network. Both sets are keyed by url, so every row that
 * shares a url changes together. Each change emits dataChanged only for the role it touches.
 */
#include "playback/albummodel.h"

albumcontent readalbum(const QString &items, const QString &image)
{
    albumcontent content;
    content.album = catalogue::findalbum(image);
    std::optional<QList<ContentItem>> rows = catalogue::albumitems(catalogue::albumidlist(items));
    // A catalogue that could not be opened leaves rows empty and opened false, so the page can
    // tell this apart from an empty album.
    content.opened = rows.has_value();
    if (rows)
        content.rows = std::move(*rows);
    return content;
}

albummodel::albummodel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void albummodel::replace(QList<ContentItem> rows, QSet<QString> collected)
{
    beginResetModel();
    items = std::move(rows);
    favourites = std::move(collected);
    endResetModel();
}

const ContentItem &albummodel::item(int row) const
{
    return items.at(row);
}

bool albummodel::collected(int row) const
{
    // item and collected index with at(), so row must be a valid row.
    return favourites.contains(items.at(row).url);
}

void albummodel::setcollected(const QString &url, bool collected)
{
    if (collected == favourites.contains(url))
        return;
    if (collected)
        favourites.insert(url);
    else
        favourites.remove(url);
    // Every row that carries this url is refreshed, since more than one row may hold it.
    for (int row = 0; row < items.size(); ++row) {
        if (items.at(row).url == url)
            emit dataChanged(index(row), index(row), {collectedrole});
    }
}

int albummodel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(items.size());
}

QVariant albummodel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= items.size())
        return {};
    const ContentItem &item = items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // The row cuts a long name.
    case Qt::ToolTipRole:
        return item.name;
    case Qt::AccessibleTextRole:
        return favourites.contains(item.url) ? item.name + QStringLiteral("，音频，已收藏")
                                             : item.name + QStringLiteral("，音频");
    case urlrole:
        return item.url;
    case collectedrole:
        return favourites.contains(item.url);
    case needsnetworkrole:
        return unreachable.contains(item.url);
    default:
        return {};
    }
}

void albummodel::setneedsnetwork(QSet<QString> urls)
{
    if (urls == unreachable)
        return;
    unreachable = std::move(urls);
    // A single dataChanged covers all rows, because any of them may have changed.
    if (!items.isEmpty())
        emit dataChanged(index(0), index(int(items.size()) - 1), {needsnetworkrole});
}

bool albummodel::needsnetwork(int row) const
{
    return row >= 0 && row < items.size() && unreachable.contains(items.at(row).url);
}
