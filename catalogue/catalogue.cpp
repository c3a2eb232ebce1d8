/*
 * Runs the client's read-only SQL over the catalogue file through the database helpers.
 * withcatalogue opens the file on a named connection for one call, hands a forward-only query to a
 * lambda and closes the connection again. Each public operation fills a local result inside that
 * lambda and returns it afterwards. Operations returning an optional use withcatalogue's result to
 * tell a file that did not open apart from an empty answer. summarise and readrows serve the
 * background readers: summarise reports per entry through a callback, and readrows honours a stop
 * flag and says whether its statement finished without error.
 */
#include "catalogue/catalogue.h"

#include "library/database.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <iterator>

Q_LOGGING_CATEGORY(cataloguelog, "sunnyleaf.catalogue", QtWarningMsg)

namespace {

const QString larch = QStringLiteral("larch");
const QString catalogfile = QStringLiteral("Data.db");

// Opens Data.db read-only on `connection`, hands a forward-only query to
// `read` and removes the connection again. With `pragma`, synchronous writes
// are off first. Returns whether the file opened.
bool withcatalogue(const QString &connection, bool pragma, const std::function<void(QSqlQuery &)> &read)
{
    const int flags = database::readonly | (pragma ? database::synchronousoff : 0);
    return database::use(catalogfile, connection, flags, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        read(query);
    });
}

// Drains the already executed query, turning each remaining row into a ContentItem through
// database::readitem. A query with no rows gives an empty list.
QList<ContentItem> readitems(QSqlQuery &query)
{
    QList<ContentItem> items;
    while (query.next())
        items.append(database::readitem(query));
    return items;
}

// The old statements matched '%' + text + '%' without an escape character, so
// '%' and '_' typed by the user stay wildcards.
QString containing(const QString &text)
{
    // For example, "a_b" becomes "%a_b%", where the "_" still matches any single character.
    return QLatin1Char('%') + text + QLatin1Char('%');
}

} // namespace

