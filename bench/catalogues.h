#pragma once

#include "gencontent.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// A generated catalogue of `rows` items, nothing else of the demo world, in
// folder `dir`; false with `error` set when the generator fails.
inline bool makecatalogue(const QString &dir, qint64 rows, gensummary *summary, QString *error)
{
    genoptions options;
    options.out = dir;
    options.version = QStringLiteral("1.0.0.0");
    options.items = rows;
    options.catalogueonly = true;
    return generateworld(options, [](const QString &) {}, summary, error);
}

// The catalogue `file` without the generator's indexes on dir, as a host may
// send it.
inline void dropdirindexes(const QString &file)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery(db).exec(QStringLiteral("drop index data_dir_time"));
            QSqlQuery(db).exec(QStringLiteral("drop index data_point"));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}
