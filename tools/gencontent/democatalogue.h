#pragma once

#include "library/itemkind.h"

#include <QList>
#include <QString>

// What the demo catalogue holds, before it becomes Data.db rows and files.

// A page of the category list: one `directory` row.
struct democategory
{
    int dir = 0; // category number
    itemkind kind = itemkind::song; // songs, stories, games or audio albums
    QString key; // latin key; the page key is key + "head"
    QString name; // Chinese title

    QString pagekey() const { return key + QStringLiteral("head"); }
};

struct demoitem
{
    static constexpr itemkind nullkind = kindfromstored(-1); // stored as SQL NULL

    int dir = 0;
    itemkind cat = itemkind::track;
    int point = 0;
    int number = 0; // file number inside its folder
    int filedir = 0; // folder of the files; another category's for a re-listed item
    qint64 time = 0; // seconds since the catalogue epoch
    bool newer = false; // only in the update host's catalogue
    bool relisted = false; // second listing of another row's files
    QString name;
    QString albumids; // albums: comma-separated track points

    QString url() const;
    QString pic() const;
    QString timetext() const;
    bool isswf() const { return ismovie(cat); }
    bool ismp3() const { return dir == trackdir; }

    static constexpr int trackdir = 200; // audio tracks; no directory row
};

struct democatalogue
{
    QList<democategory> categories;
    QList<demoitem> items;

    int count(int dir, bool withnewer = false) const;
};

struct catalogueoptions
{
    quint64 seed = 1;
    // About this many rows in total, mostly in the big song category; 0 keeps the
    // everyday size.
    qint64 items = 0;
};

// Every sub-category of the category list, in directory order.
const QList<democategory> &democategories();

democatalogue builddemocatalogue(const catalogueoptions &options);

// Writes Data.db to a temporary name beside `path` and renames it into place.
// Rows marked `newer` are written only when `withnewer` is set.
bool writedatadb(const QString &path, const democatalogue &catalogue, bool withnewer,
                 QString *error);

// A well-mixed 64-bit value from a seed and a salt, for per-item randomness.
quint64 mixseed(quint64 seed, quint64 salt);
