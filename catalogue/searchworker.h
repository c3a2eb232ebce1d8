#pragma once

#include "library/contentitem.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// Runs the suggestion or the search statement on a thread of its own, with its
// own connection to Data.db, so a slow statement never holds up typing or the
// window. Only the newest request counts: a new one stops the statement that
// is running (SQLite checks for that every thousand steps) and replaces any
// that is still waiting, and a result is only delivered while no newer
// request exists. The receiver still compares the id
// with latest(), since a request may follow the delivery before it arrives.
//
// The connection is opened for each request, so a catalogue replaced on disk is
// read afresh and a missing one is reported as not opened.
class searchworker : public QObject
{
    Q_OBJECT

public:
    enum mode { suggestions, search };

    explicit searchworker(mode kind, QObject *parent = nullptr);
    ~searchworker() override;


    // Replaces the statement (tests use a deliberately slow one).
    void setstatement(const QString &statement);

    // Queues `text` and returns its id; every earlier request is superseded.
    quint64 request(const QString &text);
    // Supersedes every request without queueing a new one.
    void cancel();
    // Id of the newest request (0 before the first).
    quint64 latest() const;
    // Statements stopped because a newer request came.
    int interruptions() const { return stopped.load(); }

signals:
    // Request `id` has begun its statement.
    void started(quint64 id);
    // Suggestions: up to seven names. Search: the items, or opened false when
    // the catalogue could not be opened.
    void names(quint64 id, const QString &text, const QStringList &names);
    void items(quint64 id, const QString &text, bool opened, const QList<ContentItem> &items);

private:
    void run();
    static int progress(void *self);

    class thread : public QThread
    {
    public:
        explicit thread(searchworker *owner) : owner(owner) {}
    protected:
        void run() override { owner->run(); }
    private:
        searchworker *owner;
    };

    const mode kind;
    const QString connection;
    thread worker;

    mutable QMutex lock;
    QWaitCondition wake;
    QString statement;   // guarded by lock
    QString pendingtext; // guarded by lock
    quint64 pendingid = 0;
    // Read by the statement's progress check without the lock.
    std::atomic<quint64> newest{0};
    std::atomic<bool> stopping{false};
    quint64 runningid = 0; // worker thread only
    std::atomic<int> stopped{0};
};
