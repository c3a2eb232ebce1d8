#pragma once

#include "catalogue/catalogue.h"
#include "library/playlisttable.h"
#include "platform/offthread.h"

#include <QList>
#include <QObject>

#include <memory>

// Reads from the catalogue off the GUI thread what would hold up the window on
// a big file: the category pages' summaries at start-up and a category's whole
// play list at a click. Requests run one after another in the order made;
// results come back as signals on the loader's thread. A newer play list
// request replaces one not yet answered. Destroying the loader stops what is
// running at its next row and waits for it.
class catalogueloader : public QObject
{
    Q_OBJECT

public:
    explicit catalogueloader(QObject *parent = nullptr);
    ~catalogueloader() override;

    // Emits summary() for every entry, in order, then summariesdone().
    void summarise(const QList<directoryentry> &entries, int pagesize);
    // Emits playlist() with the request's id; ids grow from 1. The last row
    // keyed `key` is looked for on the loader's thread too. The last list
    // read is kept (its blocks shared with the playlist's): the same
    // category asked for again, as a second click on its tiles does, comes
    // back without a read, and never beside a second copy of itself.
    quint64 requestplaylist(int dir, const QString &key = QString());

signals:
    void summary(int index, const categorysummary &summary);
    void summariesdone();
    // `opened` false when the file could not be opened (rows empty then).
    // The rows come packed, so the window takes them over as they are.
    // `keyrow`: the last row keyed as asked; -1 when none.
    void playlist(quint64 id, int dir, bool opened, const playlisttable &rows, qsizetype keyrow);

private:
    struct lastlist;

    quint64 lastid = 0;
    // Read and written by the requests only, which run one at a time.
    std::shared_ptr<lastlist> last;
    // Last: it goes first, stopping and waiting for the request running.
    offthread::pool reads;
};
