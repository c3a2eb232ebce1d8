/*
 * Reads one category page per request on a pool worker. request() numbers the request, binds
 * category, row offset and row count, and hands the read to the pool under the asker. The worker
 * posts started() when the statement begins and collects rows up to the page size; the second
 * callback emits page() with the outcome. forget() drops an asker's requests.
 */
#include "catalogue/pagereader.h"

#include "catalogue/catalogue.h"
#include "library/database.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(pagelog, "sunnyleaf.catalogue", QtWarningMsg)

namespace {

struct pageread
{
    bool read = false;
    QList<ContentItem> items;
};

} // namespace

pagereader::pagereader(QObject *parent)
    : QObject(parent)
    , statement(catalogue::pagestatement)
    , reads(QStringLiteral("pagereader"))
{
}

pagereader::~pagereader() = default;

pagereader *pagereader::shared()
{
    // Dies with the application object; the pointer then reads null.
    static QPointer<pagereader> reader;
    if (!reader && QCoreApplication::instance())
        reader = new pagereader(QCoreApplication::instance());
    return reader;
}

void pagereader::setstatement(const QString &text)
{
    statement = text;
}

quint64 pagereader::request(const QObject *asker, int dir, int number, int size)
{
    const quint64 id = ++lastid;
    // The offset comes from the page number: page 3 of size 20 skips 40 rows. The qint64 keeps the
    // product from overflowing int.
    const QVariantList values{QString::number(dir), (qint64(number) - 1) * size, qint64(size)};
    reads.run(
        asker, this,
        [this, id, sql = statement, values, dir, number, size](offthread::job &job) {
            pageread result;
            const catalogue::readoutcome outcome = catalogue::readrows(
                sql, values, job.stopflag(), [&] { job.post([this, id] { emit started(id); }); },
                [&](const QSqlQuery &query) {
                    // A page is at most `size` rows, whatever the statement.
                    if (result.items.size() >= size)
                        return false;
                    result.items.append(database::readitem(query));
                    return result.items.size() < size;
                });
            // A read stopped by a newer request is only counted. Its rows are returned as they
            // are, with read still false.
            if (job.stopped()) {
                ++stopped;
                return result;
            }
            result.read = outcome.complete;
            // A failed or partial read yields no items, so an asker never shows half a page.
            if (!result.read) {
                qCWarning(pagelog) << "page" << number << "of category" << dir << "unread:" << outcome.error;
                result.items.clear();
            }
            return result;
        },
        [this, id](const pageread &result) { emit page(id, result.read, result.items); });
    return id;
}

void pagereader::forget(const QObject *asker)
{
    reads.drop(asker);
}
