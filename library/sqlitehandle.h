#pragma once

#include "library/playlisttable.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

// The SQLite handle under a Qt connection when Qt's driver uses the same
// SQLite library as this program; otherwise null. Long row runs go through
// SQLite's own prepared statements, which cost a fraction of QSqlQuery's
// binding per row.
inline sqlite3 *samelibraryhandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select sqlite_version()")) || !q.next()
        || q.value(0).toString() != QString::fromLatin1(sqlite3_libversion()))
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The first two columns of every row `sql` gives, its parameters bound in
// order to `texts`, appended to `rows` as the UTF-8 SQLite holds: no
// conversion and no allocation per row. A damaged file ends the read where
// the damage starts. False when the statement does not run.
inline bool readpairs(sqlite3 *db, const char *sql, const QList<QByteArray> &texts, playlisttable *rows)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return false;
    for (qsizetype i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(statement, int(i + 1), texts.at(i).constData(), int(texts.at(i).size()), SQLITE_STATIC);
    const auto column = [statement](int i) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
        return text ? QByteArrayView(text, sqlite3_column_bytes(statement, i)) : QByteArrayView();
    };
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (!rows->appendutf8(column(0), column(1)))
            break;
    }
    sqlite3_finalize(statement);
    return true;
}
