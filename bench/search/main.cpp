// Times typing and searching on a large generated catalogue, with the window
// running: per keystroke the time from the key to the popup and the longest
// stall of the GUI thread, and for a search with thousands of hits the time to
// the first tiles on screen. Each figure is printed beside its floor, the
// statement's own time measured in the same run on the same catalogue.
// With --memory, a one-letter search instead: the peak memory of the process
// that runs it, which is a fresh one, so the catalogue's generation does not
// count.
// Usage: bench_search [ROWS] [--memory [TERM]] (default 1000000 rows, "第").
#include "bench/median.h"
#include "catalogue/catalogue.h"
#include "catalogue/searchworker.h"
#include "bench/catalogues.h"
#include "catalogue/griditem.h"
#include "pages/searchbar.h"
#include "pages/uisearch.h"
#include "res/resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QTextStream out(stdout);

// The longest time the GUI thread did not come back to its event loop, seen
// by a 1 ms timer.
class stallwatch : public QObject
{
public:
    stallwatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, [this] {
            const double now = clock.nsecsElapsed() / 1e6;
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void start()
    {
        clock.start();
        last = 0;
        longest = 0;
        timer.start();
    }
    double stop()
    {
        timer.stop();
        const double now = clock.nsecsElapsed() / 1e6;
        return std::max(longest, now - last);
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    double last = 0;
    double longest = 0;
};

// Runs the event loop until `done` holds, at most `ms`.
void waitfor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

QString fixed(double value)
{
    return QString::number(value, 'f', 1);
}

// A field of /proc/self/status in MiB ("VmHWM" the peak resident size).
double statusmib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// In the child: the search of `term` on the catalogue in the current folder
// as the window runs it, worker to page, or (`aslist`) the catalogue's own
// list of ContentItems for comparison. Prints the peak memory.
int measure(const QString &term, bool aslist)
{
    const double before = statusmib("VmHWM");
    QElapsedTimer clock;
    clock.start();
    qsizetype hits = 0;
    qsizetype songs = 0;
    double stall = 0;
    qsizetype tiles = 0;
    QString lastname;
    if (aslist) {
        hits = catalogue::searchitems(term).value_or(QList<ContentItem>()).size();
    } else {
        QWidget window;
        window.resize(900, 700);
        auto *edit = new QLineEdit(&window);
        auto *area = new QScrollArea(&window);
        area->setGeometry(0, 100, 900, 600);
        area->setWidgetResizable(true);
        auto *page = new uisearch;
        area->setWidget(page);
        searchbar bar(&window, edit, page);
        window.show();
        bool filled = false;
        QObject::connect(page, &uisearch::filled, [&] { filled = true; });
        QObject::connect(bar.searcher(), &searchworker::items, page,
                         [&](quint64, const QString &, bool, const searchhits &found) {
                             out << "  (hits arrived: " << found.size() << " hits, " << fixed(found.bytes() / 1048576.0)
                                 << " MiB packed; peak so far " << fixed(statusmib("VmHWM")) << " MiB, now "
                                 << fixed(statusmib("VmRSS")) << " MiB)\n";
                         });
        edit->setText(term);
        stallwatch watch;
        watch.start();
        bar.search();
        waitfor([&] { return filled; }, 600000);
        stall = watch.stop();
        hits = page->count(0) + page->count(1) + page->count(2) + page->count(3);
        // The last row, to show it is there.
        page->scrollbar(0)->setValue(page->scrollbar(0)->maximum());
        waitfor([&] { return !page->filling(); }, 60000);
        tiles = page->tiles.size();
        lastname = tiles ? page->tiles.constLast()->name : QString();
        songs = page->count(0);
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    out << (aslist ? "  catalogue list of ContentItems" : "  worker to page (packed hits)  ") << "  " << hits
        << " hits in " << QString::number(seconds, 'f', 1) << " s, peak resident " << fixed(statusmib("VmHWM"))
        << " MiB (" << fixed(before) << " MiB before), now " << fixed(statusmib("VmRSS")) << " MiB";
    if (!aslist)
        out << ", longest stall " << fixed(stall) << " ms, " << tiles << " tiles at the last row, last \""
            << lastname << "\" of " << songs << " songs";
    out << "\n";
    out.flush();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No thumbnails fetched: nothing listens there.
    qputenv("SUNNYLEAF_IMAGE_HOST", "http://127.0.0.1:9");
    qputenv("QT_LOGGING_RULES", "sunnyleaf.net.warning=false");
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args.at(1).startsWith(QLatin1String("--child"))) {
        QDir::setCurrent(args.at(2));
        return measure(args.at(3), args.at(1) == QLatin1String("--child-list"));
    }
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const qsizetype memoryat = args.indexOf(QStringLiteral("--memory"));

    QTemporaryDir dir;
    gensummary summary;
    QString error;
    if (!makecatalogue(dir.path(), rows, &summary, &error)) {
        out << "bench_search: " << error << "\n";
        return 1;
    }
    QDir::setCurrent(dir.path());
    QDir().mkdir(QStringLiteral("cache"));
    out << "catalogue of " << summary.rows << " rows\n";

    if (memoryat > 0) {
        const QString term = args.value(memoryat + 1, QStringLiteral("第"));
        out << "search \"" << term << "\", each in a process of its own:\n";
        out.flush();
        for (const char *mode : {"--child", "--child-list"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), dir.path(), term});
            child.waitForFinished(-1);
        }
        return 0;
    }