namespace catalogue {

// A NULL kind fails cat!='NULL', which keeps kind-less rows out.
const QString suggeststatement =
    QStringLiteral("select name from data where name like ? and cat!='NULL' group by url limit 7");
// "group by url" keeps one row per url, and "cat!=4" leaves out the kind stored as 4.
const QString searchstatement = QStringLiteral("select * from data where cat!=4 and name like ? group by url");
// "limit ?,?" is SQLite's offset,count form: binding 40 and 20 reads rows 41 to 60.
const QString pagestatement = QStringLiteral("select * from data where dir=? order by time desc limit ?,?");

QList<directoryentry> readdirectory()
{
    QList<directoryentry> rows;
    withcatalogue(larch, false, [&](QSqlQuery &query) {
        // Columns 0 and 3 of each directory row become the entry's dir and key.
        if (!query.exec(QStringLiteral(
                "select * from directory where (cat=1 or cat=2 or cat=3 or cat=4) order by cat")))
            return;
        while (query.next())
            rows.append({query.value(0).toString(), query.value(3).toString()});
    });
    return rows;
}

bool summarise(const QList<directoryentry> &entries, int pagesize,
               const std::function<void(int, const categorysummary &)> &each,
               const std::atomic<bool> *stop)
{
    // A null stop pointer never stops the pass.
    auto stopped = [stop] { return stop && stop->load(); };
    return withcatalogue(database::ownconnection(QStringLiteral("larch-summary")), true, [&](QSqlQuery &query) {
        // Count and last row of every category in one pass. The last row of
        // "order by time desc" is the one with the smallest time, NULL below
        // everything; SQLite takes the bare columns from the row that gave
        // min(). Ties in time are as open as they are in the sort.
        struct tail
        {
            int count = 0;
            int cat = 0;
            int dir = 0;
        };
        QHash<qint64, tail> tails;
        // One grouped row per category. The key is dir read as a 64-bit number, so the entries'
        // text numbers can be looked up after toLongLong.
        if (query.exec(QStringLiteral("select dir, count(*), cat, min(ifnull(time, -9e999)) from data group by dir"))) {
            while (query.next()) {
                if (stopped())
                    return;
                tails.insert(query.value(0).toLongLong(),
                             {query.value(1).toInt(), query.value(2).toInt(), query.value(0).toInt()});
            }
        }
        // This releases the grouped statement before the same query object runs the page
        // statements below.
        query.finish();
        for (int i = 0; i < entries.size(); ++i) {
            if (stopped())
                return;
            const QString &dir = entries.at(i).dir;
            categorysummary summary;
            // This default stays when the category has no rows; a dir that is not numeric gives 0.
            summary.dir = dir.toInt();
            bool numeric = false;
            const qint64 number = dir.toLongLong(&numeric);
            // A non-numeric dir, or a category absent from the grouped result, keeps count 0, the
            // track kind and an empty first page.
            if (numeric && tails.contains(number)) {
                const tail &last = tails[number];
                summary.count = last.count;
                summary.cat = kindfromstored(last.cat);
                summary.dir = last.dir;
                // Offset 0 and pagesize, the same rows querypage returns for page 1.
                if (database::exec(query, pagestatement, {dir, qint64(0), qint64(pagesize)}))
                    summary.firstpage = readitems(query);
                // The statement is finished before the next entry's exec.
                query.finish();
            }
            // Every entry is reported, empty ones included, unless the stop flag ended the pass
            // first.
            each(i, summary);
        }
    });
}

std::optional<playlisttable> categoryplaylist(int dir)
{
    // A plain ASCII statement, used both as the raw handle's text and, through fromLatin1, as the
    // QSqlQuery's.
    static const char statement[] = "select name, url from data where dir=? order by time desc";
    playlisttable rows;
    const QString connection = database::ownconnection(QStringLiteral("playlist"));
    const bool opened = withcatalogue(connection, true, [&](QSqlQuery &query) {
        const QString dirtext = QString::number(dir);
        // Straight into the packed rows the playlist keeps: a million rows
        // are not a million string pairs on the way.
        if (sqlite3 *handle = database::samelibraryhandle(QSqlDatabase::database(connection, false))) {
            database::readpairs(handle, statement, {dirtext.toUtf8()}, &rows);
            return;
        }
        if (!database::exec(query, QString::fromLatin1(statement), {dirtext}))
            return;
        while (query.next()) {
            // A false return from append stops reading; the rows kept so far are still returned.
            if (!rows.append(query.value(0).toString(), query.value(1).toString()))
                break;
        }
    });
    if (!opened)
        return std::nullopt;
    return rows;
}

QList<ContentItem> querypage(int dir, int page, int size)
{
    QList<ContentItem> items;
    // Page 1 gives offset 0, and page 3 with size 20 gives offset 40. The product is taken in 64
    // bits.
    const qint64 offset = (qint64(page) - 1) * size;
    withcatalogue(database::defaultconnection(), true, [&](QSqlQuery &query) {
        if (database::exec(query, pagestatement, {QString::number(dir), offset, qint64(size)}))
            items = readitems(query);
    });
    return items;
}

std::optional<QList<ContentItem>> categoryitems(int dir)
{
    QList<ContentItem> items;
    // No stop flag and no began callback. The row callback always returns true, so every row up to
    // downloadalllimit is taken.
    const readoutcome read = readrows(pagestatement, {QString::number(dir), qint64(0), qint64(downloadalllimit)},
                                      nullptr, {}, [&](const QSqlQuery &query) {
                                          items.append(database::readitem(query));
                                          return true;
                                      });
    // A read that failed or did not run to its end gives nullopt, never a partial list.
    if (!read.opened || !read.complete)
        return std::nullopt;
    return items;
}

ContentItem finditem(const QString &url)
{
    // The error record stays unless a row is found.
    ContentItem item = ContentItem::errorrecord();
    withcatalogue(database::defaultconnection(), true, [&](QSqlQuery &query) {
        // Only the first matching row is read, with readitem's second argument set.
        if (database::exec(query, QStringLiteral("select * from data where url=?"), {url}) && query.next()) {
            item = database::readitem(query, true);
        }
    });
    return item;
}

QSet<QString> knownurls(const QStringList &urls)
{
    QSet<QString> known;
    // An empty list returns at once without opening the file.
    if (urls.isEmpty())
        return known;
    withcatalogue(database::ownconnection(QStringLiteral("known")), true, [&](QSqlQuery &query) {
        // Some hundred values a statement, far below SQLite's bound.
        constexpr qsizetype perstatement = 400;
        // For example, 1000 urls run as chunks of 400, 400 and 200, each statement having exactly
        // as many placeholders as values.
        for (qsizetype from = 0; from < urls.size(); from += perstatement) {
            const QStringList part = urls.mid(from, perstatement);
            QString statement = QStringLiteral("select url from data where url in (?");
            for (qsizetype i = 1; i < part.size(); ++i)
                statement += QStringLiteral(",?");
            statement += QLatin1Char(')');
            // A failed chunk ends the loop; urls found by earlier chunks are kept.
            if (!database::exec(query, statement, QVariantList(part.cbegin(), part.cend())))
                return;
            while (query.next())
                known.insert(query.value(0).toString());
        }
    });
    return known;
}

std::optional<itemkind> findcat(const QString &url)
{
    std::optional<itemkind> cat;
    withcatalogue(database::defaultconnection(), true, [&](QSqlQuery &query) {
        // Only the first matching row's kind is taken.
        if (database::exec(query, QStringLiteral("select cat from data where url=?"), {url}) && query.next())
            cat = kindfromstored(query.value(0).toInt());
    });
    return cat;
}

QStringList suggestnames(const QString &text)
{
    QStringList names;
    withcatalogue(database::defaultconnection(), true, [&](QSqlQuery &query) {
        if (!database::exec(query, suggeststatement, {containing(text)}))
            return;
        while (query.next())
            names.append(query.value(0).toString());
    });
    return names;
}

std::optional<QList<ContentItem>> searchitems(const QString &text)
{
    QList<ContentItem> items;
    const bool opened = withcatalogue(database::defaultconnection(), true, [&](QSqlQuery &query) {
        if (database::exec(query, searchstatement, {containing(text)}))
            items = readitems(query);
    });
    if (!opened)
        return std::nullopt;
    return items;
}

std::optional<QList<ContentItem>> albumitems(const QString &ids)
{
    QStringView text(ids);
    bool cut = false;
    // The text is cut to albumtextlimit characters and then back to its last comma. With no comma,
    // lastIndexOf gives -1, clamped to 0, so nothing is read.
    if (text.size() > albumtextlimit) {
        // The id the cut runs through is not read either.
        text = text.first(albumtextlimit);
        text = text.first(std::max<qsizetype>(0, text.lastIndexOf(u',')));
        cut = true;
    }
    QVariantList points;
    bool usable = true;
    // Any part that does not parse as a whole number, surrounding spaces aside, makes the list
    // unusable and stops reading.
    for (const QStringView part : text.tokenize(u',')) {
        // The limit is checked before appending, so at most albumidlimit ids are kept; one more id
        // marks the list as cut.
        if (points.size() == albumidlimit) {
            cut = true;
            break;
        }
        bool ok = false;
        const qint64 point = part.trimmed().toLongLong(&ok);
        if (!ok) {
            usable = false;
            break;
        }
        points.append(point);
    }
    if (cut && usable) {
        // The logged id count is the commas of the whole text plus one, not just of the part read.
        qCWarning(cataloguelog, "an album lists %lld ids in %lld characters: only the first %lld are shown",
                  static_cast<long long>(ids.count(u',') + 1), static_cast<long long>(ids.size()),
                  static_cast<long long>(points.size()));
    }

    QList<ContentItem> items;
    const bool opened = withcatalogue(database::ownconnection(larch), false, [&](QSqlQuery &query) {
        // Such a list used to break the statement: no rows.
        if (!usable)
            return;
        // One placeholder per id, bound in the same order as points.
        QStringList marks(points.size(), QStringLiteral("?"));
        const QString statement = QStringLiteral("select * from data where point in (")
                                  + marks.join(QLatin1Char(','))
                                  + QStringLiteral(") order by time desc");
        if (database::exec(query, statement, points))
            items = readitems(query);
    });
    if (!opened)
        return std::nullopt;
    return items;
}

albuminfo findalbum(const QString &pic)
{
    albuminfo info;
    withcatalogue(database::ownconnection(larch), false, [&](QSqlQuery &query) {
        // Only the first matching row is read; with none, info keeps dir 0 and an empty name.
        if (database::exec(query, QStringLiteral("select dir,name from data where pic=?"), {pic}) && query.next()) {
            info.dir = query.value(0).toInt();
            info.name = query.value(1).toString();
        }
    });
    return info;
}

QString albumidlist(const QString &itemstext)
{
    // For "...idlist='12,15'...", at points to "idlist", and +8 skips those 6 characters and two
    // more. rest then begins "12,15'", so the result is "12,15".
    const qsizetype at = itemstext.indexOf(QLatin1String("idlist"));
    if (at < 0)
        return {};
    const QString rest = itemstext.mid(at + 8);
    const qsizetype end = rest.indexOf(QLatin1Char('\''));
    if (end < 0)
        return {};
    return rest.left(end);
}

readoutcome readrows(const QString &statement, const QVariantList &values, const std::atomic<bool> *stop,
                     const std::function<void()> &began, const std::function<bool(const QSqlQuery &)> &row)
{
    readoutcome outcome;
    // Read-only without synchronousoff, on a fresh connection each call.
    outcome.opened = database::use(catalogfile, database::ownconnection(QStringLiteral("reader")), database::readonly,
                                   [&](QSqlDatabase &db) {
        // stoppable lives until the lambda returns, so it covers both the statement and the row
        // loop.
        const database::interruptible stoppable(db, stop);
        // Checked before began, so a read already stopped never calls began or runs the statement.
        if (stop && stop->load()) {
            outcome.error = QStringLiteral("stopped");
            return;
        }
        if (began)
            began();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        bool ran = database::exec(query, statement, values);
        while (ran && query.next()) {
            // A false return ends reading early. The outcome still counts as complete when no
            // error was recorded.
            if (!row(query))
                break;
        }
        // An error while stepping, an interrupt too, ends next() like the last row.
        ran = ran && !query.lastError().isValid();
        outcome.complete = ran;
        if (!ran)
            outcome.error = query.lastError().text();
        // The statement is finished before the connection is removed.
        query.finish();
    });
    return outcome;
}

} // namespace catalogue
