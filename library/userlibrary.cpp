#include "library/userlibrary.h"
#include "library/database.h"
#include "platform/userfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

// Only failures are logged; the category is quiet below warnings.
Q_LOGGING_CATEGORY(lclibrary, "sunnyleaf.library", QtWarningMsg)

using database::boundtext;

const QString playlistconnection = QStringLiteral("loadlist");

// The table statements exactly as existing files carry them.
const QString createcollect = QStringLiteral(
    "CREATE TABLE collect(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,url VARCHAR,pic VARCHAR)");
const QString createdownload = QStringLiteral(
    "CREATE TABLE download(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,url VARCHAR,pic VARCHAR,path VARCHAR)");
const QString createplaylist = QStringLiteral("CREATE TABLE playlist(name VARCHAR,url VARCHAR)");
const QString recreateplaylist = QStringLiteral("CREATE TABLE playlist ( name VARCHAR,url VARCHAR );");
const QString createmp3playlist = QStringLiteral(
    "CREATE TABLE mp3playlist(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,url VARCHAR,pic VARCHAR)");
// Saved with every playlist: its files of the user's are keyed by file: URLs.
// Earlier versions wrote none and keyed them by absolute paths.
const QString createplaylistkeys = QStringLiteral("CREATE TABLE IF NOT EXISTS playlistkeys(localfiles VARCHAR)");
const QString fileurlform = QStringLiteral("fileurl");

// Runs `body` on a fresh connection to `file` and returns its result, or
// `fallback` when the file does not open.
template <typename T, typename Body>
T withdb(const QString &file, const QString &connection, bool pragma, T fallback, Body body)
{
    T result = fallback;
    database::use(file, connection, pragma ? database::synchronousoff : 0,
                  [&](QSqlDatabase &db) { result = body(db); });
    return result;
}

template <typename T, typename Body>
T withuserdb(const QString &connection, bool pragma, T fallback, Body body)
{
    return withdb(database::userlibraryfile(), connection, pragma, fallback, body);
}

bool hasrow(const QString &sql, const QString &url)
{
    return withuserdb(database::defaultconnection(), true, false, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        return database::exec(query, sql, {boundtext(url)}) && query.next();
    });
}

// A lost favourite or download mark is otherwise invisible: say why.
void logfailedwrite(const char *what, const QString &reason)
{
    qCWarning(lclibrary).noquote() << "userinfo.db:" << what << "failed:" << reason;
}

bool write(const char *what, const QString &sql, const QVariantList &values)
{
    QString reason = QStringLiteral("the file does not open");
    const bool done = withuserdb(database::defaultconnection(), true, false, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (database::exec(query, sql, values))
            return true;
        reason = query.lastError().text();
        return false;
    });
    if (!done)
        logfailedwrite(what, reason);
    return done;
}

QList<ContentItem> readall(const QString &sql, bool pragma, bool withpath)
{
    return withuserdb(database::defaultconnection(), pragma, QList<ContentItem>(), [&](QSqlDatabase &db) {
        QList<ContentItem> items;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (query.exec(sql)) {
            while (query.next())
                items.append(database::readitem(query, withpath));
        }
        return items;
    });
}

// What a start finds in an existing userinfo.db.
enum class health { sound, damaged, unknown };

bool isdamagecode(const QString &nativecode)
{
    // SQLITE_CORRUPT and SQLITE_NOTADB; busy, locked or unreadable files are
    // not damaged and are never moved.
    const int primary = nativecode.toInt() & 0xff;
    return primary == 11 || primary == 26;
}

// Write-ahead logging, kept in the file: readers never wait for a writer, so
// the window's look-ups go on while a long playlist is saved on the saver's
// thread (in the rollback journal's mode they would wait for its whole
// transaction). False when the mode could not be set.
bool usewal(QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && query.next()
           && query.value(0).toString() == QLatin1String("wal");
}

