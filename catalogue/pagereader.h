#pragma once

#include "library/contentitem.h"
#include "platform/offthread.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

// Reads category pages (the querypage statement) off the GUI thread, one
// request at a time, each on a connection opened for it, so turning a page of
// a big or unindexed catalogue never holds up the window and a catalogue
// replaced on disk is read afresh. Each asker has at most one request: a
// newer one takes the place of the one still waiting and stops the one
// running (SQLite checks every thousand steps), so a burst of clicks reads the
// last page asked for. Askers take turns in the order they asked. A result
// arrives only while no newer request of the same asker exists; the asker
// still compares the id with the one it waits for, since every page hears
// every result.
class pagereader : public QObject
{
    Q_OBJECT

public:
    explicit pagereader(QObject *parent = nullptr);
    ~pagereader() override;

    // The reader the category pages share, made on first use and owned by the
    // application object; null without one.
    static pagereader *shared();

    // Replaces the statement for the requests made from now on; it binds
    // category, offset and row count, in that order (tests use a slow one).
    void setstatement(const QString &statement);

    // Queues page `page` (from 1) of category `dir`, at most `size` rows, for
    // `asker`; returns its id (ids grow from 1).
    quint64 request(const QObject *asker, int dir, int page, int size);
    // Drops whatever `asker` asked; waits for nothing.
    void forget(const QObject *asker);
    // Statements stopped because a newer request came.
    int interruptions() const { return stopped.load(); }

signals:
    // Request `id` has begun its statement.
    void started(quint64 id);
    // `read` false when the file could not be opened or the statement failed,
    // also part way through; `items` is empty then.
    void page(quint64 id, bool read, const QList<ContentItem> &items);

private:
    QString statement;
    quint64 lastid = 0;
    std::atomic<int> stopped{0};
    // Last: it goes first, stopping and waiting for the request running.
    offthread::pool reads;
};
