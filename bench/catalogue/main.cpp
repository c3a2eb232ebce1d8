// Times the catalogue operations on a large generated catalogue and prints
// the figures: start-up's directory load, page turns, search, suggestions and
// look-ups. Usage: bench_catalogue [ROWS] [--no-dir-index] (default 1000000
// rows; the option drops the generator's index on dir, as a catalogue from
// the update host may come without it).
#include "bench/median.h"
#include "catalogue/catalogue.h"
#include "bench/catalogues.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// One stdout stream is shared by every figure printed below.
QTextStream out(stdout);

void row(const QString &what, double ms, const QString &note = {})
{
    // The label is left-aligned in 44 columns. The width is reset to 0 before the number, so only
    // the label is padded, and the time shows two decimals.
    out << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(0)
        << QString::number(ms, 'f', 2) << " ms" << (note.isEmpty() ? QString() : "   " + note) << "\n";
    // Each row is flushed as soon as it is measured, so figures appear during a long run rather
    // than all at the end.
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool noindex = args.contains(QStringLiteral("--no-dir-index"));
    qint64 rows = 1000000;
    // Any argument that does not start with "--" is taken as the row count, and the last such
    // argument wins. For example, "5000 --no-dir-index" gives 5000 rows without the index, and a
    // word that is not a number gives 0.
    for (const QString &arg : args) {
        if (!arg.startsWith(QLatin1String("--")))
            rows = arg.toLongLong();
    }

    QTemporaryDir dir;
    gensummary summary;
    QString error;
    QElapsedTimer clock;
    clock.start();
    if (!makecatalogue(dir.path(), rows, &summary, &error)) {
        out << "bench_catalogue: " << error << "\n";
        return 1;
    }
    out << "catalogue of " << summary.rows << " rows generated in " << clock.elapsed() << " ms\n";
    // After this call, the relative "Data.db" below names the generated file.
    QDir::setCurrent(dir.path());
    if (noindex) {
        dropdirindexes(QStringLiteral("Data.db"));
        out << "without the index on dir\n";
    }

    QList<directoryentry> entries;
    // The lambda assigns to entries on every run, so the directory from the last run is the one
    // the steps below use.
    const double directoryms = medianms(3, [&] { entries = catalogue::readdirectory(); });
    row(QStringLiteral("readdirectory"), directoryms, QStringLiteral("%1 categories").arg(entries.size()));
    int bigdir = 0;
    qsizetype bigsize = 0;
    // Only the first page is summarised here. The loop keeps the category with the highest count,
    // and strict ">" keeps the first one on a tie; if every count is 0, bigdir stays 0.
    const double summaryms = medianms(3, [&] {
        catalogue::summarise(entries, 20, [&](int index, const categorysummary &s) {
            if (s.count > bigsize) {
                bigsize = s.count;
                bigdir = entries.at(index).dir.toInt();
            }
        });
    });
    row(QStringLiteral("summarise (first pages and counts)"), summaryms);
    qsizetype listed = 0;
    const double listms =
        medianms(3, [&] { listed = catalogue::categoryplaylist(bigdir).value_or(playlisttable()).size(); });
    row(QStringLiteral("categoryplaylist, biggest category"), listms, QStringLiteral("%1 entries").arg(listed));
    // This rounds up to whole pages of 20. For example, 41 rows give (41+19)/20 = 3 pages, and
    // pages are numbered from 1.
    const int lastpage = int((bigsize + 19) / 20);
    row(QStringLiteral("querypage, first page"), medianms(20, [&] { catalogue::querypage(bigdir, 1, 20); }));
    row(QStringLiteral("querypage, middle page"), medianms(20, [&] { catalogue::querypage(bigdir, lastpage / 2, 20); }));
    row(QStringLiteral("querypage, last page"), medianms(20, [&] { catalogue::querypage(bigdir, lastpage, 20); }),
        QStringLiteral("page %1 of category %2").arg(lastpage).arg(bigdir));
    // The common text and the text with no match time both ends of the suggestion search.
    row(QStringLiteral("suggestnames (common text)"), medianms(10, [] { catalogue::suggestnames(QStringLiteral("儿歌")); }));
    row(QStringLiteral("suggestnames (no match)"), medianms(5, [] { catalogue::suggestnames(QStringLiteral("zzzz")); }));
    qsizetype hits = 0;
    const double searchms = medianms(5, [&] {
        hits = catalogue::searchitems(QStringLiteral("小星星")).value_or(QList<ContentItem>()).size();
    });
    row(QStringLiteral("searchitems (common text)"), searchms, QStringLiteral("%1 hits").arg(hits));
    // The first item of the biggest category supplies the url for both look-ups. When that
    // category is empty, the url is empty.
    const QList<ContentItem> first = catalogue::querypage(bigdir, 1, 1);
    const QString url = first.isEmpty() ? QString() : first.first().url;
    row(QStringLiteral("finditem"), medianms(20, [&] { catalogue::finditem(url); }));
    row(QStringLiteral("findcat"), medianms(20, [&] { catalogue::findcat(url); }));
    return 0;
}