// `whole` runs SQLite's check over the whole file; otherwise only the two
// tables the user chose into are checked, which costs the same however long
// the saved playlist is. `ifsound` runs on the same connection when the file
// is sound.
health checkuserdb(QString *fault, const QString &connection, bool whole,
                   const std::function<void(QSqlDatabase &)> &ifsound = {})
{
    if (QFileInfo(database::userlibraryfile()).size() == 0) {
        *fault = QStringLiteral("is empty");
        return health::damaged;
    }
    return withuserdb(connection, false, health::unknown, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        const auto unreadable = [&] {
            const QSqlError error = query.lastError();
            *fault = QStringLiteral("cannot be read: ") + error.text();
            return isdamagecode(error.nativeErrorCode()) ? health::damaged : health::unknown;
        };
        // The schema's first read is where a file that is no database shows.
        QStringList tables;
        if (!query.exec(QStringLiteral("select name from sqlite_master where type='table'")))
            return unreadable();
        while (query.next())
            tables.append(query.value(0).toString());
        query.finish();
        // The playlist tables come back with the next save; these two hold
        // what the user chose and are never made up.
        const QStringList kept{QStringLiteral("collect"), QStringLiteral("download")};
        for (const QString &table : kept) {
            if (!tables.contains(table)) {
                *fault = QStringLiteral("has no table ") + table;
                return health::damaged;
            }
        }
        QStringList checks;
        if (whole) {
            checks.append(QStringLiteral("PRAGMA quick_check"));
        } else {
            for (const QString &table : kept)
                checks.append(QStringLiteral("PRAGMA quick_check(") + table + QLatin1Char(')'));
        }
        for (const QString &check : checks) {
            if (!query.exec(check))
                return unreadable();
            const QString verdict = query.next() ? query.value(0).toString() : QString();
            query.finish();
            if (verdict != QLatin1String("ok")) {
                // One log line, however much SQLite found.
                *fault = QStringLiteral("fails its check: ") + verdict.simplified().left(200);
                return health::damaged;
            }
        }
        if (ifsound)
            ifsound(db);
        return health::sound;
    });
}

// Renames userinfo.db (and a journal beside it, which would otherwise be
// played into the new file) to a dated name no earlier copy holds. The new
// name, or empty when the file stays where it is.
QString setasidedb()
{
    // Never over an existing file, so an earlier copy is safe.
    const QString file = database::userlibraryfile();
    const QString aside = setaside(file);
    if (aside.isEmpty())
        return {};
    for (const QString &suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(file + suffix) && !QFile::rename(file + suffix, aside + suffix))
            qCWarning(lclibrary).noquote() << "cannot move" << file + suffix << "aside";
    }
    return aside;
}

// Builds the tables under a temporary name and renames the finished file into
// place, so no start ever finds half a file.
bool createfresh()
{
    QTemporaryFile temp(database::userlibraryfile() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return false;
    temp.close();
    const bool made = withdb(temp.fileName(), database::defaultconnection(), true, false, [](QSqlDatabase &db) {
        QSqlQuery query(db);
        return query.exec(createcollect) && query.exec(createdownload) && query.exec(createplaylist)
               && usewal(db);
    });
    if (!made || !temp.rename(database::userlibraryfile()))
        return false;
    temp.setAutoRemove(false);
    return true;
}

// The rows through SQLite's own prepared statement, inside the caller's
// transaction: a million rows in well under a second, bound as the UTF-8 the
// table already holds.
bool insertnative(sqlite3 *db, const playlisttable &rows, QString *reason)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "insert into playlist(name,url)values(?,?)", -1, &statement, nullptr) != SQLITE_OK) {
        *reason = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    bool ok = true;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // Empty texts stay '' rather than NULL.
        const auto bind = [statement](int column, QByteArrayView value) {
            sqlite3_bind_text(statement, column, value.isEmpty() ? "" : value.data(), int(value.size()), SQLITE_STATIC);
        };
        bind(1, rows.nameutf8(row));
        bind(2, rows.keyutf8(row));
        if (sqlite3_step(statement) != SQLITE_DONE) {
            *reason = QString::fromUtf8(sqlite3_errmsg(db));
            ok = false;
            break;
        }
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    return ok;
}

