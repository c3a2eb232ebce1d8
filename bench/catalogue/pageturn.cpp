// Longest GUI-thread stall of a category page turn deep in the biggest
// category of a generated catalogue, with and without the index on dir,
// beside the floor of the same run: a click on an empty spot of the same page.
// A 1 ms heartbeat timer on the GUI thread records the longest gap between
// its ticks from just before the click until 300 ms after the tiles are in
// place; a gap is how long the window could not answer. The floor's click is
// watched as long as the turn before it.
//
// Usage: bench_pageturn [ROWS] [ROUNDS]   (default 1000000 rows, 3 rounds)
// Needs a display (xvfb-run is fine). Thumbnails go to a closed loopback
// port, so their loads fail at once, as a host that is down would make them.
#include "catalogue/catalogue.h"
#include "catalogue/griditem.h"
#include "catalogue/griditemarea.h"
#include "catalogue/tilehost.h"
#include "bench/catalogues.h"
#include "library/userlibrary.h"
#include "res/resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QTextStream out(stdout);

// What the main window does for a page: showpage refreshes its tiles.
class benchhost : public tilehost
{
public:
    griditemarea *page = nullptr;
    void setplaylist(const QList<playlistentry> &, int) override {}
    void appendtoplaylist(const QString &, const QString &) override {}
    mainpage shownmainpage() const override { return mainpage::categorystack; }
    void showmainpage(mainpage) override {}
    void queuecategory(int, const QString &) override {}
    QList<griditemarea *> categorypages() const override { return {page}; }
    griditemarea *currentcategorypage() const override { return page; }
    int pageindexof(const QString &) const override { return -1; }
    void showpage(int) override { page->refreshtiles(true); }
    void refreshpage() override {}
    void adplay(int) override {}
    void play(int) override {}
    void gotoaudiolayer(const QString &, const QString &) override {}
    void closeplaylistpanel() override {}
    void tellunavailable(const QString &) override {}
    downloadqueue *downloads() override { return nullptr; }
};

struct outcome
{
    double stallms = 0;
    double shownms = -1; // click to tiles in place
};

// Runs `act` from the event loop and measures until `done` holds and 300 ms
// more have passed (a minute at most).
outcome measure(const std::function<void()> &act, const std::function<bool()> &done)
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    qint64 actedat = -1;
    qint64 doneat = -1;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
        if (actedat < 0)
            return;
        if (doneat < 0 && done())
            doneat = now;
        if ((doneat >= 0 && now - doneat > 300'000'000) || now - actedat > 60'000'000'000)
            loop.quit();
    });
    beat.start();
    QTimer::singleShot(20, [&] {
        actedat = clock.nsecsElapsed();
        act();
    });
    loop.exec();
    outcome result;
    result.stallms = worst / 1e6;
    if (doneat >= 0)
        result.shownms = (doneat - actedat) / 1e6;
    return result;
}

