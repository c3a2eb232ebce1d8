#pragma once

#include "library/contentitem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QListWidget;
class QListWidgetItem;

// Fills the player's playlist with many rows without holding up the window: a
// whole category of a million items goes in a slice at a time, each slice one
// insertion for the model and the view, with the event loop running in
// between. A fill stops for good when anything else changes the list.
class playlistfiller : public QObject
{
    Q_OBJECT

public:
    // Rows one slice inserts: a few milliseconds of work.
    static constexpr qsizetype slice = 20000;

    explicit playlistfiller(QListWidget *list, QObject *parent = nullptr);

    // Appends `rows` after the list's rows, in order.
    void append(QList<playlistentry> rows);
    // When the list is just the one row keyed `key` and `rows` hold that key,
    // the rows before its first entry go above that row and the rest below
    // it, so it stays the current row and the list ends up as `rows`.
    // Otherwise nothing changes; returns whether a fill started.
    bool around(QList<playlistentry> rows, const QString &key);

    // A fill is under way.
    bool busy() const { return !pending.isEmpty(); }
    // Runs what is left of the fill now (before the list is saved).
    void finish();

signals:
    void filled();

private:
    void step();
    bool untouched() const;
    void stop();

    QListWidget *list;
    QTimer next;
    QList<playlistentry> pending;
    qsizetype done = 0;      // rows of `pending` in the list
    qsizetype anchorrow = -1; // the row of `pending` already there, or -1
    QListWidgetItem *anchor = nullptr;
    int base = 0;            // list rows before the first pending row
    int expected = 0;        // list rows when the next slice starts
};