// The playlist rewrite, inside the caller's transaction. `reason` gets the
// failing statement's error.
bool replaceplaylist(QSqlDatabase &db, const playlisttable &rows, QString *reason)
{
    QSqlQuery query(db);
    const auto fail = [&] {
        *reason = query.lastError().text();
        return false;
    };
    reason->clear();
    const QStringList tables = db.tables();
    if (!tables.contains(QStringLiteral("playlist")) && !query.exec(recreateplaylist))
        return fail();
    // Never read, but files that have been saved carry it.
    if (!tables.contains(QStringLiteral("mp3playlist")) && !query.exec(createmp3playlist))
        return fail();
    if (!query.exec(QStringLiteral("delete from playlist")))
        return fail();
    if (!query.exec(createplaylistkeys) || !query.exec(QStringLiteral("delete from playlistkeys"))
        || !database::exec(query, QStringLiteral("insert into playlistkeys(localfiles)values(?)"), {fileurlform}))
        return fail();
    if (sqlite3 *handle = database::samelibraryhandle(db))
        return insertnative(handle, rows, reason);
    // Many rows a statement: a statement per row makes a long list take
    // seconds at quit. 400 rows stay far below SQLite's bound of variables.
    constexpr qsizetype perstatement = 400;
    auto statement = [](qsizetype count) {
        QString sql = QStringLiteral("insert into playlist(name,url)values(?,?)");
        sql.reserve(sql.size() + count * 6);
        for (qsizetype i = 1; i < count; ++i)
            sql += QStringLiteral(",(?,?)");
        return sql;
    };
    qsizetype prepared = 0;
    for (qsizetype from = 0; from < rows.size(); from += perstatement) {
        const qsizetype count = std::min(perstatement, rows.size() - from);
        if (count != prepared) {
            if (!query.prepare(statement(count)))
                return fail();
            prepared = count;
        }
        for (qsizetype i = 0; i < count; ++i) {
            query.bindValue(int(2 * i), boundtext(rows.name(from + i)));
            query.bindValue(int(2 * i + 1), boundtext(rows.key(from + i)));
        }
        if (!query.exec())
            return fail();
    }
    return true;
}

} // namespace

