// Measures the Flash control as the player page uses it: the time from
// setting "Movie" to the first frame (first movie, later movies), the CPU
// of the whole program (this process and the web engine's helpers) while a
// movie plays, when it is halted at its end and when it is stopped, and the
// memory (PSS) of the program at each stage.
//
// Run under a display, e.g. (as root, without a GPU)
//   QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
//   xvfb-run -a -s "-screen 0 1280x800x24" bench/flash/bench_flash

#include "devhost.h"
#include "moviemaker.h"
#include "web/flashcontrol.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Spins a local event loop for MS milliseconds so timers, signals and the web engine keep working
// while the benchmark waits; the timer's context is the loop, so it quits only that loop.
void run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Polls COND every 5 ms through run() until it holds, giving false once more than TIMEOUTMS have
// passed; a condition already true returns at once.
template <typename Cond>
bool waitfor(Cond cond, int timeoutms)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > timeoutms)
            return false;
        run(5);
    }
    return true;
}

QByteArray readproc(const QString &path)
{
    QFile f(path);
    // An unreadable file, such as one of a process that has exited, gives an empty array rather
    // than an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// This process and every process below it (the web engine's zygote,
// renderers, GPU and utility processes).
QList<qint64> family()
{
    const qint64 self = QCoreApplication::applicationPid();
    QHash<qint64, qint64> parent;
    // Maps each numeric /proc entry to its parent PID; non-numeric entries such as "self" fail
    // toLongLong and are skipped.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        const QByteArray stat = readproc(QStringLiteral("/proc/%1/stat").arg(pid));
        // "pid (comm) state ppid ...": the name may hold spaces, so read after ')'.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // After ") " the fields are the state and then the parent PID, so index 1 is the parent.
        if (fields.size() > 1)
            parent.insert(pid, fields.at(1).toLongLong());
    }
    QList<qint64> out{self};
    // Breadth-first walk: out grows while it is scanned, so the children of each added PID are
    // found in turn, and the contains check keeps a PID from being listed twice.
    for (qsizetype i = 0; i < out.size(); ++i)
        for (auto it = parent.cbegin(); it != parent.cend(); ++it)
            if (it.value() == out.at(i) && !out.contains(it.key()))
                out.append(it.key());
    return out;
}

