#pragma once

#include "library/contentitem.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// Reads category pages (the querypage statement) on a thread of its own with
// its own connection, so turning a page of a big or unindexed catalogue never
// holds up the window. Each asker has at most one request: a newer one
// replaces the one still waiting and stops the one running (SQLite checks
// every thousand steps), so a burst of clicks reads the last page asked for.
// Askers take turns in the order they asked. A result is only emitted while
// no newer request of the same asker exists; the asker still compares the id
// with the one it waits for, since a request may follow the emission before
// it arrives.
//
// The file is opened for each request, so a catalogue replaced on disk is read
// afresh.
class pagereader : public QObject
{
    Q_OBJECT

public:
    explicit pagereader(QObject *parent = nullptr);
    ~pagereader() override;

    // The reader the category pages share, made on first use and owned by the
    // application object; null without one.
    static pagereader *shared();

    // Replaces the statement; it binds category, offset and row count, in
    // that order (tests use a slow one).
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
    struct pending
    {
        quint64 id;
        const QObject *asker;
        int dir;
        int page;
        int size;
    };

    void run();
    static int progress(void *self);

    class thread : public QThread
    {
    public:
        explicit thread(pagereader *owner) : owner(owner) {}
    protected:
        void run() override { owner->run(); }
    private:
        pagereader *owner;
    };

    const QString connection;
    thread worker;

    mutable QMutex lock;
    QWaitCondition wake;
    QString statement;      // guarded by lock
    QList<pending> queue;   // guarded by lock; one per asker
    const QObject *running = nullptr; // guarded by lock
    quint64 lastid = 0;     // guarded by lock
    // Read by the statement's progress check without the lock.
    std::atomic<bool> supersede{false};
    std::atomic<bool> stopping{false};
    std::atomic<int> stopped{0};
};
