#pragma once

#include "library/itemkind.h"

#include <QPair>
#include <QString>
#include <QtGlobal>

// One catalogue or user library record. The field order follows the columns of
// the `data` table, which are read by position.
struct ContentItem
{
    qint32 dir = 0;                 // category number
    itemkind cat = itemkind::track; // kind, stored as its number
    QString name;
    qint32 point = 0;               // item identifier; albums list their tracks by it
    QString time;                   // sort key, newest first
    QString url;                    // content path on the resource host; the key items are looked up by
    QString pic;                    // thumbnail path on the image host
    QString path;                   // local file: the eighth catalogue column, or a finished download

    // What a look-up that finds nothing returns: named "error", everything else empty.
    static ContentItem errorrecord()
    {
        ContentItem item;
        item.name = QStringLiteral("error");
        return item;
    }

    friend bool operator==(const ContentItem &, const ContentItem &) = default;
};

Q_DECLARE_TYPEINFO(ContentItem, Q_RELOCATABLE_TYPE);

// One entry of a play list: (name, key). The key is an item's url, or a local
// file path for a file opened from the shell.
using playlistentry = QPair<QString, QString>;
