#pragma once

#include "library/contentitem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// The rows of a play list, (name, key) each, kept as UTF-8 in one block of
// text with the end of every field beside it. A million rows are two
// allocations, which go away as fast as they came, and the saved list is
// written and read as SQLite holds its text, without a conversion per row.
// Copies share the blocks until one of them changes.
class playlisttable
{
public:
    // The texts of one table stay below 4 GiB: an append past that is refused.
    static constexpr qsizetype maxbytes = 0xffffffffLL;

    playlisttable() = default;
    static playlisttable fromentries(const QList<playlistentry> &entries);
    QList<playlistentry> entries() const;

    qsizetype size() const { return ends.size() / 2; }
    bool isEmpty() const { return ends.isEmpty(); }
    qsizetype bytes() const { return text.size(); }
    void reserve(qsizetype rows, qsizetype textbytes);

    // False, with nothing added, when the texts would grow past maxbytes.
    bool append(QStringView name, QStringView key);
    bool appendutf8(QByteArrayView name, QByteArrayView key);
    bool append(const playlisttable &rows);
    // Drops rows first..first+count-1 (clamped to the table).
    void remove(qsizetype first, qsizetype count);

    QByteArrayView nameutf8(qsizetype row) const { return field(2 * row); }
    QByteArrayView keyutf8(qsizetype row) const { return field(2 * row + 1); }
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

    friend bool operator==(const playlisttable &a, const playlisttable &b)
    {
        return a.ends == b.ends && a.text == b.text;
    }

private:
    void makeroom(qsizetype bytes);
    QByteArrayView field(qsizetype at) const
    {
        if (at < 0 || at >= ends.size())
            return {};
        const qsizetype from = at == 0 ? 0 : ends.at(at - 1);
        return QByteArrayView(text.constData() + from, ends.at(at) - from);
    }

    QByteArray text;
    // ends[2r]: where row r's name ends in `text`; ends[2r + 1]: its key.
    QList<quint32> ends;
};
