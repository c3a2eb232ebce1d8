// devhost: serves the client's four remote hosts from a content folder on
// loopback ports, for the demo and for the integration tests.

#include "devhost.h"
#include "report/reportcode.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Returns 1 so that main can return its result directly as the exit status.
int failwith(const QString &message)
{
    std::fprintf(stderr, "devhost: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // SIGTERM and SIGINT are blocked in every thread and read from a signalfd
    // in the event loop, so stopping is an ordinary quit. Done before the
    // hosts' thread starts, which inherits the mask.
    sigset_t stopsignals;
    sigemptyset(&stopsignals);
    sigaddset(&stopsignals, SIGTERM);
    sigaddset(&stopsignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopsignals, nullptr);
    // A shell starts background jobs with SIGINT ignored; an ignored signal
    // never reaches the signalfd.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devhost"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves ROOT/portal, ROOT/resource, ROOT/image and ROOT/update on 127.0.0.1.\n"
        "Prints SUNNYLEAF_<HOST>_HOST=http://127.0.0.1:PORT per host, then 'ready'."));
    parser.addHelpOption();
    const QCommandLineOption rootoption(QStringLiteral("root"), QStringLiteral("Content folder."), QStringLiteral("DIR"));
    // Entry h belongs to devhost::host(h) and fills ports[h], so this order must follow the host
    // numbering. "0" means any free port.
    const QCommandLineOption portoptions[devhost::hostcount] = {
        { QStringLiteral("portal"), QStringLiteral("Portal host port (0: any free port)."), QStringLiteral("PORT"), QStringLiteral("0") },
        { QStringLiteral("resource"), QStringLiteral("Resource host port."), QStringLiteral("PORT"), QStringLiteral("0") },
        { QStringLiteral("image"), QStringLiteral("Image host port."), QStringLiteral("PORT"), QStringLiteral("0") },
        { QStringLiteral("update"), QStringLiteral("Update host port."), QStringLiteral("PORT"), QStringLiteral("0") },
    };
    const QCommandLineOption logoption(QStringLiteral("log"), QStringLiteral("Request log (default: stderr)."), QStringLiteral("FILE"));
    const QCommandLineOption statsoption(QStringLiteral("stats"), QStringLiteral("File the statistics posts are appended to."), QStringLiteral("FILE"));
    const QCommandLineOption faultoption(QStringLiteral("fault"),
        QStringLiteral("Fault rule HOST:PATH=KIND; HOST portal|resource|image|update|*, PATH exact or "
                       "prefix ending in *, KIND NNN|status:NNN|delay:MS|truncate[:BYTES]|reset|drip[:MS]|huge|endless|noranges|changed|short[:BYTES]|redirect:URL, "
                       "with @N after it for the first N requests only. Repeatable."),
        QStringLiteral("RULE"));
    parser.addOption(rootoption);
    for (const QCommandLineOption &option : portoptions)
        parser.addOption(option);
    parser.addOption(logoption);
    parser.addOption(statsoption);
    parser.addOption(faultoption);
    // process() exits the program by itself for --help or an unknown option.
    parser.process(app);

    if (!parser.positionalArguments().isEmpty())
        return failwith(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    if (!parser.isSet(rootoption))
        return failwith(QStringLiteral("--root DIR is required"));

    devhost::portlist ports{};
    for (int h = 0; h < devhost::hostcount; ++h) {
        const QString text = parser.value(portoptions[h]);
        bool ok = false;
        // toUShort fails on non-digits and on values above 65535. For example, "70000" is refused,
        // while "0" is accepted.
        ports[h] = text.toUShort(&ok);
        if (!ok)
            return failwith(QStringLiteral("invalid port '%1' for --%2").arg(text, devhost::hostname(devhost::host(h))));
    }

    devhost host;
    host.setlogfile(parser.value(logoption));
    host.setstatsfile(parser.value(statsoption));
    // Each recorded report is decoded back to its install code, as the real endpoint would.
    host.setreportchecker([](const QByteArray &body) {
        const decodedreport r = decodereportbody(body);
        if (!r.ok)
            return QStringLiteral("invalid");
        return QStringLiteral("ok,tid=%1,version=%2,install=%3")
            .arg(QString::fromLocal8Bit(r.channel), QString::fromLocal8Bit(r.version),
                 QString::fromLatin1(r.installcode.toHex()));
    });
    // Rules are added in the order given. The first one that is refused stops the program with its
    // error.
    for (const QString &rule : parser.values(faultoption)) {
        QString error;
        if (!host.addfault(rule, &error))
            return failwith(error);
    }

    // SFD_NONBLOCK lets the read loop below end once the queue is empty instead of blocking the
    // event loop.
    const int stopfd = signalfd(-1, &stopsignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (stopfd < 0)
        return failwith(QStringLiteral("cannot watch for stop signals"));
    QSocketNotifier stopnotifier(stopfd, QSocketNotifier::Read);
    QObject::connect(&stopnotifier, &QSocketNotifier::activated, &app, [stopfd] {
        signalfd_siginfo info;
        // Draining every queued record stops the notifier from firing again, so several signals
        // still cause only one quit.
        while (::read(stopfd, &info, sizeof info) == sizeof info) {
        }
        QCoreApplication::quit();
    });

    // The signalfd exists before the hosts start, so a stop signal that arrives during startup
    // waits in the queue and is handled once the loop runs.
    if (!host.start(parser.value(rootoption), ports))
        return failwith(host.errorstring());

    // Every environment line comes before "ready". The flush matters because stdout is fully
    // buffered when a parent reads it through a pipe.
    for (const QString &line : host.environment())
        std::printf("%s\n", line.toUtf8().constData());
    std::printf("ready\n");
    std::fflush(stdout);

    // The hosts are stopped only after the loop has returned, and the signalfd is closed last.
    const int code = app.exec();
    host.stop();
    ::close(stopfd);
    return code;
}