    QWidget window;
    window.resize(900, 700);
    auto *edit = new QLineEdit(&window);
    edit->setGeometry(600, 30, 135, 24);
    auto *area = new QScrollArea(&window);
    area->setGeometry(0, 100, 900, 600);
    area->setWidgetResizable(true);
    auto *page = new uisearch;
    area->setWidget(page);
    searchbar bar(&window, edit, page);
    QObject::connect(edit, &QLineEdit::textEdited, &bar, &searchbar::textedited);
    window.show();
    waitfor([] { return false; }, 200);

    stallwatch watch;

    // Typing a word, one key after the popup of the previous one.
    // A common word (the statement stops at seven names) and a rare one (it
    // reads the whole table).
    for (const QString &word : {QStringLiteral("小星星"), QStringLiteral("zqx")}) {
    edit->clear();
    out << "\nper keystroke of \"" << word << "\"        statement (floor)   key to popup   ratio (goal <= 1.2)"
        << "   longest stall (goal <= 16 ms)\n";
    QString typed;
    for (const QChar letter : word) {
        typed += letter;
        const double floor = medianms(3, [&] { catalogue::suggestnames(typed); });
        int shown = -1;
        QString answered;
        const auto connection = QObject::connect(&bar, &searchbar::suggestionsshown,
                                                 [&](const QString &text, int count) {
                                                     answered = text;
                                                     shown = count;
                                                 });
        // Three times each, the edit set back to the text before the key; the
        // median time and the longest stall count.
        std::vector<double> times;
        double stall = 0;
        for (int run = 0; run < 3; ++run) {
            edit->setText(typed.chopped(1));
            answered.clear();
            QElapsedTimer clock;
            watch.start();
            QTimer::singleShot(0, [&] {
                clock.start();
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
                QApplication::sendEvent(edit, &press);
            });
            waitfor([&] { return answered == typed; }, 30000);
            times.push_back(clock.nsecsElapsed() / 1e6);
            waitfor([] { return false; }, 30);
            stall = std::max(stall, watch.stop());
        }
        std::sort(times.begin(), times.end());
        const double topopup = times[1];
        QObject::disconnect(connection);
        out << "  \"" << typed << "\" (" << shown << " names)" << QString(18 - typed.size() * 2, QLatin1Char(' '))
            << fixed(floor) << " ms" << QString(12, QLatin1Char(' ')) << fixed(topopup) << " ms      "
            << QString::number(topopup / floor, 'f', 2) << QString(22, QLatin1Char(' ')) << fixed(stall) << " ms\n";
        out.flush();
    }
    }

