// Ten big downloads at once from devhost on loopback, through the downloads
// page, the scheduler and the rows, against ten curl processes fetching the
// same files in the same run. Prints the throughput of each, their ratio
// (goal >= 0.9), how much the client's memory grows while it downloads (goal:
// flat, the same for small and big files) and the longest stall of the GUI
// thread while the transfers run.
//
//   bench_download [--size MB] [--rounds N]

#include "bench/download/devhostbase.h"
#include "library/downloadtask.h"
#include "library/threadmanager.h"
#include "library/userlibrary.h"
#include "pages/downloaditem.h"
#include "pages/uidown.h"
#include "platform/processwide.h"
#include "res/resources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Each run uses this many files: one host file per number, one client row each and one curl
// process each.
constexpr int files = 10;

struct figures
{
    double seconds = 0;
    double peakgrowthmb = 0;
    double stallms = 0;
};

// Reads the second field of /proc/self/statm, the resident pages, and counts each page as 4096
// bytes. For example, 25000 pages give 102.4 MB. When the file cannot be opened, the result is 0,
// which makes every growth figure 0.
double residentmb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.value(1).toDouble() * 4096 / 1e6;
}

// Ticks every 5 ms on the GUI thread: the longest gap past that is the
// longest stall; each tick also samples the resident memory.
class watcher : public QObject
{
public:
    // The baseline is the resident size when watching begins, and growth is the highest later
    // sample above it.
    explicit watcher(double baseline)
        : base(baseline)
    {
        ticker.setInterval(5);
        ticker.setTimerType(Qt::PreciseTimer);
        connect(&ticker, &QTimer::timeout, this, [this] {
            // The gap is the time since the last tick minus the 5 ms interval. For example, a tick
            // 23 ms after the last one records an 18 ms stall.
            const double gap = clock.nsecsElapsed() / 1e6;
            clock.restart();
            longest = std::max(longest, gap - 5);
            // Memory is sampled only on ticks, so the peak is the highest sample taken rather than
            // every moment in between.
            peak = std::max(peak, residentmb());
        });
        clock.start();
        ticker.start();
    }
    double stall() const { return std::max(0.0, longest); }
    double growth() const { return std::max(0.0, peak - base); }

private:
    QTimer ticker;
    QElapsedTimer clock;
    double base = 0;
    double peak = 0;
    double longest = 0;
};

void clearfolder(const QString &path)
{
    QDir(path).removeRecursively();
}

// The client: ten rows queued on a shown downloads page. Through the
// scheduler (starts 100 ms apart, as the tiles do it) or all handed over at
// once.
figures runclient(const QString &prefix, bool scheduled)
{
    // The page is shown, and events are processed, before any row is queued, so the rows are added
    // to a visible page.
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    auto *page = new uidown;
    area->setWidget(page);
    area->resize(760, 500);
    area->show();
    QCoreApplication::processEvents();

    for (int i = 1; i <= files; ++i) {
        ContentItem item;
        item.dir = 1;
        item.cat = itemkind::song;
        item.name = QStringLiteral("大文件%1").arg(i);
        // The url is the prefix plus the file number, for example "/big/3.bin". This matches the
        // names that makefiles writes.
        item.url = QStringLiteral("%1/%2.bin").arg(prefix).arg(i);
        page->queuetask(item);
    }
    int done = 0;
    int failed = 0;
    QEventLoop loop;
    for (downloaditem *row : page->rows()) {
        // Every row ends either recorded or dropped. The loop quits when the two counts together
        // reach files: for example, 9 recorded and 1 dropped make 10.
        QObject::connect(row, &downloaditem::recorded, &loop, [&] {
            if (++done + failed == files)
                loop.quit();
        });
        QObject::connect(row->task(), &downloadtask::dropped, &loop, [&] {
            if (done + ++failed == files)
                loop.quit();
        });
    }

    figures out;
    // The watcher and the clock start after the rows are queued, so queuing counts in neither the
    // stall, the growth nor the time.
    watcher watch(residentmb());
    QElapsedTimer clock;
    clock.start();
    threadmanager scheduler(page->board());
    // In scheduled mode the scheduler is started and woken. Otherwise each row takes a
    // downloadslots permit and is taken over and started here, all in one pass.
    if (scheduled) {
        scheduler.start();
        downloadwakeevent.set();
    } else {
        for (downloaditem *row : page->rows()) {
            downloadslots.acquire();
            row->task()->takeover();
            row->task()->startdownload();
        }
    }
    loop.exec();
    // The time is read before scheduler.finish(), so shutting the scheduler down is not counted.
    // finish() runs in both modes.
    out.seconds = clock.nsecsElapsed() / 1e9;
    out.peakgrowthmb = watch.growth();
    out.stallms = watch.stall();
    scheduler.finish();
    if (failed > 0)
        QTextStream(stderr) << failed << " client downloads failed\n";

    // Deleting the scroll area also deletes the page it owns. The library entries and the download
    // folder are removed so the next run starts empty and fetches every file again.
    delete area;
    for (const ContentItem &item : userlibrary::listdownloads())
        userlibrary::removedownload(item.url);
    clearfolder(QStringLiteral("download"));
    return out;
}

double runcurl(const QString &base, const QString &prefix)
{
    QDir().mkpath(QStringLiteral("curl"));
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer clock;
    clock.start();
    // All ten processes are started before any is waited for, so the time runs from the first
    // start to the last finish. Each writes into curl/ under the work folder.
    for (int i = 1; i <= files; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"),
                                                QStringLiteral("curl/%1.bin").arg(i),
                                                QStringLiteral("%1%2/%3.bin").arg(base, prefix).arg(i)});
        processes.push_back(std::move(process));
    }
    for (auto &process : processes)
        process->waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    clearfolder(QStringLiteral("curl"));
    return seconds;
}

