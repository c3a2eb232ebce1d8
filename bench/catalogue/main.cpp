// Times the catalogue operations on a large generated catalogue and prints
// the figures: start-up's directory load, page turns, search, suggestions and
// look-ups. Usage: bench_catalogue [ROWS] (default 1000000).
#include "bench/median.h"
#include "catalogue/catalogue.h"
#include "gencontent.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QTextStream out(stdout);

void row(const QString &what, double ms, const QString &note = {})
{
    out << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(0)
        << QString::number(ms, 'f', 2) << " ms" << (note.isEmpty() ? QString() : "   " + note) << "\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;

    QTemporaryDir dir;
    genoptions options;
    options.out = dir.path();
    options.version = QStringLiteral("1.0.0.0");
    options.items = rows;
    options.catalogueonly = true;
    gensummary summary;
    QString error;
    QElapsedTimer clock;
    clock.start();
    if (!generateworld(options, [](const QString &) {}, &summary, &error)) {
        out << "bench_catalogue: " << error << "\n";
        return 1;
    }
    out << "catalogue of " << summary.rows << " rows generated in " << clock.elapsed() << " ms\n";
    QDir::setCurrent(dir.path());

    cataloguestate state;
    const double loadms = medianms(3, [&] { state = cataloguestate(); catalogue::loaddirectory(state); });
    row(QStringLiteral("loaddirectory (every category read once)"), loadms,
        QStringLiteral("%1 pages").arg(state.pages.size()));

    int bigdir = 0;
    qsizetype bigsize = 0;
    for (const auto &page : std::as_const(state.pages)) {
        if (page.rows.size() > bigsize) {
            bigsize = page.rows.size();
            bigdir = page.dir.toInt();
        }
    }
    const int lastpage = int((bigsize + 19) / 20);
    row(QStringLiteral("querypage, first page"), medianms(20, [&] { catalogue::querypage(bigdir, 1, 20); }));
    row(QStringLiteral("querypage, middle page"), medianms(20, [&] { catalogue::querypage(bigdir, lastpage / 2, 20); }));
    row(QStringLiteral("querypage, last page"), medianms(20, [&] { catalogue::querypage(bigdir, lastpage, 20); }),
        QStringLiteral("page %1 of category %2").arg(lastpage).arg(bigdir));
    row(QStringLiteral("suggestnames (common text)"), medianms(10, [] { catalogue::suggestnames(QStringLiteral("儿歌")); }));
    row(QStringLiteral("suggestnames (no match)"), medianms(5, [] { catalogue::suggestnames(QStringLiteral("zzzz")); }));
    qsizetype hits = 0;
    const double searchms = medianms(5, [&] {
        hits = catalogue::searchitems(QStringLiteral("小星星")).value_or(QList<ContentItem>()).size();
    });
    row(QStringLiteral("searchitems (common text)"), searchms, QStringLiteral("%1 hits").arg(hits));
    const QString url = state.pages.isEmpty() || state.pages.first().rows.isEmpty() ? QString()
                                                                                    : state.pages.first().rows.first().url;
    row(QStringLiteral("finditem"), medianms(20, [&] { catalogue::finditem(url); }));
    row(QStringLiteral("findcat"), medianms(20, [&] { catalogue::findcat(url); }));
    return 0;
}