namespace userlibrary {

void createuserdb()
{
    const QFileInfo existing(database::userlibraryfile());
    if (existing.exists() || existing.isSymLink()) {
        if (!existing.isFile()) {
            // Not ours to move: the library stays unusable until it is gone.
            qCWarning(lclibrary) << "userinfo.db is not a file; favourites and downloads are not kept";
            return;
        }
        QString fault = QStringLiteral("does not open");
        // A file of an earlier version changes mode once, on the check's own
        // connection; it works either way.
        const health found = checkuserdb(&fault, database::defaultconnection(), false, [](QSqlDatabase &db) {
            if (!usewal(db))
                qCWarning(lclibrary) << "userinfo.db stays in rollback-journal mode; look-ups wait while a playlist is saved";
        });
        if (found == health::sound)
            return;
        if (found == health::unknown) {
            // Busy or unreadable is not damaged: nothing is moved.
            qCWarning(lclibrary).noquote() << "userinfo.db" << fault << "; left as it is";
            return;
        }
        replacedamaged(fault);
        return;
    }
    if (!createfresh())
        qCWarning(lclibrary) << "userinfo.db cannot be created";
}

bool userdbdamaged(QString *fault)
{
    const QFileInfo existing(database::userlibraryfile());
    if (!existing.isFile())
        return false;
    QString found = QStringLiteral("does not open");
    const bool damaged =
        checkuserdb(&found, database::ownconnection(QStringLiteral("check")), true) == health::damaged;
    if (damaged && fault)
        *fault = found;
    return damaged;
}

void replacedamaged(const QString &fault)
{
    const QString aside = setasidedb();
    if (aside.isEmpty()) {
        qCWarning(lclibrary).noquote() << "userinfo.db" << fault << "and cannot be moved aside; left as it is";
        return;
    }
    qCWarning(lclibrary).noquote() << "userinfo.db" << fault << "- kept as" << aside << "and a new one is started";
    if (!createfresh())
        qCWarning(lclibrary) << "userinfo.db cannot be created";
}

bool iscollected(const QString &url)
{
    return hasrow(QStringLiteral("select * from collect where url=?"), url);
}

bool addcollect(int dir, itemkind cat, const QString &name, int point, const QString &time,
                const QString &url, const QString &pic)
{
    return write("adding a favourite", QStringLiteral("insert into collect(dir,cat,name,point,time,url,pic) values(?,?,?,?,?,?,?)"),
                 {dir, storedkind(cat), boundtext(name), point, boundtext(time), boundtext(url), boundtext(pic)});
}

bool removecollect(const QString &url)
{
    return write("removing a favourite", QStringLiteral("delete from collect where url=?"), {boundtext(url)});
}

QList<ContentItem> listcollect()
{
    return readall(QStringLiteral("select * from collect"), true, false);
}

bool isdownloaded(const QString &url)
{
    return hasrow(QStringLiteral("select * from download where url=?"), url);
}

ContentItem finddownload(const QString &url)
{
    const ContentItem missing = ContentItem::errorrecord();
    return withuserdb(database::defaultconnection(), true, missing, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (database::exec(query, QStringLiteral("select * from download where url=?"), {boundtext(url)}) && query.next())
            return database::readitem(query, true);
        return missing;
    });
}

bool adddownload(int dir, itemkind cat, const QString &name, int point, const QString &time,
                 const QString &url, const QString &pic, const QString &path)
{
    return write("adding a download", QStringLiteral("insert into download(dir,cat,name,point,time,url,pic,path) values(?,?,?,?,?,?,?,?)"),
                 {dir, storedkind(cat), boundtext(name), point, boundtext(time), boundtext(url), boundtext(pic), boundtext(path)});
}

bool removedownload(const QString &url)
{
    return write("removing a download", QStringLiteral("delete from download where url=?"), {boundtext(url)});
}

marks marksof(const QStringList &urls)
{
    if (urls.isEmpty())
        return {};
    QStringList places;
    QVariantList values;
    for (const QString &url : urls) {
        places << QStringLiteral("?");
        values << boundtext(url);
    }
    const QString among = QStringLiteral(" where url in (") + places.join(u',') + QLatin1Char(')');
    return withuserdb(database::defaultconnection(), true, marks(), [&](QSqlDatabase &db) {
        marks found;
        for (auto [table, into] : {std::pair{"download", &found.downloaded}, std::pair{"collect", &found.collected}}) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!database::exec(query, QStringLiteral("select url from ") + QLatin1String(table) + among, values))
                continue;
            while (query.next())
                into->insert(query.value(0).toString());
        }
        return found;
    });
}

QList<ContentItem> listdownloads()
{
    // The one read that leaves the synchronous setting alone.
    return readall(QStringLiteral("select * from download"), false, true);
}

void saveplaylists(const QList<playlistentry> &rows)
{
    saveplaylisttable(playlisttable::fromentries(rows));
}

