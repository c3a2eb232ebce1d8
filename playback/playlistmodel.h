#pragma once

#include "library/playlisttable.h"

#include <QAbstractListModel>

// The player's playlist: one row per item, its name shown and its key (an
// item's url, or the file: URL of a file the user gave) under
// Qt::WhatsThisRole. The model knows which rows are files the user gave: only
// those may play a file of this machine, whatever a catalogue row's url looks
// like. The rows live in
// one packed table, so a whole category comes and goes in one step: a
// replace is one model reset, an append one insertion, and every row has the
// same height for the view.
class playlistmodel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit playlistmodel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const playlisttable &rows() const { return table; }
    int count() const { return int(table.size()); }
    QString name(int row) const { return table.name(row); }
    QString key(int row) const { return table.key(row); }

    // Every row replaced at once, by catalogue rows.
    void replace(playlisttable rows);
    void clear() { replace(playlisttable()); }
    // The one row of a file the user gave (an absolute path), named by the
    // file and keyed by its file: URL.
    void replacewithfile(const QString &path);
    // Rows added after the last one: catalogue rows, except those at
    // `userfiles` (positions in `rows`, ascending), files the user gave.
    void append(const playlisttable &rows, const QList<int> &userfiles = {});
    void append(const QString &name, const QString &key);
    // Whether `row` is a file the user gave.
    bool isuserfile(int row) const;
    // The rows to save: all of them but a catalogue row keyed like a file of
    // the user's, which would come back as one.
    playlisttable savedrows() const;
    // The user's rows, ascending: with rows(), what savedform() needs, so
    // the saved form can be made on another thread.
    const QList<int> &userfilerows() const { return userrows; }
    // When the list is just the one row keyed `key` (a clicked item waiting
    // for its category) and `rows` hold that key, the list becomes `rows` and
    // the last row of that key comes back, to be made current. Otherwise
    // nothing changes and -1 comes back.
    int around(playlisttable rows, const QString &key);
    // The same with the last row of `key` found already (off this thread): a
    // million rows need not be searched here.
    int around(playlisttable rows, const QString &key, qsizetype at);
    // Rows first..first+count-1 taken out.
    void removerows(int first, int count);

private:
    playlisttable table;
    // The rows that are files the user gave, ascending; few, if any.
    QList<int> userrows;
};
