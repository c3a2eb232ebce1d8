// Times what a play list of a whole big category costs: filling the player's
// list around the clicked row (in slices on the GUI thread: the longest block
// and the whole fill), clearing it for the next click,
// saving it at quit and reading it back at the next start (off the GUI
// thread). Each figure is printed beside the same step for a demo-sized
// category of 20 rows, measured in the same run.
// Usage: bench_playlist [ROWS] (default 1000000). Run it with
// QT_QPA_PLATFORM=offscreen or on a display.
#include "bench/median.h"
#include "library/userlibrary.h"
#include "playback/playlistfill.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QTextStream out(stdout);

QList<playlistentry> category(int rows)
{
    QList<playlistentry> entries;
    entries.reserve(rows);
    for (int i = 0; i < rows; ++i)
        entries.append({QStringLiteral("儿歌 %1").arg(i), QStringLiteral("/swf/5/%1.swf").arg(i)});
    return entries;
}

void row(const QString &what, double ms, double floorms)
{
    out << qSetFieldWidth(40) << Qt::left << what << qSetFieldWidth(0) << QString::number(ms, 'f', 1)
        << " ms   floor (20 rows) " << QString::number(floorms, 'f', 2) << " ms\n";
    out.flush();
}

struct figures
{
    double fill = 0, filltotal = 0, clear = 0, save = 0, load = 0;
};

figures measure(int rows, QListWidget &list, int rounds)
{
    const QList<playlistentry> entries = category(rows);
    const QString clicked = entries.at(rows / 2).second;
    figures f;
    list.clear();
    list.addItem(entries.at(rows / 2).first);
    list.item(0)->setWhatsThis(clicked);
    list.setCurrentRow(0);
    // The longest single slice is what holds up the window.
    playlistfiller filler(&list);
    QEventLoop loop;
    QObject::connect(&filler, &playlistfiller::filled, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    double longest = 0;
    qint64 last = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 now = t.nsecsElapsed();
        longest = std::max(longest, (now - last) / 1e6);
        last = now;
    });
    watch.start();
    if (filler.around(entries, clicked) && filler.busy())
        loop.exec();
    watch.stop();
    longest = std::max(longest, (t.nsecsElapsed() - last) / 1e6);
    f.fill = longest;
    f.filltotal = t.nsecsElapsed() / 1e6;
    if (list.count() != rows || list.currentRow() != rows / 2)
        out << "bench_playlist: the fill went wrong\n";
    t.restart();
    list.clear();
    f.clear = t.nsecsElapsed() / 1e6;
    f.save = medianms(rounds, [&] { userlibrary::saveplaylists(entries); });
    qsizetype back = 0;
    f.load = medianms(rounds, [&] { back = userlibrary::loadplaylist().size(); });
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

    QListWidget list;
    list.setUniformItemSizes(true);
    list.resize(150, 500);
    list.show();

    const figures demo = measure(20, list, 5);
    const figures big = measure(rows, list, 3);
    out << "play list of " << rows << " rows\n";
    row(QStringLiteral("fill, longest GUI block"), big.fill, demo.fill);
    row(QStringLiteral("fill, start to end"), big.filltotal, demo.filltotal);
    row(QStringLiteral("clear for the next click (GUI)"), big.clear, demo.clear);
    row(QStringLiteral("save at quit (transaction)"), big.save, demo.save);
    row(QStringLiteral("read at start (worker thread)"), big.load, demo.load);
    return 0;
}
