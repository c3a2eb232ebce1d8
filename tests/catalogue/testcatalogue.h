/*
 * Builds a small SQLite catalogue for tests. makeitems makes the rows of one category, and
 * writecatalogue creates the directory and data tables in Data.db in the current folder and
 * inserts both lists under a temporary connection named "fixture". The connection is removed
 * before the function returns, so no connection is left behind.
 */
#pragma once

#include "library/contentitem.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Writes a small Data.db into the current folder: the directory rows given and
// `items`. Returns false when the file could not be written.
struct directoryrow
{
    int dir;
    itemkind cat;
    // Written to the head column; the name column gets an empty string.
    QString key;
};

inline bool writecatalogue(const QList<directoryrow> &directory, const QList<ContentItem> &items)
{
    // Once ok is false, the && skips every later exec, but prepare and addBindValue still run. The
    // results of transaction and commit are not checked.
    bool ok = true;
    {
        // The inner block ends db and q before removeDatabase; a connection removed while they
        // still live makes Qt warn that it is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(QStringLiteral("Data.db"));
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("create table directory (dir integer, cat integer, name text, head text)"));
        ok = ok && q.exec(QStringLiteral("create table data (dir integer, cat integer, name text, point integer, "
                                         "time text, url text, pic text, path text)"));
        db.transaction();
        for (const directoryrow &row : directory) {
            q.prepare(QStringLiteral("insert into directory values (?, ?, '', ?)"));
            q.addBindValue(row.dir);
            // Kinds are written in their stored integer form.
            q.addBindValue(storedkind(row.cat));
            q.addBindValue(row.key);
            ok = ok && q.exec();
        }
        for (const ContentItem &item : items) {
            // The path column is always written as an empty string.
            q.prepare(QStringLiteral("insert into data values (?, ?, ?, ?, ?, ?, ?, '')"));
            for (const QVariant &v : {QVariant(item.dir), QVariant(storedkind(item.cat)), QVariant(item.name), QVariant(item.point),
                                      QVariant(item.time), QVariant(item.url), QVariant(item.pic)})
                q.addBindValue(v);
            ok = ok && q.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

// `count` items of category `dir` and kind `cat`; item 1 is the newest.
inline QList<ContentItem> makeitems(int dir, itemkind cat, int count)
{
    QList<ContentItem> items;
    for (int i = 1; i <= count; ++i) {
        ContentItem item;
        item.dir = dir;
        item.cat = cat;
        item.name = QStringLiteral("Item %1-%2").arg(dir).arg(i);
        // Unique across categories while count stays under 1000: dir 5, item 3 gives 5003.
        item.point = dir * 1000 + i;
        // 100000 - i, padded to six digits: item 1 gets "2020-01-01 099999" and item 2 "099998".
        // Compared as text, a lower i sorts later, so item 1 is the newest.
        item.time = QStringLiteral("2020-01-01 %1").arg(100000 - i, 6, 10, QLatin1Char('0'));
        item.url = QStringLiteral("/swf/%1/%2.swf").arg(dir).arg(i);
        item.pic = QStringLiteral("/pic/%1/%2.png").arg(dir).arg(i);
        items.append(item);
    }
    return items;
}
