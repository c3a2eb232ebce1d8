#pragma once

#include "library/contentitem.h"
#include "platform/offthread.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

// Search hits, packed: per hit its three numbers and where its four strings
// lie in blocks of UTF-8, about 110 bytes a hit where a ContentItem takes near
// 400, so a one-letter search of a million-row catalogue stays small. Strings
// and rows grow a block at a time, never copying what they hold (a list grown
// by doubling would briefly hold its old and new copy). Copies share the data.
class searchhits
{
public:
    // Bounds on what a catalogue can make it hold: about ten million hits
    // of strings, or 16 million of empty ones.
    static constexpr qsizetype maxtext = qsizetype(1) << 30;
    static constexpr qsizetype maxhits = qsizetype(1) << 24;

    static searchhits of(const QList<ContentItem> &items);

    qsizetype size() const { return count; }
    bool isEmpty() const { return count == 0; }
    itemkind cat(qsizetype i) const { return rowat(i).cat; }
    // Where the hits of a playable kind are, in order: sorted on the worker,
    // so the page need not walk a million hits.
    QList<quint32> ofkind(itemkind cat) const { return isplayable(cat) ? bykind[storedkind(cat)] : QList<quint32>(); }
    // The hit unpacked (its `path` empty).
    ContentItem at(qsizetype i) const;
    // False, with nothing added, once a bound would be passed.
    bool append(const ContentItem &item);
    void append(const searchhits &other);
    void clear();
    // Memory the hits hold.
    qsizetype bytes() const;

private:
    static constexpr int rowshift = 15;
    static constexpr int textshift = 20;
    struct row
    {
        qint32 dir;
        itemkind cat;
        qint32 point;
        // Block << textshift | offset in the block. A block holds at least
        // 768 KiB, so maxtext needs fewer than the 4,096 blocks this counts.
        quint32 at;
        // name, time, url, pic; a string is cut at 64 KiB.
        quint16 sizes[4];
    };
    const row &rowat(qsizetype i) const { return rows.at(i >> rowshift).at(i & ((1 << rowshift) - 1)); }

    QList<QList<row>> rows;
    QList<QByteArray> text;
    // By stored number: tracks, songs, stories, games.
    QList<quint32> bykind[4];
    qsizetype count = 0;
    qsizetype textsize = 0;
};

// Runs the suggestion or the search statement off the GUI thread, each
// request on a connection opened for it, so a slow statement never holds up
// typing or the window and a catalogue replaced on disk is read afresh (a
// missing one is reported as not opened). Only the newest request counts: a
// new one stops the statement that is running (SQLite checks for that every
// thousand steps) and replaces any that is still waiting, and a result is
// only delivered while no newer request exists. The receiver still compares
// the id with latest(), since a request may follow the delivery before it
// arrives.
class searchworker : public QObject
{
    Q_OBJECT

public:
    enum mode { suggestions, search };

    explicit searchworker(mode kind, QObject *parent = nullptr);
    ~searchworker() override;

    // Replaces the statement for the requests made from now on (tests use a
    // deliberately slow one).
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
    // Suggestions: up to seven names. Search: the hits, or opened false when
    // the catalogue could not be opened.
    void names(quint64 id, const QString &text, const QStringList &names);
    void items(quint64 id, const QString &text, bool opened, const searchhits &items);

private:
    const mode kind;
    QString statement;
    quint64 newest = 0;
    std::atomic<int> stopped{0};
    // Last: it goes first, stopping and waiting for the request running.
    offthread::pool reads;
};
