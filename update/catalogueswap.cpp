#include "update/catalogueswap.h"

#include "library/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>

namespace {

bool hassqliteheader(const QString &path)
{
    static constexpr char magic[] = "SQLite format 3";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(sizeof magic);
    return head == QByteArray(magic, sizeof magic);
}

// The first column of the first row of `sql`, or an empty string.
QString firstvalue(QSqlDatabase &db, const char *sql)
{
    QSqlQuery query(db);
    if (query.exec(QString::fromLatin1(sql)) && query.next())
        return query.value(0).toString();
    return {};
}

} // namespace

bool validcatalogue(const QString &path)
{
    // An HTML error page or a cut-short file is turned away before SQLite
    // sees it.
    if (!QFileInfo(path).isFile() || !hassqliteheader(path))
        return false;
    bool ok = false;
    // On any thread: the check runs on the thread pool and at quit.
    database::use(path, database::ownconnection(QStringLiteral("swapcheck")), database::readonly,
                  [&](QSqlDatabase &db) {
        // quick_check reads every page, which bounds its time by the file
        // size; a catalogue of a million rows takes well under a second.
        ok = firstvalue(db, "pragma quick_check") == QLatin1String("ok")
            && firstvalue(db, "select count(*) from sqlite_master where type = 'table' and name in ('data', 'directory')")
                   == QLatin1String("2")
            && firstvalue(db, "select count(*) from (select 1 from directory limit 1)") == QLatin1String("1")
            && !firstvalue(db, "select count(*) from (select dir, cat, name, point, time, url, pic from data limit 1)")
                    .isEmpty();
    });
    return ok;
}

swapoutcome swapcatalogue(const QString &folder)
{
    const QDir dir(folder);
    const QString waiting = dir.filePath(QStringLiteral("Data.tmp"));
    const QString current = dir.filePath(QStringLiteral("Data.db"));
    if (!QFileInfo::exists(waiting))
        return swapoutcome::nothingwaiting;
    if (!QFileInfo::exists(current))
        return swapoutcome::keptwaiting;
    if (!validcatalogue(waiting)) {
        QFile::remove(waiting);
        return swapoutcome::discarded;
    }
    // rename(2) replaces the target in one step; QFile::rename would refuse
    // an existing target and tempt a remove first.
    if (std::rename(QFile::encodeName(waiting).constData(), QFile::encodeName(current).constData()) != 0)
        return swapoutcome::failed;
    return swapoutcome::swapped;
}