    // A fast typist: a key every 40 ms, so most statements are superseded.
    for (const QString &word : {QStringLiteral("小星星"), QStringLiteral("zqx")}) {
        edit->clear();
        QString answered;
        const auto connection = QObject::connect(&bar, &searchbar::suggestionsshown,
                                                 [&](const QString &text, int) { answered = text; });
        watch.start();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < word.size(); ++i) {
            QTimer::singleShot(40 * i, [&, i] {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(word.at(i)));
                QApplication::sendEvent(edit, &press);
                if (i == word.size() - 1)
                    clock.restart();
            });
        }
        waitfor([&] { return answered == word; }, 30000);
        const double topopup = clock.nsecsElapsed() / 1e6;
        const double stall = watch.stop();
        QObject::disconnect(connection);
        const double floor = medianms(3, [&] { catalogue::suggestnames(word); });
        out << "  \"" << word << "\" typed at 40 ms a key: last key to popup " << fixed(topopup) << " ms (statement " << fixed(floor)
            << " ms), longest stall " << fixed(stall) << " ms, statements stopped "
            << bar.suggester()->interruptions() << "\n";
    }

    // A search with thousands of hits.
    QString term;
    qsizetype hits = 0;
    for (const QString &candidate : {QStringLiteral("小星星"), QStringLiteral("儿歌"), QStringLiteral("小")}) {
        hits = catalogue::searchitems(candidate).value_or(QList<ContentItem>()).size();
        term = candidate;
        if (hits > 5000)
            break;
    }
    const double searchfloor = medianms(3, [&] { catalogue::searchitems(term); });
    edit->setText(term);
    bool filled = false;
    QObject::connect(page, &uisearch::filled, [&] { filled = true; });
    QElapsedTimer clock;
    double firstshown = -1;
    watch.start();
    clock.start();
    bar.search();
    waitfor([&] { return page->loadsstarted() > 0; }, 60000);
    firstshown = clock.nsecsElapsed() / 1e6;
    waitfor([&] { return filled; }, 600000);
    const double alltiles = clock.nsecsElapsed() / 1e6;
    const double stall = watch.stop();
    out << "\nsearch \"" << term << "\" (" << hits << " hits, " << page->tiles.size() << " tiles)\n"
        << "  statement (floor)            " << fixed(searchfloor) << " ms\n"
        << "  to first tiles on screen     " << fixed(firstshown) << " ms   ratio "
        << QString::number(firstshown / searchfloor, 'f', 2) << "\n"
        << "  to the last tile placed      " << fixed(alltiles) << " ms\n"
        << "  longest stall                " << fixed(stall) << " ms (goal <= 16 ms)\n"
        << "  thumbnail loads started      " << page->loadsstarted() << "\n";

    // Scrolling the result: to the last row at once, then back up a wheel
    // notch (a row) per frame.
    QScrollBar *scroller = page->scrollbar(0);
    waitfor([&] { return scroller->maximum() > 0; }, 10000);
    watch.start();
    clock.restart();
    scroller->setValue(scroller->maximum());
    waitfor([&] { return !page->filling(); }, 60000);
    const double toend = clock.nsecsElapsed() / 1e6;
    const double endstall = watch.stop();
    const qsizetype endtiles = page->tiles.size();
    const QString lastname = page->tiles.isEmpty() ? QString() : page->tiles.constLast()->name;
    // Each step's own work, its tiles made and painted, apart from the rest
    // of the frame: its median stands against a busy machine.
    std::vector<double> steps;
    watch.start();
    for (int step = 0; step < 200; ++step) {
        QElapsedTimer one;
        one.start();
        scroller->setValue(scroller->value() - 1);
        QCoreApplication::processEvents();
        steps.push_back(one.nsecsElapsed() / 1e6);
        waitfor([] { return false; }, 16);
    }
    const double wheelstall = watch.stop();
    std::sort(steps.begin(), steps.end());
    out << "  scroll bar range             " << scroller->maximum() << " rows\n"
        << "  jump to the last row         " << fixed(toend) << " ms, longest stall " << fixed(endstall)
        << " ms (goal <= 16 ms), " << endtiles << " tiles, last \"" << lastname << "\"\n"
        << "  200 wheel steps up           longest stall " << fixed(wheelstall) << " ms (goal <= 16 ms), "
        << page->tiles.size() << " tiles; a step's work: median " << fixed(steps[steps.size() / 2]) << " ms, 90th "
        << fixed(steps[steps.size() * 9 / 10]) << " ms\n";
    out.flush();
    return 0;
}
