// Times what a play list of a whole big category costs the window: a tile
// click that replaces a long list (the clicked row alone, then the category
// around it once read, each with the view laid out and painted: the longest
// GUI block), the rows restored at start, a save (on the saver's thread), the teardown of a
// long list on the way out, and the read at the next start (off the GUI
// thread). Each figure is printed beside the same step for a demo-sized list
// of 20 rows, measured in the same run; the click also for a category of
// 66,000 rows.
// Usage: bench_playlist [ROWS] (default 1000000). Run it with
// QT_QPA_PLATFORM=offscreen or on a display.
#include "bench/median.h"
#include "library/userlibrary.h"
#include "playback/playlistmodel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QListView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

QTextStream out(stdout);

// Median of what several runs of `work` report, in milliseconds.
double medianof(int runs, const std::function<double()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(work());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

playlisttable category(int rows)
{
    playlisttable table;
    for (int i = 0; i < rows; ++i)
        table.append(QStringLiteral("儿歌 %1").arg(i), QStringLiteral("/swf/5/%1.swf").arg(i));
    return table;
}

void row(const QString &what, double ms, const QString &floorwhat, double floorms)
{
    out << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(9) << Qt::right << QString::number(ms, 'f', 1)
        << qSetFieldWidth(0) << " ms   floor (" << floorwhat << ") " << QString::number(floorms, 'f', 2) << " ms\n";
    out.flush();
}

// The player page's list as far as drawing it goes.
struct listpage
{
    playlistmodel model;
    QListView view;

    listpage()
    {
        view.setUniformItemSizes(true);
        // As the player's list: a slice of the rows laid out per pass.
        view.setLayoutMode(QListView::Batched);
        view.setBatchSize(20000);
        view.setStyleSheet(QStringLiteral("QListView{background:#171a1d;color:#a9cbfe;border:none;}"
                                          "QListView::item{height:26px;}"));
        view.setModel(&model);
        view.resize(150, 560);
        view.show();
    }
    void setcurrent(int row)
    {
        view.selectionModel()->setCurrentIndex(model.index(row), QItemSelectionModel::ClearAndSelect);
    }
};

// Runs the steps one after another from the event loop, the loop running in
// between and for a while after, and returns the longest time it was held up.
double longestblock(const QList<std::function<void()>> &steps)
{
    QElapsedTimer clock;
    clock.start();
    double longest = 0;
    qint64 last = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, (now - last) / 1e6);
        last = now;
    });
    QEventLoop loop;
    watch.start();
    int delay = 50;
    for (const auto &step : steps) {
        QTimer::singleShot(delay, step);
        delay += 100;
    }
    QTimer::singleShot(delay + 200, &loop, &QEventLoop::quit);
    loop.exec();
    return longest;
}

struct figures
{
    double click = 0, restore = 0, save = 0, quit = 0, load = 0;
};

figures measure(int rows, int rounds)
{
    const playlisttable entries = category(rows);
    const int at = rows / 2;
    const QString name = entries.name(at);
    const QString key = entries.key(at);
    figures f;
    {
        listpage page;
        // A long list is there, scrolled to its current row, when a tile
        // is clicked: the clicked row alone, then its category around it.
        f.click = medianof(rounds, [&] {
            page.model.replace(entries);
            page.setcurrent(rows - 1);
            QCoreApplication::processEvents();
            return longestblock({[&] {
                                     playlisttable one;
                                     one.append(name, key);
                                     page.model.replace(one);
                                     page.setcurrent(0);
                                 },
                                 // The loader finds the row on its thread.
                                 [&] { page.setcurrent(page.model.around(entries, key, at)); }});
        });
        if (page.model.count() != rows || page.view.currentIndex().row() != at)
            out << "bench_playlist: the click went wrong\n";
        f.restore = medianof(rounds, [&] {
            page.model.clear();
            QCoreApplication::processEvents();
            return longestblock({[&] { page.model.append(entries); }});
        });
    }
    f.save = medianms(rounds, [&] { userlibrary::saveplaylisttable(entries); });
    // The quit's road for a list that is there: it was saved as it changed,
    // so the page just goes.
    f.quit = medianof(rounds, [&] {
        auto page = std::make_unique<listpage>();
        page->model.replace(entries);
        page->setcurrent(at);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        page.reset();
        return t.nsecsElapsed() / 1e6;
    });
    qsizetype back = 0;
    f.load = medianms(rounds, [&] { back = userlibrary::loadplaylisttable().size(); });
    if (back != rows)
        out << "bench_playlist: read back " << back << " rows of " << rows << "\n";
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    userlibrary::createuserdb();

    const figures demo = measure(20, 5);
    const figures mid = measure(66000, 3);
    const figures big = measure(rows, 3);
    const QString floor = QStringLiteral("20 rows");
    out << "play list of " << rows << " rows (medians)\n";
    row(QStringLiteral("tile click replacing the list, GUI block"), big.click, floor, demo.click);
    row(QStringLiteral("  the same, 66000 rows"), mid.click, floor, demo.click);
    row(QStringLiteral("rows restored at start, GUI block"), big.restore, floor, demo.restore);
    row(QStringLiteral("save (transaction, saver thread)"), big.save, floor, demo.save);
    row(QStringLiteral("quit: tear the list down"), big.quit, floor, demo.quit);
    row(QStringLiteral("read at start (worker thread)"), big.load, floor, demo.load);
    return 0;
}