// CPU time in nanoseconds of all threads of PID.
qint64 cpuns(qint64 pid)
{
    qint64 total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    // Sums the first schedstat field of each thread, its time on the CPU in nanoseconds; a thread
    // that vanished between listing and reading adds 0.
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        total += readproc(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong();
    return total;
}

qint64 familycpu()
{
    qint64 total = 0;
    // family() is scanned afresh on each call, so the set of processes can differ between two
    // readings.
    for (qint64 pid : family())
        total += cpuns(pid);
    return total;
}

// Proportional set size in kB, summed over the family.
struct memory
{
    // own is this process's PSS and helpers the sum over every other family member, both in kB.
    qint64 own = 0;
    qint64 helpers = 0;
    // Counts the Pss lines found, one per readable smaps_rollup with this process included; print
    // subtracts one for the helpers.
    int processes = 0;
};

memory familymemory()
{
    memory m;
    const qint64 self = QCoreApplication::applicationPid();
    for (qint64 pid : family()) {
        const QByteArray rollup = readproc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        for (const QByteArray &line : rollup.split('\n')) {
            if (!line.startsWith("Pss:"))
                continue;
            // A line reads like "Pss:   1234 kB": after the tag and trimming, the first word is
            // the number.
            const qint64 kb = line.mid(4).trimmed().split(' ').value(0).toLongLong();
            (pid == self ? m.own : m.helpers) += kb;
            ++m.processes;
        }
    }
    return m;
}

// Percent of one core used by the program over MS milliseconds.
double cpuover(int ms)
{
    const qint64 before = familycpu();
    QElapsedTimer clock;
    clock.start();
    run(ms);
    const qint64 used = familycpu() - before;
    // Family CPU time over wall time: 2.5e9 ns used across all processes during 5e9 ns gives 50,
    // and values above 100 mean more than one core was busy.
    return 100.0 * double(used) / (double(clock.nsecsElapsed()));
}

void print(const char *what, const memory &m)
{
    std::printf("  %-34s %7.1f MB  (this process %.1f MB, %d helper processes %.1f MB)\n", what,
                (m.own + m.helpers) / 1024.0, m.own / 1024.0, m.processes - 1, m.helpers / 1024.0);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    // Sorting and then taking index size/2 gives the upper middle for even counts: {3,1,4,2} sorts
    // to {1,2,3,4} and gives 3. An empty list gives 0.
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    // Falls back to the build-time Ruffle path only when the variable is unset or empty, so a
    // value set outside wins.
    if (qEnvironmentVariableIsEmpty("SUNNYLEAF_RUFFLE_DIR"))
        qputenv("SUNNYLEAF_RUFFLE_DIR", SUNNYLEAF_BENCH_RUFFLE_DIR);
    registerflashscheme();
    QApplication app(argc, argv);

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Flash control figures"));
    options.addHelpOption();
    QCommandLineOption later(QStringLiteral("movies"), QStringLiteral("Later movies to time (default 6)."),
                             QStringLiteral("n"), QStringLiteral("6"));
    QCommandLineOption window(QStringLiteral("window"), QStringLiteral("Control size (default 640x480)."),
                              QStringLiteral("WxH"), QStringLiteral("640x480"));
    QCommandLineOption sample(QStringLiteral("sample"), QStringLiteral("CPU sampling time in ms (default 5000)."),
                              QStringLiteral("ms"), QStringLiteral("5000"));
    QCommandLineOption shot(QStringLiteral("screenshot"),
                            QStringLiteral("Save the screen to FILE while the long movie plays."),
                            QStringLiteral("file"));
    options.addOptions({later, window, sample, shot});
    options.process(app);
    // Clamps the options: 0 or a non-number gives one later movie and 500 ms of CPU sampling.
    const int moviecount = std::max(1, options.value(later).toInt());
    const int samplems = std::max(500, options.value(sample).toInt());
    const QStringList size = options.value(window).split(u'x');

    // The demo movies, served by the demo resource host.
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("resource/swf"));
    QStringList urls;
    QList<int> frames;
    devhost hosts;
    if (!hosts.start(root.path())) {
        std::fprintf(stderr, "cannot start the demo hosts: %s\n", qPrintable(hosts.errorstring()));
        return 1;
    }
    // Writes moviecount + 1 movies: 0.swf, a story item, is the first movie timed, and
    // 1..moviecount, song items, are the later ones; urls and frames share these indices.
    for (int i = 0; i <= moviecount; ++i) {
        demoitem item;
        item.dir = 1;
        item.filedir = 1;
        item.cat = i == 0 ? itemkind::story : itemkind::song;
        item.number = i + 1;
        const QByteArray bytes = moviemaker::movie(item, 42);
        QFile f(root.filePath(QStringLiteral("resource/swf/%1.swf").arg(i)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        urls << hosts.baseurl(devhost::resource) + QStringLiteral("/swf/%1.swf").arg(i);
        frames << moviemaker::framecount(item, 42);
    }
    // A long one for the steady-state figures.
    demoitem longest;
    longest.dir = 1;
    longest.filedir = 1;
    longest.cat = itemkind::game;
    longest.number = 99;
    {
        QFile f(root.filePath(QStringLiteral("resource/swf/long.swf")));
        f.open(QIODevice::WriteOnly);
        f.write(moviemaker::movie(longest, 42));
    }

    std::printf("Flash control benchmark (Ruffle in Qt WebEngine)\n");
    const memory bare = familymemory();
    print("before the control", bare);

    flashcontrol flash;
    if (!flash.iscreated()) {
        std::fprintf(stderr, "the player cannot be created: Ruffle not found\n");
        return 1;
    }
    // A missing or non-positive width or height in --window falls back to 640 or 480 on its own.
    flash.resize(size.value(0).toInt() > 0 ? size.value(0).toInt() : 640,
                 size.value(1).toInt() > 0 ? size.value(1).toInt() : 480);
    flash.show();
    // The control as the program has it before anything plays.
    run(4000);
    print("control shown, no movie", familymemory());
    std::printf("  %-34s %7.1f %%\n", "CPU, no movie", cpuover(samplems));

    int ready = 0;
    // Counts ready-state signals; timeload resets the count before each load and waits for the
    // first signal.
    QObject::connect(&flash, &flashcontrol::OnReadyStateChange, [&ready] { ++ready; });
    auto timeload = [&](const QString &url) -> double {
        ready = 0;
        QElapsedTimer clock;
        clock.start();
        flash.setMovie(url);
        flash.setLoop(false);
        // Gives -1 after 60 s without a signal; such a value then takes part in the median, min
        // and max below.
        if (!waitfor([&] { return ready > 0; }, 60000))
            return -1;
        return clock.nsecsElapsed() / 1e6;
    };

    std::printf("\nTime from setting Movie to the first frame\n");
    const double first = timeload(urls.first());
    std::printf("  %-34s %7.0f ms\n", "first movie", first);
    QList<double> times;
    for (int i = 1; i <= moviecount; ++i) {
        // Leaves 600 ms between one movie's ready signal and the next load.
        run(600);
        times << timeload(urls.at(i));
    }
    // times holds moviecount entries, at least one after the clamp, so min_element and max_element
    // always point at a value.
    std::printf("  %-34s %7.0f ms (median of %lld; min %.0f, max %.0f)\n", "later movies", median(times),
                qsizetype(times.size()), *std::min_element(times.cbegin(), times.cend()),
                *std::max_element(times.cbegin(), times.cend()));

    std::printf("\nPlaying (%s, %d frames at %.0f fps)\n", "long.swf", moviemaker::framecount(longest, 42),
                moviemaker::framerate);
    timeload(hosts.baseurl(devhost::resource) + QStringLiteral("/swf/long.swf"));
    // The long movie plays a second before the frame count starts, so its start-up falls outside
    // the sample.
    run(1000);
    const int startframe = flash.currentframe();
    QElapsedTimer playclock;
    playclock.start();
    const double playing = cpuover(samplems);
    // Frames advanced per second over the same sample: 150 frames over 5000 ms gives 30.
    const double fps = (flash.currentframe() - startframe) * 1000.0 / double(playclock.elapsed());
    std::printf("  %-34s %7.1f %%  (%.1f frames per second)\n", "CPU while playing", playing, fps);
    print("memory while playing", familymemory());
    if (options.isSet(shot)) {
        const QString file = options.value(shot);
        // Window id 0 grabs the whole screen, not only the control.
        const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file);
        std::printf("  %-34s %s\n", "screenshot", saved ? qPrintable(file) : "could not be saved");
    }

    flash.stop();
    // The wait's result is ignored; the stopped figure is taken either way after a further half
    // second.
    waitfor([&] { return !flash.isplaying(); }, 5000);
    run(500);
    std::printf("  %-34s %7.1f %%\n", "CPU while stopped", cpuover(samplems));

    // A short movie, run to its end with Loop false.
    timeload(urls.at(1));
    // The end counts as reached when the movie has stopped on frame totalframes - 1, so frames are
    // numbered from 0 here.
    if (!waitfor([&] { return !flash.isplaying() && flash.currentframe() == flash.totalframes() - 1; },
                 60000))
        std::printf("  the movie did not reach its end\n");
    run(500);
    std::printf("  %-34s %7.1f %%\n", "CPU after the end", cpuover(samplems));
    print("memory after the end", familymemory());

    // An empty Movie unloads the player, giving the figure for a control that has already played.
    flash.setMovie(QString());
    run(2000);
    std::printf("  %-34s %7.1f %%\n", "CPU after unloading", cpuover(samplems));
    std::printf("\n(CPU: percent of one core for this process and all its helper processes; "
                "memory: PSS from /proc/*/smaps_rollup)\n");
    return 0;
}
