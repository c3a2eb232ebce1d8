/*
 * Wraps Qt's SQLite driver for the library code. use() opens a file on a named connection, runs a
 * callback and removes the connection; exec binds positional values; readitem maps a row to a
 * ContentItem by column position. For long reads, samelibraryhandle reaches the raw sqlite3 handle
 * when both sides report the same SQLite version, and readpairs and interruptible then work on
 * that handle directly. Names come from defaultconnection or ownconnection, so threads can keep
 * their connections apart.
 */
#include "library/database.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace database {

QString defaultconnection()
{
    return QString::fromLatin1(QSqlDatabase::defaultConnection);
}

QString ownconnection(const QString &prefix)
{
    // Atomic, so threads can ask for names at once; the increment comes first, so the first name
    // is prefix + "1".
    static std::atomic<int> counter{0};
    return prefix + QString::number(++counter);
}

bool use(const QString &file, const QString &connection, int flags, const std::function<void(QSqlDatabase &)> &body)
{
    const QFileInfo info(file);
    // A path that does not exist yet passes, so the open may create the file unless readonly is
    // set.
    if (info.exists() && !info.isFile())
        return false;
    bool opened = false;
    {
        // Database and queries must be gone before removeDatabase, or Qt
        // complains that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        // Connect options take effect at open, so this has to come before db.open().
        if (flags & readonly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        opened = db.open();
        if (opened) {
            // Runs before body, so every write body makes uses this setting.
            if (flags & synchronousoff)
                QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
            body(db);
        }
        // Closed even when the open failed, so removeDatabase below always meets a closed
        // connection.
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return opened;
}

QString userlibraryfile()
{
    return QStringLiteral("userinfo.db");
}

bool exec(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    // A failed prepare returns false before any binding; the reason is left in query.lastError().
    if (!query.prepare(statement))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

ContentItem readitem(const QSqlQuery &query, bool withpath)
{
    ContentItem item;
    // Columns 0 to 7 follow ContentItem's field order; the stored kind number goes through
    // kindfromstored.
    item.dir = query.value(0).toInt();
    item.cat = kindfromstored(query.value(1).toInt());
    item.name = query.value(2).toString();
    item.point = query.value(3).toInt();
    item.time = query.value(4).toString();
    item.url = query.value(5).toString();
    item.pic = query.value(6).toString();
    if (withpath)
        item.path = query.value(7).toString();
    return item;
}

sqlite3 *samelibraryhandle(const QSqlDatabase &db)
{
    // Only a handle typed "sqlite3*" is usable; any other driver gives null.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    QSqlQuery q(db);
    // Matching version strings count as the same library; on any mismatch or failed query the
    // result is null and callers fall back to QSqlQuery.
    if (!q.exec(QStringLiteral("select sqlite_version()")) || !q.next()
        || q.value(0).toString() != QString::fromLatin1(sqlite3_libversion()))
        return nullptr;
    // The variant holds a sqlite3 pointer, so constData points at that pointer.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool readpairs(sqlite3 *db, const char *sql, const QList<QByteArray> &texts, playlisttable *rows)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return false;
    for (qsizetype i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(statement, int(i + 1), texts.at(i).constData(), int(texts.at(i).size()), SQLITE_STATIC);
    const auto column = [statement](int i) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
        // A NULL column gives an empty view instead of a null text pointer.
        return text ? QByteArrayView(text, sqlite3_column_bytes(statement, i)) : QByteArrayView();
    };
    // Any result other than a row ends the loop: done, a damaged page or SQLITE_INTERRUPT; true is
    // still returned because the statement ran.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (!rows->appendutf8(column(0), column(1)))
            break;
    }
    sqlite3_finalize(statement);
    return true;
}

namespace {

int stopped(void *flag)
{
    // Non-zero ends the statement with SQLITE_INTERRUPT.
    return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

} // namespace

interruptible::interruptible(const QSqlDatabase &db, const std::atomic<bool> *stop)
    : handle(stop ? samelibraryhandle(db) : nullptr)
{
    // Null when `stop` is null or the libraries differ; no handler is installed then, so
    // statements run to their end.
    if (handle)
        sqlite3_progress_handler(handle, 1000, &stopped, const_cast<std::atomic<bool> *>(stop));
}

interruptible::~interruptible()
{
    // Clears the handler so later statements on this connection no longer read a flag that may be
    // gone.
    if (handle)
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
}

} // namespace database