bool saveplaylisttable(const playlisttable &rows)
{
    // The saver writes on a thread of its own, beside the window's writes.
    const bool gui = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    const QString connection = gui ? database::defaultconnection() : database::ownconnection(QStringLiteral("savelist"));
    QString reason = QStringLiteral("the file does not open");
    const bool saved = withuserdb(connection, true, false, [&](QSqlDatabase &db) {
        if (!db.transaction()) {
            reason = db.lastError().text();
            return false;
        }
        // A half-written list must never replace the previous one.
        if (replaceplaylist(db, rows, &reason) && db.commit())
            return true;
        if (reason.isEmpty())
            reason = db.lastError().text();
        db.rollback();
        return false;
    });
    if (!saved)
        logfailedwrite("saving the playlist", reason);
    return saved;
}

QList<playlistentry> loadplaylist()
{
    return loadplaylisttable().entries();
}

playlisttable loadplaylisttable(bool *fileurlkeys)
{
    // Off the GUI thread (a restore at start-up) under a name of its own, so a
    // load on the GUI thread at the same time keeps its connection.
    const bool gui = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    const QString connection = gui ? playlistconnection : database::ownconnection(playlistconnection);
    if (fileurlkeys)
        *fileurlkeys = false;
    return withuserdb(connection, true, playlisttable(), [fileurlkeys](QSqlDatabase &db) {
        playlisttable rows;
        if (fileurlkeys) {
            QSqlQuery form(db);
            *fileurlkeys = db.tables().contains(QStringLiteral("playlistkeys"))
                           && form.exec(QStringLiteral("select localfiles from playlistkeys")) && form.next()
                           && form.value(0).toString() == fileurlform;
        }
        if (sqlite3 *handle = database::samelibraryhandle(db)) {
            database::readpairs(handle, "select * from playlist", {}, &rows);
            return rows;
        }
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (query.exec(QStringLiteral("select * from playlist"))) {
            while (query.next()) {
                if (!rows.append(query.value(0).toString(), query.value(1).toString()))
                    break;
            }
        }
        return rows;
    });
}

savedplaylist userfilesof(playlisttable rows, bool fileurlkeys, const std::function<bool(const QString &)> &isfile,
                          const std::function<QSet<QString>(const QStringList &)> &catalogued)
{
    savedplaylist saved;
    if (fileurlkeys) {
        for (qsizetype row = 0; row < rows.size(); ++row) {
            if (playlisttable::isfilekey(rows.keyutf8(row)))
                saved.userfiles.append(int(row));
        }
        saved.rows = std::move(rows);
        return saved;
    }
    // Those versions played an absolute path the catalogue did not know as a
    // file of this machine; a file: key came from a catalogue row there. Only
    // the paths that name a file here are asked of the catalogue.
    QList<int> candidates;
    QStringList paths;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QString key = rows.key(row);
        if (key.startsWith(QLatin1Char('/')) && isfile(key)) {
            candidates.append(int(row));
            paths.append(key);
        }
    }
    saved.changed = !rows.isEmpty();
    if (candidates.isEmpty()) {
        saved.rows = std::move(rows);
        return saved;
    }
    const QSet<QString> known = catalogued(paths);
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (!known.contains(paths.at(i)))
            saved.userfiles.append(candidates.at(i));
    }
    if (saved.userfiles.isEmpty()) {
        saved.rows = std::move(rows);
        return saved;
    }
    playlisttable rekeyed;
    rekeyed.reserve(rows.size(), rows.bytes() + saved.userfiles.size() * 16);
    qsizetype next = 0;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const bool mine = next < saved.userfiles.size() && saved.userfiles.at(next) == row;
        if (mine) {
            ++next;
            rekeyed.append(rows.name(row), playlisttable::filekey(rows.key(row)));
        } else {
            rekeyed.appendutf8(rows.nameutf8(row), rows.keyutf8(row));
        }
    }
    saved.rows = std::move(rekeyed);
    return saved;
}

savedplaylist loadsavedplaylist(const std::function<QSet<QString>(const QStringList &)> &catalogued)
{
    bool fileurlkeys = false;
    playlisttable rows = loadplaylisttable(&fileurlkeys);
    return userfilesof(std::move(rows), fileurlkeys, [](const QString &path) { return QFileInfo(path).isFile(); },
                       catalogued);
}

} // namespace userlibrary

