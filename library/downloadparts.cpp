/*
 * Keeps the table of unfinished downloads in the user library. Every write goes through
 * writeparts, which opens the file with synchronous off, makes the table when missing and runs its
 * statements in one transaction, logging SQLite's reason when a step fails. list reads the rows
 * back in rowid order, which is the order they were added. downloadedurls reads the finished table
 * read-only on a connection of its own, so it can run beside GUI-thread writes. Rows are keyed by
 * url throughout.
 */
#include "library/downloadparts.h"

#include "library/database.h"

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Only warnings and above are on by default.
Q_LOGGING_CATEGORY(partlog, "sunnyleaf.library", QtWarningMsg)

using database::boundtext;

// Defaults: total -1 means an unknown size, paused 0 means running. The first seven columns follow
// ContentItem's order, so readitem reads them by position.
const QString createtable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS downloadpart(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,"
    "url VARCHAR,pic VARCHAR,part VARCHAR,total INT DEFAULT ( -1 ),etag VARCHAR,modified VARCHAR,"
    "paused INT DEFAULT ( 0 ))");

// Runs the statements in one transaction; whether all of them ran.
bool writeparts(const char *what, const QString &sql, const QList<QVariantList> &rows, const QString &then = {},
                const QVariantList &thenvalues = {})
{
    // Stays the reason when use() never runs the body.
    QString reason = QStringLiteral("the file does not open");
    bool done = false;
    database::use(database::userlibraryfile(), database::defaultconnection(), database::synchronousoff, [&](QSqlDatabase &db) {
        QSqlQuery make(db);
        if (!make.exec(createtable)) {
            reason = make.lastError().text();
            return;
        }
        // A failed statement rolls back, so a batch goes in whole or not at all.
        db.transaction();
        QSqlQuery query(db);
        for (const QVariantList &values : rows) {
            if (!database::exec(query, sql, values)) {
                reason = query.lastError().text();
                db.rollback();
                return;
            }
        }
        // `then` runs in the same transaction after all rows, so setpart's insert and update
        // commit together.
        if (!then.isEmpty() && !database::exec(query, then, thenvalues)) {
            reason = query.lastError().text();
            db.rollback();
            return;
        }
        // Only a successful commit counts as done.
        done = db.commit();
        if (!done)
            reason = db.lastError().text();
    });
    if (!done)
        qCWarning(partlog).noquote() << "userinfo.db:" << what << "failed:" << reason;
    return done;
}

} // namespace

namespace downloadparts {

QList<entry> list()
{
    QList<entry> out;
    database::use(database::userlibraryfile(), database::defaultconnection(), database::synchronousoff, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // Making the table first lets a file from an earlier version give an empty list instead of
        // a failed select.
        if (!query.exec(createtable))
            return;
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select dir,cat,name,point,time,url,pic,part,total,etag,modified,paused "
                                       "from downloadpart order by rowid")))
            return;
        while (query.next()) {
            entry e;
            e.item = database::readitem(query, false);
            e.part = query.value(7).toString();
            // A NULL total reads as -1, the same as the default, so an unknown size stays unknown.
            e.facts.total = query.value(8).isNull() ? -1 : query.value(8).toLongLong();
            // Stored as text; read back as Latin-1 bytes, matching how setpart writes them.
            e.facts.etag = query.value(9).toString().toLatin1();
            e.facts.modified = query.value(10).toString().toLatin1();
            e.paused = query.value(11).toInt() != 0;
            out.append(e);
        }
    });
    return out;
}

bool add(const QList<ContentItem> &items)
{
    // No items: the file is not opened, and the result is true.
    if (items.isEmpty())
        return true;
    QList<QVariantList> rows;
    rows.reserve(items.size());
    for (const ContentItem &i : items)
        rows.append({i.dir, storedkind(i.cat), boundtext(i.name), i.point, boundtext(i.time), boundtext(i.url),
                     boundtext(i.pic)});
    return writeparts("queueing downloads",
                      QStringLiteral("insert into downloadpart(dir,cat,name,point,time,url,pic) values(?,?,?,?,?,?,?)"),
                      rows);
}

bool setpart(const ContentItem &i, const QString &part, const filefacts &facts)
{
    const QVariantList values{boundtext(part), facts.total, boundtext(QString::fromLatin1(facts.etag)),
                              boundtext(QString::fromLatin1(facts.modified)), boundtext(i.url)};
    // The insert adds a row only when none has this url (the url is bound twice: as a value and in
    // the test); the update then sets the part and facts. Example: the first setpart for an item
    // never added makes its row, later calls only update it.
    return writeparts("keeping a download's part",
                      QStringLiteral("insert into downloadpart(dir,cat,name,point,time,url,pic) select ?,?,?,?,?,?,? "
                                     "where not exists (select 1 from downloadpart where url=?)"),
                      {{i.dir, storedkind(i.cat), boundtext(i.name), i.point, boundtext(i.time), boundtext(i.url),
                        boundtext(i.pic), boundtext(i.url)}},
                      QStringLiteral("update downloadpart set part=?,total=?,etag=?,modified=? where url=?"), values);
}

bool setpaused(const QString &url, bool paused)
{
    return writeparts("pausing a download", QStringLiteral("update downloadpart set paused=? where url=?"),
                      {{paused ? 1 : 0, boundtext(url)}});
}

bool remove(const QString &url)
{
    return writeparts("forgetting a download", QStringLiteral("delete from downloadpart where url=?"),
                      {{boundtext(url)}});
}

std::optional<QSet<QString>> downloadedurls()
{
    std::optional<QSet<QString>> urls;
    // A fresh connection name lets this run off the GUI thread beside the default connection;
    // readonly never creates a missing file.
    database::use(database::userlibraryfile(), database::ownconnection(QStringLiteral("downloaded")), database::readonly,
                  [&](QSqlDatabase &db) {
                      QSqlQuery query(db);
                      query.setForwardOnly(true);
                      // A failed select, such as a missing download table, leaves the result
                      // nullopt.
                      if (!query.exec(QStringLiteral("select url from download")))
                          return;
                      QSet<QString> read;
                      while (query.next())
                          read.insert(query.value(0).toString());
                      // A read cut short would offer finished items again.
                      if (query.lastError().type() == QSqlError::NoError)
                          urls = std::move(read);
                  });
    return urls;
}

} // namespace downloadparts
