#pragma once

#include "library/contentitem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// The rows of a play list, (name, key) each, kept as UTF-8. Rows are packed
// blocks of `blockrows` at a time, each block deflated once it is full; the
// rows after the last full block stay plain. A million rows are some
// thousands of small blocks, a few times smaller than their text, and the
// saved list is written and read as SQLite holds its text, without a
// conversion per row. Copies share the blocks until one of them changes.
//
// Reading a row inflates its block into the table's own one-block cache, so
// one table is read from one thread at a time (a copy may go to another
// thread), and a view it returns holds until a row of another block is read
// or the table changes. A row's name and key always share a block.
class playlisttable
{
public:
    // The texts of one table stay below 4 GiB: an append past that is refused.
    static constexpr qsizetype maxbytes = 0xffffffffLL;
    // Rows of a full block: a few kilobytes of text, which deflate well and
    // inflate in microseconds.
    static constexpr qsizetype blockrows = 256;

    playlisttable() = default;
    static playlisttable fromentries(const QList<playlistentry> &entries);
    QList<playlistentry> entries() const;

    qsizetype size() const { return packedrows + tailends.size() / 2; }
    bool isEmpty() const { return size() == 0; }
    // The UTF-8 bytes of every name and key, as they read back.
    qsizetype bytes() const { return textbytes; }
    // What the rows hold in memory, shared blocks counted whole.
    qsizetype packedbytes() const;
    void reserve(qsizetype rows, qsizetype textbytes);

    // False, with nothing added, when the texts would grow past maxbytes.
    bool append(QStringView name, QStringView key);
    bool appendutf8(QByteArrayView name, QByteArrayView key);
    bool append(const playlisttable &rows);
    // Drops rows first..first+count-1 (clamped to the table). Only the
    // blocks at either end of the cut are packed again.
    void remove(qsizetype first, qsizetype count);

    QByteArrayView nameutf8(qsizetype row) const { return field(row, 0); }
    QByteArrayView keyutf8(qsizetype row) const { return field(row, 1); }
    QString name(qsizetype row) const { return QString::fromUtf8(nameutf8(row)); }
    QString key(qsizetype row) const { return QString::fromUtf8(keyutf8(row)); }

    // The last row keyed `key`; -1 when there is none.
    qsizetype lastindexof(QStringView key) const;

    // A file the user gave is keyed by its file: URL, which no path on a
    // host looks like; filepath() undoes it (empty for any other key).
    static QString filekey(const QString &absolutepath);
    static QString filepath(const QString &key);
    static bool isfilekey(QByteArrayView keyutf8) { return keyutf8.startsWith("file:"); }
    // The rows as they are saved: all of them but a catalogue row keyed like
    // a file of the user's, which would come back as one. `userrows` are the
    // rows that are the user's files, ascending. Shares the blocks when
    // nothing is left out.
    static playlisttable savedform(const playlisttable &rows, const QList<int> &userrows);

    // Row by row: the same rows packed at other places compare equal.
    friend bool operator==(const playlisttable &a, const playlisttable &b);

private:
    struct block
    {
        // Deflated: every field's length, then its text.
        QByteArray packed;
        qsizetype firstrow = 0;
        qsizetype rows = 0;
        qsizetype bytes = 0;
        // A key of the block is a file: URL.
        bool filekeys = false;
    };

    QByteArrayView field(qsizetype row, int which) const;
    void inflate(qsizetype block) const;
    // The block holding `row`, of those packed.
    qsizetype blockof(qsizetype row) const;
    // Packs the plain rows into a block of their own, however few.
    void seal();
    // Takes a packed block over after the rows there are.
    void appendblock(const block &b);

    QList<block> blocks;
    qsizetype packedrows = 0;
    // The rows after the last block, plain: tailends[2r] is where row r's
    // name ends in tailtext, tailends[2r + 1] its key.
    QByteArray tailtext;
    QList<quint32> tailends;
    qsizetype textbytes = 0;

    // The block last read, inflated, with where each field starts in it and
    // its length.
    mutable qsizetype cachedblock = -1;
    mutable QByteArray cached;
    mutable QList<quint32> cachedfields;
};