// With an even count this picks the upper middle value: {1,2,3,4} gives 3. The count here is at
// least 1 because rounds is clamped.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool makefiles(const QString &folder, int megabytes)
{
    if (!QDir().mkpath(folder))
        return false;
    // One 1 MiB block is refilled with random words for every megabyte, so no two megabytes
    // repeat. The count passed to fillRange is in 32-bit words: 1048576 / 4 = 262144.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 1; i <= files; ++i) {
        QFile file(QStringLiteral("%1/%2.bin").arg(folder).arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        for (int m = 0; m < megabytes; ++m) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            if (file.write(block) != block.size())
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    QCommandLineParser parser;
    const QCommandLineOption sizeoption(QStringLiteral("size"), QStringLiteral("Megabytes per file."),
                                        QStringLiteral("MB"), QStringLiteral("50"));
    const QCommandLineOption roundsoption(QStringLiteral("rounds"), QStringLiteral("Runs of each."),
                                          QStringLiteral("N"), QStringLiteral("3"));
    parser.addOption(sizeoption);
    parser.addOption(roundsoption);
    parser.addHelpOption();
    parser.process(app);
    // The size is at least 1 MiB, and the small files are a tenth of it but at least 1. For
    // example, 50 gives 5, and 5 gives 1.
    const int megabytes = std::max(1, parser.value(sizeoption).toInt());
    const int smallmegabytes = std::max(1, megabytes / 10);
    const int rounds = std::max(1, parser.value(roundsoption).toInt());
    QTextStream out(stdout);

    QTemporaryDir work;
    QTemporaryDir hosts;
    // Any failure to create the temporary folders or write a file ends the run before devhost is
    // started.
    if (!work.isValid() || !hosts.isValid()
        || !makefiles(hosts.filePath(QStringLiteral("resource/big")), megabytes)
        || !makefiles(hosts.filePath(QStringLiteral("resource/small")), smallmegabytes)) {
        out << "cannot write the test files\n";
        return 1;
    }

    QProcess host;
    // The host serves the hosts folder, where the files sit under resource/big and resource/small.
    // Its log goes into the work folder.
    host.start(QStringLiteral(DEVHOST_EXE), {QStringLiteral("--root"), hosts.path(), QStringLiteral("--log"),
                                            work.filePath(QStringLiteral("devhost.log"))});
    const QString base = devhostresourcebase(host);
    if (base.isEmpty()) {
        out << "devhost did not start\n";
        return 1;
    }
    // The variable is set before any client run, and the work folder becomes current before the
    // user database is created in it.
    qputenv("SUNNYLEAF_RESOURCE_HOST", base.toUtf8());
    QDir::setCurrent(work.path());
    userlibrary::createuserdb();

    // A first run warms up what every later one reuses (threads, the
    // allocator's pools), so the memory figures compare like with like.
    runclient(QStringLiteral("/small"), false);
    std::vector<double> curl, scheduled, direct, stalls, growth, smallgrowth;
    for (int round = 0; round < rounds; ++round) {
        // Each round runs curl on the big files, then the client on the small files started at
        // once, then the client on the big files through the scheduler, then started at once. The
        // stall and growth figures keep the worse of the two big-file runs.
        curl.push_back(runcurl(base, QStringLiteral("/big")));
        const figures c = runclient(QStringLiteral("/small"), false);
        const figures a = runclient(QStringLiteral("/big"), true);
        const figures b = runclient(QStringLiteral("/big"), false);
        scheduled.push_back(a.seconds);
        direct.push_back(b.seconds);
        stalls.push_back(std::max(a.stallms, b.stallms));
        growth.push_back(std::max(a.peakgrowthmb, b.peakgrowthmb));
        smallgrowth.push_back(c.peakgrowthmb);
    }
    host.terminate();
    host.waitForFinished(5000);

    // This gives decimal megabytes of one run: 10 × 50 × 1048576 / 1e6 = 524.288 MB. The ratio of
    // curl's time to the client's is the client's share of curl's throughput: for example, 2.0 s
    // against 2.2 s gives 0.91.
    const double total = double(files) * megabytes * 1048576 / 1e6;
    auto rate = [&](double seconds) { return total / seconds; };
    auto fixed = [](double v) { return QString::number(v, 'f', 1); };
    out << "ten " << megabytes << " MiB files at once from devhost on loopback, median of " << rounds << " runs\n"
        << "  ten curl processes (floor)            " << fixed(rate(median(curl))) << " MB/s\n"
        << "  client, rows through the scheduler    " << fixed(rate(median(scheduled))) << " MB/s   ratio "
        << QString::number(median(curl) / median(scheduled), 'f', 2) << " (goal >= 0.9; starts are 100 ms apart)\n"
        << "  client, rows started at once          " << fixed(rate(median(direct))) << " MB/s   ratio "
        << QString::number(median(curl) / median(direct), 'f', 2) << " (goal >= 0.9)\n"
        << "  client memory growth, " << megabytes << " MiB files     " << fixed(median(growth)) << " MB\n"
        << "  client memory growth, " << smallmegabytes << " MiB files      " << fixed(median(smallgrowth))
        << " MB (goal: flat, not growing with the file size)\n"
        << "  longest GUI-thread stall              " << fixed(median(stalls)) << " ms\n";
    return 0;
}
