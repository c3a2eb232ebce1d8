// bench_pacing: reads framewatch's log of a pacing movie on standard input
// and prints the pacing figures as key=value pairs for run.sh.
//
//   bench_pacing --rate FPS [--settle SECONDS] [--window SECONDS] < LOG
#include "pacing.h"

#include <QCoreApplication>
#include <QByteArray>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto number = [&args](const char *name, double fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1).toDouble() : fallback;
    };
    const double rate = number("--rate", 0);
    if (rate <= 0) {
        std::fprintf(stderr, "usage: bench_pacing --rate FPS [--settle SECONDS] [--window SECONDS] < LOG\n");
        return 2;
    }
    // A watch of a minute with a change every millisecond is under 1 MB.
    QByteArray log;
    char chunk[65536];
    std::size_t got = 0;
    while (log.size() < (16 << 20) && (got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
        log.append(chunk, qsizetype(got));
    const pacing::result r
        = pacing::measure(pacing::parse(log), rate, number("--settle", 2), number("--window", 20));
    std::printf("started=%d complete=%d shown=%d secs=%.2f ofrate=%.3f maxgap=%.2f late=%d clock=%.3f first=%d "
                "last=%d\n",
                r.started, r.complete, r.shown, r.seconds, r.ofrate, r.longestgap, r.late, r.clock, r.firstframe,
                r.lastframe);
    return 0;
}
