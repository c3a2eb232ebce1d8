#include "update/catalogueswap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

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
QByteArray firstvalue(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    QByteArray value;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        if (const unsigned char *text = sqlite3_column_text(stmt, 0))
            value = QByteArray(reinterpret_cast<const char *>(text));
    }
    sqlite3_finalize(stmt);
    return value;
}

} // namespace

bool validcatalogue(const QString &path)
{
    // An HTML error page or a cut-short file is turned away before SQLite
    // sees it.
    if (!QFileInfo(path).isFile() || !hassqliteheader(path))
        return false;
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // quick_check reads every page, which bounds its time by the file size;
    // a catalogue of a million rows takes well under a second.
    const bool ok = firstvalue(db, "pragma quick_check") == "ok"
        && firstvalue(db, "select count(*) from sqlite_master where type = 'table' and name in ('data', 'directory')") == "2"
        && firstvalue(db, "select count(*) from (select 1 from directory limit 1)") == "1"
        && !firstvalue(db, "select count(*) from (select dir, cat, name, point, time, url, pic from data limit 1)").isEmpty();
    sqlite3_close(db);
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
