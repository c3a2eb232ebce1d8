#pragma once

#include "catalogue/catalogue.h"
#include "library/contentitem.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

// What the album page shows: the album's own row (category and name) and its
// tracks, newest first.
struct albumcontent
{
    // False when the catalogue could not be opened: the page keeps what it
    // shows.
    bool opened = false;
    albuminfo album;
    QList<ContentItem> rows;
};

// Reads the album whose tile carried `items` (its url, with the id list) and
// `image` (its thumbnail). The id list is bounded (catalogue::albumitems).
// Safe on any thread.
albumcontent readalbum(const QString &items, const QString &image);

// The tracks of the album shown, one row each, with whether each is a
// favourite. Rows come and go as a whole.
class albummodel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum role { urlrole = Qt::UserRole + 1, collectedrole, needsnetworkrole };

    explicit albummodel(QObject *parent = nullptr);

    // The rows become `rows`; those whose url is in `collected` are
    // favourites.
    void replace(QList<ContentItem> rows, QSet<QString> collected);
    const ContentItem &item(int row) const;
    bool collected(int row) const;
    // Every row of `url` becomes a favourite or stops being one.
    void setcollected(const QString &url, bool collected);
    // The rows of these urls need the network (no downloaded copy while the
    // hosts are down): they are drawn faded.
    void setneedsnetwork(QSet<QString> urls);
    bool needsnetwork(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<ContentItem> items;
    QSet<QString> favourites;
    QSet<QString> unreachable;
};
