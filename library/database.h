#pragma once

#include "library/contentitem.h"
#include "library/playlisttable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <functional>

class QSqlDatabase;
class QSqlQuery;
struct sqlite3;

// How the program reaches its SQLite files (the catalogue, the user library,
// a catalogue waiting for its swap): a connection of its own for each use,
// values always bound.
namespace database {

// The connection name of the operations that have none of their own. Only
// one thread may use a name at a time: these run on the GUI thread.
QString defaultconnection();
// A name no other connection has: `prefix` and a number.
QString ownconnection(const QString &prefix);

enum openflag {
    // Never written, and a missing file is not created by the open.
    readonly = 1,
    // "PRAGMA synchronous = OFF" before anything else.
    synchronousoff = 2,
};

// Opens `file` on `connection`, hands the open database to `body` and removes
// the connection again; every QSqlDatabase and QSqlQuery copy `body` made
// must be gone when it returns. Something under the name that is not a
// regular file (a pipe, a device, a folder) is never opened: a pipe would
// block the first read for ever. Returns whether the file opened; `body`
// runs only then.
bool use(const QString &file, const QString &connection, int flags, const std::function<void(QSqlDatabase &)> &body);

// The user's library (favourites, downloads, playlists), in the working folder.
QString userlibraryfile();

// A text to bind: empty texts are stored as '' rather than NULL, so "url=?"
// still matches them. Inline: it runs for every value of a long playlist's rows.
inline QVariant boundtext(const QString &s)
{
    return s.isNull() ? QVariant(QString::fromLatin1("", 0)) : QVariant(s);
}

// Prepares `statement`, binds `values` in order and runs it.
bool exec(QSqlQuery &query, const QString &statement, const QVariantList &values);

// A row of `data`, `collect` or `download` in the record's column order;
// `path` from the eighth column with `withpath`, empty otherwise.
ContentItem readitem(const QSqlQuery &query, bool withpath = false);

// The SQLite handle under a Qt connection when Qt's driver uses the same
// SQLite library as this program; otherwise null. Long row runs go through
// SQLite's own prepared statements, which cost a fraction of QSqlQuery's
// binding per row.
sqlite3 *samelibraryhandle(const QSqlDatabase &db);

// The first two columns of every row `sql` gives, its parameters bound in
// order to `texts`, appended to `rows` as the UTF-8 SQLite holds: no
// conversion and no allocation per row. A damaged file ends the read where
// the damage starts. False when the statement does not run.
bool readpairs(sqlite3 *db, const char *sql, const QList<QByteArray> &texts, playlisttable *rows);

// While it lives, a statement on `db` ends (SQLITE_INTERRUPT) once `*stop`
// is true; SQLite looks every thousand steps. Unlike sqlite3_interrupt from
// another thread, a stop just before a statement starts is not lost.
class interruptible
{
public:
    interruptible(const QSqlDatabase &db, const std::atomic<bool> *stop);
    ~interruptible();
    interruptible(const interruptible &) = delete;
    interruptible &operator=(const interruptible &) = delete;

private:
    sqlite3 *handle = nullptr;
};

} // namespace database
