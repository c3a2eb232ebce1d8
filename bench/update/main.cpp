// The update dialog against an update host that sends the catalogue, or the
// offered program, without end and without a length, while the window's
// thread is busy part of the time (as it is while a page turns or a movie
// loads). Prints how far the client's peak resident memory rises above where
// it stood before the request fails at the update limit (goal: a few MiB,
// whatever the host sends and however busy the window is).
//
//   bench_update [--busy PERCENT]

#include "bench/catalogues.h"
#include "report/trailer.h"
#include "res/resources.h"
#include "update/releasesignature.h"
#include "update/threadupdatewidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// The peak resident size of this process so far, in MiB.
double peakmib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

QByteArray readfile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts the peak anew from the present resident size.
void resetpeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

bool writefile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// devhost on free ports with one fault; its SUNNYLEAF_* lines go into the
// environment. Null when it did not start.
std::unique_ptr<QProcess> starthost(const QString &root, const QString &log, const QString &fault)
{
    auto host = std::make_unique<QProcess>();
    host->start(QStringLiteral(DEVHOST_EXE), {QStringLiteral("--root"), root, QStringLiteral("--log"), log,
                                             QStringLiteral("--fault"), fault});
    while (host->waitForReadyRead(10000)) {
        while (host->canReadLine()) {
            const QString line = QString::fromUtf8(host->readLine()).trimmed();
            if (line.startsWith(QLatin1String("SUNNYLEAF_")))
                qputenv(line.section(QLatin1Char('='), 0, 0).toUtf8(), line.section(QLatin1Char('='), 1).toUtf8());
            if (line == QLatin1String("ready"))
                return host;
        }
    }
    return nullptr;
}

struct figures
{
    double growth = 0;
    double seconds = 0;
    QString text;
};

// One update flow to its end while `busy` percent of every 100 ms the
// window's thread does something else.
figures runflow(const QString &program, int busy)
{
    QTimer worker;
    worker.setInterval(100);
    QObject::connect(&worker, &QTimer::timeout, [busy] { QThread::msleep(busy); });
    if (busy > 0)
        worker.start();
    threadupdatewidget dialog(0);
    dialog.setprogram(program);
    bool over = false;
    QObject::connect(&dialog, &threadupdatewidget::failed, [&over] { over = true; });
    QObject::connect(&dialog, &threadupdatewidget::confirmoffered, [&over] { over = true; });
    resetpeak();
    const double before = peakmib();
    QElapsedTimer clock;
    clock.start();
    dialog.show();
    dialog.run();
    while (!over && dialog.currentstage() != threadupdatewidget::stage::done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return {peakmib() - before, clock.nsecsElapsed() / 1e9, dialog.statustext()};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    QCommandLineParser parser;
    const QCommandLineOption busyoption(QStringLiteral("busy"),
                                        QStringLiteral("Percent of the time the window's thread is busy."),
                                        QStringLiteral("PERCENT"), QStringLiteral("50"));
    parser.addOption(busyoption);
    parser.addHelpOption();
    parser.process(app);
    const int busy = std::clamp(parser.value(busyoption).toInt(), 0, 95);
    QTextStream out(stdout);
    const QString key = QStringLiteral(BENCH_PRIVATE_KEY);
    if (key.isEmpty()) {
        out << "this build has no private release key to sign the catalogue with\n";
        return 1;
    }

    // The program being updated, and an update host with a signed catalogue.
    QTemporaryDir work;
    const QString hosts = work.filePath(QStringLiteral("hosts"));
    const QString update = hosts + QStringLiteral("/update");
    const QString program = work.filePath(QStringLiteral("program/prog"));
    gensummary summary;
    QString error;
    if (!work.isValid() || !makecatalogue(update, 2000, &summary, &error)) {
        out << "cannot make the catalogue: " << error << '\n';
        return 1;
    }
    const QByteArray catalogue = readfile(update + QStringLiteral("/Data.db"));
    if (!writefile(program, QByteArray(20000, 'o') + maketrailer("bench000", "1.0.0.0", QByteArray(16, 'c')))
        || !writefile(update + QStringLiteral("/Data.db.sig"), releasesignature::sign(catalogue, key))
        || !writefile(update + QStringLiteral("/sunnyleafnew"), "x")
        || !writefile(hosts + QStringLiteral("/portal/desk/adm/loading.html"), "loading")) {
        out << "cannot write the host files\n";
        return 1;
    }
    QDir::setCurrent(work.path());

    out << "window's thread busy " << busy << " % of the time; the update limit is 512 MiB\n";
    out << "start: peak resident " << qRound(peakmib()) << " MiB\n";
    struct step
    {
        const char *what;
        const char *version;
        const char *fault;
    };
    // A check whose host answers as it should, first: what the dialog itself
    // takes, and the warm-up of what later runs reuse.
    for (const step &s : {step{"an ordinary check", "1.0.0.0", "update:/nothing=404"},
                          step{"catalogue without end", "1.0.0.0", "update:/Data.db=endless"},
                          step{"program without end", "1.0.0.1", "update:/sunnyleafnew=endless"}}) {
        writefile(update + QStringLiteral("/versionnew.txt"), s.version);
        const std::unique_ptr<QProcess> host
            = starthost(hosts, work.filePath(QStringLiteral("devhost.log")), QString::fromLatin1(s.fault));
        if (!host) {
            out << "devhost did not start\n";
            return 1;
        }
        const figures f = runflow(program, busy);
        out << QStringLiteral("%1: peak resident +%2 MiB, over after %3 s (\"%4\")\n")
                   .arg(QString::fromLatin1(s.what))
                   .arg(f.growth, 0, 'f', 1)
                   .arg(f.seconds, 0, 'f', 1)
                   .arg(f.text);
        out.flush();
        host->terminate();
        host->waitForFinished(5000);
    }
    return 0;
}