void click(QWidget *widget, QPoint at)
{
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double worstof(const std::vector<double> &v)
{
    return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

QString ms(double v)
{
    return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', 1) + QStringLiteral(" ms");
}

void line(const QString &what, const QString &floor, const QString &figure, const QString &goal)
{
    out << qSetFieldWidth(46) << Qt::left << what << qSetFieldWidth(14) << Qt::right << floor << figure
        << qSetFieldWidth(12) << goal << qSetFieldWidth(0) << "\n";
    out.flush();
}

void run(const QString &label, int rounds)
{
    const QList<directoryentry> entries = catalogue::readdirectory();
    categorysummary biggest;
    QString bigdir;
    catalogue::summarise(entries, 20, [&](int index, const categorysummary &s) {
        if (s.count > biggest.count) {
            biggest = s;
            bigdir = entries.at(index).dir;
        }
    });
    userlibrary::createuserdb();
    QDir().mkpath(QStringLiteral("cache"));

    benchhost host;
    tilehost::setcurrent(&host);
    auto *page = new griditemarea(bigdir);
    host.page = page;
    page->fill(biggest);
    page->resize(760, 600);
    page->show();
    settle(500);
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    settle(200);

    const int lastpage = page->pagecount;
    out << "\n" << label << ": category " << bigdir << ", " << biggest.count << " rows, " << lastpage << " pages\n";

    int turns = 0;
    QObject::connect(page, &griditemarea::turned, page, [&turns] { ++turns; });
    auto turnto = [&](const std::function<void()> &act) {
        const int before = turns;
        return measure(act, [&turns, before] { return turns > before; });
    };
    // The floor is watched as long as the turn before it took to show its
    // tiles: the longer a window is watched, the likelier a stall from the
    // rest of a busy machine.
    auto emptyclick = [&](double watchms) {
        QWidget *view = page->viewport();
        QElapsedTimer since;
        return measure(
            [view, &since] {
                since.start();
                click(view, QPoint(view->width() - 5, view->height() - 5));
            },
            [&since, watchms] { return since.isValid() && since.elapsed() >= watchms; });
    };

    std::vector<double> floors, middles, lasts, nexts, shown, before;
    for (int r = 0; r < rounds; ++r) {
        const int middle = lastpage / 2 + r * 7;
        outcome o = turnto([page, middle] { page->changepage(middle); });
        middles.push_back(o.stallms);
        shown.push_back(o.shownms);
        floors.push_back(emptyclick(o.shownms).stallms);
        QPushButton *next = page->pagebuttons.constLast();
        o = turnto([next] { click(next, QPoint(5, 5)); });
        nexts.push_back(o.stallms);
        floors.push_back(emptyclick(o.shownms).stallms);
        const int last = lastpage - r;
        o = turnto([page, last] { page->changepage(last); });
        lasts.push_back(o.stallms);
        shown.push_back(o.shownms);
        floors.push_back(emptyclick(o.shownms).stallms);
        // What a turn held the window for when the statement ran on it.
        QElapsedTimer clock;
        clock.start();
        catalogue::querypage(bigdir.toInt(), middle + 1, 20);
        before.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double floor = median(floors);
    line(QStringLiteral("figure (median of %1 rounds)").arg(rounds), QStringLiteral("floor"), QStringLiteral("turn"),
         QStringLiteral("goal"));
    line(QStringLiteral("GUI stall, turn to a middle page"), ms(floor), ms(median(middles)), QStringLiteral("<= 16 ms"));
    line(QStringLiteral("GUI stall, turn to the last pages"), ms(floor), ms(median(lasts)), QStringLiteral("<= 16 ms"));
    line(QStringLiteral("GUI stall, 下一页 from a middle page"), ms(floor), ms(median(nexts)), QStringLiteral("<= 16 ms"));
    std::vector<double> all = middles;
    all.insert(all.end(), lasts.begin(), lasts.end());
    all.insert(all.end(), nexts.begin(), nexts.end());
    line(QStringLiteral("GUI stall, worst of all turns"), ms(worstof(floors)), ms(worstof(all)), QStringLiteral("<= 16 ms"));
    line(QStringLiteral("click to tiles shown, deep turns"), QString(), ms(median(shown)), QString());
    line(QStringLiteral("the statement alone, on the GUI thread"), QString(), ms(median(before)),
         QStringLiteral("(before)"));
    out << "(floor: a click on an empty spot of the same page, same run, watched as long as the turn before it)\n";

    tilehost::setcurrent(nullptr);
    delete page;
}

} // namespace

int main(int argc, char **argv)
{
    // Thumbnails from a closed loopback port: no traffic leaves the machine.
    qputenv("SUNNYLEAF_IMAGE_HOST", "http://127.0.0.1:9");
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    QLoggingCategory::setFilterRules(QStringLiteral("sunnyleaf.net=false\nsunnyleaf.thumbnails=false"));
    const QStringList args = app.arguments().mid(1);
    const qint64 rows = args.size() > 0 ? args.at(0).toLongLong() : 1000000;
    const int rounds = std::max(1, args.size() > 1 ? args.at(1).toInt() : 3);

    QTemporaryDir indexed;
    QTemporaryDir bare;
    gensummary summary;
    QString error;
    if (!makecatalogue(indexed.path(), rows, &summary, &error)) {
        out << "bench_pageturn: " << error << "\n";
        return 1;
    }
    out << "catalogue of " << summary.rows << " rows\n";
    // The same file without the indexes a host may leave out.
    const QString copy = bare.filePath(QStringLiteral("Data.db"));
    if (!QFile::copy(indexed.filePath(QStringLiteral("Data.db")), copy)) {
        out << "bench_pageturn: cannot copy the catalogue\n";
        return 1;
    }
    dropdirindexes(copy);

    QDir::setCurrent(indexed.path());
    run(QStringLiteral("with the index on dir"), rounds);
    QDir::setCurrent(bare.path());
    run(QStringLiteral("without the index on dir"), rounds);
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
