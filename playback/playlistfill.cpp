#include "playback/playlistfill.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>

namespace {

// Rows `from` to `to` (exclusive) of `rows`, inserted at row `at` in one go.
void insertrows(QListWidget *list, int at, const QList<playlistentry> &rows, qsizetype from, qsizetype to)
{
    if (from >= to)
        return;
    QStringList names;
    names.reserve(to - from);
    for (qsizetype i = from; i < to; ++i)
        names.append(rows.at(i).first);
    list->insertItems(at, names);
    // The keys are never drawn: no change notice per row.
    const QSignalBlocker quiet(list->model());
    for (qsizetype i = from; i < to; ++i)
        list->item(at + int(i - from))->setWhatsThis(rows.at(i).second);
}

} // namespace

playlistfiller::playlistfiller(QListWidget *list, QObject *parent)
    : QObject(parent)
    , list(list)
{
    next.setInterval(0);
    next.setSingleShot(true);
    connect(&next, &QTimer::timeout, this, &playlistfiller::step);
}

void playlistfiller::append(QList<playlistentry> rows)
{
    stop();
    if (rows.isEmpty())
        return;
    pending = std::move(rows);
    base = list->count();
    expected = base;
    step();
}

bool playlistfiller::around(QList<playlistentry> rows, const QString &key)
{
    stop();
    if (list->count() != 1 || list->item(0)->whatsThis() != key)
        return false;
    const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                    [&key](const playlistentry &row) { return row.second == key; });
    if (found == rows.cend())
        return false;
    anchorrow = found - rows.cbegin();
    anchor = list->item(0);
    pending = std::move(rows);
    base = 0;
    expected = 1;
    step();
    return true;
}

bool playlistfiller::untouched() const
{
    if (list->count() != expected)
        return false;
    if (anchorrow < 0)
        return true;
    // The clicked row sits below the rows put above it so far.
    return list->item(int(std::min(done, anchorrow))) == anchor;
}

void playlistfiller::step()
{
    if (!busy())
        return;
    if (!untouched()) {
        stop();
        return;
    }
    if (done == anchorrow)
        ++done;
    // A slice ends at the clicked row: the rows above it go in first.
    qsizetype end = std::min(done + slice, pending.size());
    if (done < anchorrow)
        end = std::min(end, anchorrow);
    insertrows(list, base + int(done), pending, done, end);
    expected += int(end - done);
    done = end;
    if (done == anchorrow)
        ++done;
    if (done >= pending.size()) {
        stop();
        emit filled();
        return;
    }
    next.start();
}

void playlistfiller::finish()
{
    while (busy())
        step();
}

void playlistfiller::stop()
{
    next.stop();
    pending.clear();
    done = 0;
    anchorrow = -1;
    anchor = nullptr;
}