namespace {

const QString createplaytime = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS playtime(day VARCHAR PRIMARY KEY,seconds INT,extra INT DEFAULT ( 0 ),"
    "sincebreak INT DEFAULT ( 0 ),breakleft INT DEFAULT ( 0 ),written VARCHAR)");
const QString dayformat = QStringLiteral("yyyy-MM-dd");
// Days older than this are of no use to anyone.
constexpr int keptdays = 90;

bool writeplaytime(QSqlDatabase &db, const playday &day, QSqlError *error)
{
    QSqlQuery query(db);
    const bool done = query.exec(createplaytime)
                      && database::exec(query,
                                        QStringLiteral("insert or replace into playtime(day,seconds,extra,sincebreak,"
                                                       "breakleft,written)values(?,?,?,?,?,?)"),
                                        {day.day.toString(dayformat), day.seconds, day.extra, day.sincebreak,
                                         day.breakleft, day.written.toString(Qt::ISODate)})
                      && database::exec(query, QStringLiteral("delete from playtime where day<?"),
                                        {day.day.addDays(-keptdays).toString(dayformat)});
    if (!done)
        *error = query.lastError();
    return done;
}

} // namespace

namespace userlibrary {

storedplay readplaytime()
{
    storedplay found;
    database::use(database::userlibraryfile(), database::defaultconnection(), database::readonly, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral(
                "select day,seconds,extra,sincebreak,breakleft,written from playtime "
                "where day glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' order by day desc"))) {
            const QSqlError error = query.lastError();
            if (isdamagecode(error.nativeErrorCode())) {
                found.damaged = true;
                found.fault = QStringLiteral("cannot be read: ") + error.text();
            } else if (!error.text().contains(QLatin1String("no such table"))) {
                // A table of another shape: the day starts at zero, and the
                // next write makes it anew.
                qCWarning(lclibrary).noquote() << "userinfo.db: play time unreadable:" << error.text();
            }
            return;
        }
        // A row is only as good as the file: a text that is no day, or
        // figures that are not whole numbers, count as no row; the latest
        // good one of the first few is the day.
        for (int tries = 0; tries < 8 && query.next(); ++tries) {
            const QDate day = QDate::fromString(query.value(0).toString(), dayformat);
            bool ok[4] = {};
            playday row;
            row.seconds = query.value(1).toLongLong(&ok[0]);
            row.extra = query.value(2).toLongLong(&ok[1]);
            row.sincebreak = query.value(3).toLongLong(&ok[2]);
            row.breakleft = query.value(4).toLongLong(&ok[3]);
            if (!day.isValid() || !ok[0] || !ok[1] || !ok[2] || !ok[3]) {
                qCWarning(lclibrary) << "userinfo.db: a play time row is not one; passed over";
                continue;
            }
            row.day = day;
            row.written = QDateTime::fromString(query.value(5).toString().left(40), Qt::ISODate);
            found.day = row;
            return;
        }
    });
    return found;
}

bool saveplaytime(const playday &day, const QString &connection)
{
    if (!day.day.isValid())
        return false;
    QString reason = QStringLiteral("the file does not open");
    bool done = false;
    database::use(database::userlibraryfile(), connection, database::synchronousoff, [&](QSqlDatabase &db) {
        QSqlError error;
        done = writeplaytime(db, day, &error);
        // A table of another shape than ours takes no row (a plain
        // SQLITE_ERROR, not a busy or damaged file): made anew.
        if (!done && error.nativeErrorCode().toInt() == 1) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("drop table if exists playtime")))
                done = writeplaytime(db, day, &error);
        }
        if (!done)
            reason = error.text();
    });
    if (!done)
        logfailedwrite("saving the play time", reason);
    return done;
}

} // namespace userlibrary
