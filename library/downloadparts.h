#pragma once

#include "library/contentitem.h"
#include "library/downloadtransfer.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Downloads not finished yet, kept in userinfo.db (table downloadpart) beside
// the finished ones, so a quit, a kill or a lost host costs neither the queue
// nor what has arrived: each row is an item queued, in queue order, with the
// part file its bytes went to (relative to the working directory; empty
// before the first start), what the host said of the file, and whether the
// user paused it. A row goes when its download is recorded or given up.
// Files of earlier versions have no such table: it is made when missing and
// they never read it.
//
// GUI thread, like the rest of the library; writes are logged when they fail.
namespace downloadparts {

struct entry
{
    ContentItem item;
    QString part;
    filefacts facts;
    bool paused = false;
};

// In queue order.
QList<entry> list();
// Appended in one transaction.
bool add(const QList<ContentItem> &items);
// The part of `item`'s download and what is known of its file; a download
// not queued through add() gets its row here.
bool setpart(const ContentItem &item, const QString &part, const filefacts &facts);
bool setpaused(const QString &url, bool paused);
bool remove(const QString &url);

// Off the GUI thread: the urls of the finished downloads (table download),
// on a connection of its own; nullopt when they could not be read.
std::optional<QSet<QString>> downloadedurls();

} // namespace downloadparts
