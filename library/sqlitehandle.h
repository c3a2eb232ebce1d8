#pragma once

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
