#include "library/userlibrary.h"

#include <QDebug>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString dbfile = QStringLiteral("userinfo.db");
const QString playlistconnection = QStringLiteral("loadlist");
const QString pragmasql = QStringLiteral("PRAGMA synchronous = OFF");

// The table statements exactly as existing files carry them.
const QString createcollect = QStringLiteral(
    "CREATE TABLE collect(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,url VARCHAR,pic VARCHAR)");
const QString createdownload = QStringLiteral(
    "CREATE TABLE download(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,url VARCHAR,pic VARCHAR,path VARCHAR)");
const QString createplaylist = QStringLiteral("CREATE TABLE playlist(name VARCHAR,url VARCHAR)");
const QString recreateplaylist = QStringLiteral("CREATE TABLE playlist ( name VARCHAR,url VARCHAR );");
const QString createmp3playlist = QStringLiteral(
    "CREATE TABLE mp3playlist(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,url VARCHAR,pic VARCHAR)");

QString defaultconnection()
{
    return QString::fromLatin1(QSqlDatabase::defaultConnection);
}

// Runs `body` on a fresh connection to userinfo.db and returns its result, or
// `fallback` when the file does not open. The connection is closed and removed
// afterwards; every QSqlDatabase and QSqlQuery copy must be gone by then.
template <typename T, typename Body>
T withuserdb(const QString &connection, bool pragma, T fallback, Body body)
{
    T result = fallback;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dbfile);
        if (db.open()) {
            if (pragma)
                QSqlQuery(db).exec(pragmasql);
            result = body(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

// Empty texts are stored as '' rather than NULL, so "url=?" still matches them.
QVariant text(const QString &s)
{
    return s.isNull() ? QVariant(QString::fromLatin1("", 0)) : QVariant(s);
}

bool execbound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &v : values)
        query.addBindValue(v);
    return query.exec();
}

bool hasrow(const QString &sql, const QString &url)
{
    return withuserdb(defaultconnection(), true, false, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        return execbound(query, sql, {text(url)}) && query.next();
    });
}

bool write(const QString &sql, const QVariantList &values)
{
    return withuserdb(defaultconnection(), true, false, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        return execbound(query, sql, values);
    });
}

ContentItem readitem(const QSqlQuery &query, bool withpath)
{
    return ContentItem{query.value(0).toInt(),
                       query.value(1).toInt(),
                       query.value(2).toString(),
                       query.value(3).toInt(),
                       query.value(4).toString(),
                       query.value(5).toString(),
                       query.value(6).toString(),
                       withpath ? query.value(7).toString() : QString()};
}

QList<ContentItem> readall(const QString &sql, bool pragma, bool withpath)
{
    return withuserdb(defaultconnection(), pragma, QList<ContentItem>(), [&](QSqlDatabase &db) {
        QList<ContentItem> items;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (query.exec(sql)) {
            while (query.next())
                items.append(readitem(query, withpath));
        }
        return items;
    });
}

// The playlist rewrite, inside the caller's transaction.
bool replaceplaylist(QSqlDatabase &db, const QList<playlistentry> &rows)
{
    QSqlQuery query(db);
    const QStringList tables = db.tables();
    if (!tables.contains(QStringLiteral("playlist")) && !query.exec(recreateplaylist))
        return false;
    // Never read, but files that have been saved carry it.
    if (!tables.contains(QStringLiteral("mp3playlist")) && !query.exec(createmp3playlist))
        return false;
    if (!query.exec(QStringLiteral("delete from playlist")))
        return false;
    if (!query.prepare(QStringLiteral("insert into playlist(name,url)values(?,?)")))
        return false;
    for (const playlistentry &row : rows) {
        query.addBindValue(text(row.first));
        query.addBindValue(text(row.second));
        if (!query.exec())
            return false;
    }
    return true;
}

} // namespace

namespace userlibrary {

void createuserdb()
{
    if (QFile::exists(dbfile))
        return;
    QFile file(dbfile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.flush();
        file.close();
    }
    withuserdb(defaultconnection(), true, false, [](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.exec(createcollect);
        query.exec(createdownload);
        query.exec(createplaylist);
        return true;
    });
}

bool iscollected(const QString &url)
{
    return hasrow(QStringLiteral("select * from collect where url=?"), url);
}

bool addcollect(int dir, int cat, const QString &name, int point, const QString &time,
                const QString &url, const QString &pic)
{
    return write(QStringLiteral("insert into collect(dir,cat,name,point,time,url,pic) values(?,?,?,?,?,?,?)"),
                 {dir, cat, text(name), point, text(time), text(url), text(pic)});
}

bool removecollect(const QString &url)
{
    return write(QStringLiteral("delete from collect where url=?"), {text(url)});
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
    return withuserdb(defaultconnection(), true, missing, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (execbound(query, QStringLiteral("select * from download where url=?"), {text(url)}) && query.next())
            return readitem(query, true);
        return missing;
    });
}

bool adddownload(int dir, int cat, const QString &name, int point, const QString &time,
                 const QString &url, const QString &pic, const QString &path)
{
    return write(QStringLiteral("insert into download(dir,cat,name,point,time,url,pic,path) values(?,?,?,?,?,?,?,?)"),
                 {dir, cat, text(name), point, text(time), text(url), text(pic), text(path)});
}

bool removedownload(const QString &url)
{
    return withuserdb(defaultconnection(), true, false, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (execbound(query, QStringLiteral("delete from download where url=?"), {text(url)}))
            return true;
        qDebug() << query.lastError();
        return false;
    });
}

QList<ContentItem> listdownloads()
{
    // The one read that leaves the synchronous setting alone.
    return readall(QStringLiteral("select * from download"), false, true);
}

void saveplaylists(const QList<playlistentry> &rows)
{
    withuserdb(defaultconnection(), true, false, [&](QSqlDatabase &db) {
        if (!db.transaction())
            return false;
        // A half-written list must never replace the previous one.
        if (replaceplaylist(db, rows) && db.commit())
            return true;
        db.rollback();
        return false;
    });
}

QList<playlistentry> loadplaylist()
{
    return withuserdb(playlistconnection, true, QList<playlistentry>(), [](QSqlDatabase &db) {
        QList<playlistentry> rows;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (query.exec(QStringLiteral("select * from playlist"))) {
            while (query.next())
                rows.append({query.value(0).toString(), query.value(1).toString()});
        }
        return rows;
    });
}

} // namespace userlibrary
