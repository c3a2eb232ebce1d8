// Downloads that continue, and "下载全部" of a big category, through the
// downloads page, the scheduler and the rows, against devhost on loopback.
//
// 1. A 50 MiB file cut at half (the host closes the connection there once):
//    the client tries again by itself and asks for the rest. Prints how
//    much of the file was fetched twice (goal <= 1 %) beside the floor, the
//    same file fetched whole without a cut (0 % by definition), and the
//    times of both.
// 2. "下载全部" of a 200-item category: the offer read off the window's
//    thread, the question answered, the rows made. Prints the longest stall
//    of the GUI thread while that happens (goal <= 16 ms) beside the floor,
//    the longest stall of the same idle page over the same time.
//
//   bench_resume [--size MB] [--items N] [--rounds N]

#include "bench/download/devhostbase.h"
#include "catalogue/catalogue.h"
#include "chrome/popupdialog.h"
#include "library/downloadparts.h"
#include "library/downloadtask.h"
#include "library/threadmanager.h"
#include "library/userlibrary.h"
#include "pages/downloaditem.h"
#include "pages/uidown.h"
#include "platform/processwide.h"
#include "res/resources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Ticks every 2 ms on the GUI thread: the longest gap past that is the
// longest stall.
class stallprobe : public QObject
{
public:
    stallprobe()
    {
        ticker.setInterval(2);
        ticker.setTimerType(Qt::PreciseTimer);
        connect(&ticker, &QTimer::timeout, this, [this] {
            const double gap = clock.nsecsElapsed() / 1e6 - 2;
            if (gap > 6 && qEnvironmentVariableIsSet("STALLDEBUG"))
                qWarning("gap %.1f ms at %lld", gap, (long long)(QDateTime::currentMSecsSinceEpoch() % 100000));
            longest = std::max(longest, gap);
            clock.restart();
        });
        clock.start();
        ticker.start();
    }
    double stall() const { return std::max(0.0, longest); }

private:
    QTimer ticker;
    QElapsedTimer clock;
    double longest = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void waitfor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Body bytes the host sent for `path` since the log had `from` bytes.
qint64 sentfor(const QString &log, qint64 from, const QString &path)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return -1;
    qint64 sent = 0;
    const QString request = QStringLiteral(" GET ") + path + QLatin1Char(' ');
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        const qsizetype at = line.indexOf(request);
        if (at >= 0)
            sent += line.mid(at + request.size()).section(QLatin1Char(' '), 1, 1).toLongLong();
    }
    return sent;
}

struct fetched
{
    double seconds = 0;
    qint64 bytes = 0;
    bool ok = false;
};

// One download of `url` through the page and the scheduler.
fetched download(const QString &url, const QString &log)
{
    QFile::remove(QStringLiteral("userinfo.db"));
    userlibrary::createuserdb();
    QDir(QStringLiteral("download")).removeRecursively();
    const qint64 logstart = QFileInfo(log).size();
    uidown page;
    threadmanager scheduler(page.board());
    scheduler.start();
    ContentItem item;
    item.dir = 1;
    item.cat = itemkind::song;
    item.name = QStringLiteral("大文件");
    item.url = url;
    QElapsedTimer clock;
    clock.start();
    page.queuetask(item);
    downloaditem *row = page.rows().constFirst();
    fetched out;
    QEventLoop loop;
    QObject::connect(row, &downloaditem::recorded, &loop, [&] {
        out.ok = true;
        loop.quit();
    });
    QObject::connect(row->task(), &downloadtask::dropped, &loop, &QEventLoop::quit);
    QObject::connect(row->task(), &downloadtask::pausedchanged, &loop, &QEventLoop::quit);
    downloadwakeevent.set();
    loop.exec();
    out.seconds = clock.nsecsElapsed() / 1e9;
    scheduler.finish();
    // The host writes its line once the connection is over.
    waitfor(200);
    out.bytes = sentfor(log, logstart, url);
    return out;
}

// A catalogue with one category of `items` songs.
bool makecatalogue(int items)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("benchmake"));
        db.setDatabaseName(QStringLiteral("Data.db"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("create table data (dir integer, cat integer, name text, point integer, "
                                       "time text, url text, pic text, path text)"));
            db.transaction();
            for (int i = 1; ok && i <= items; ++i) {
                q.prepare(QStringLiteral("insert into data values (5, 1, ?, ?, ?, ?, ?, '')"));
                q.addBindValue(QStringLiteral("儿歌%1").arg(i));
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("2020-%1").arg(i, 5, 10, QLatin1Char('0')));
                q.addBindValue(QStringLiteral("/none/%1.swf").arg(i));
                q.addBindValue(QStringLiteral("/pic/%1.png").arg(i));
                ok = q.exec();
            }
            ok = db.commit() && ok;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("benchmake"));
    return ok;
}

// "下载全部" of category 5 on a shown page, answered at once; the longest
// stall from the offer until every row is made. With `idle`, the same page
// over the same time with nothing asked: the floor.
double queueall(bool idle, double idlems)
{
    QFile::remove(QStringLiteral("userinfo.db"));
    userlibrary::createuserdb();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *page = new uidown;
    area.setWidget(page);
    area.resize(760, 500);
    area.show();
    QCoreApplication::processEvents();
    // No scheduler: the rows are what is measured, not transfers to a host
    // that has none of the files.
    stallprobe probe;
    if (idle) {
        waitfor(int(idlems));
        return probe.stall();
    }
    QEventLoop loop;
    QObject::connect(page, &uidown::offered, page, [page] {
        if (page->offerquestion())
            page->offerquestion()->accept();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (page->rows().size() > 0 && page->incomingcount() == 0)
            loop.quit();
    });
    poll.start(1);
    page->offerall([] { return catalogue::categoryitems(5); });
    loop.exec();
    return probe.stall();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    QCommandLineParser parser;
    const QCommandLineOption sizeoption(QStringLiteral("size"), QStringLiteral("Megabytes of the cut file."),
                                        QStringLiteral("MB"), QStringLiteral("50"));
    const QCommandLineOption itemsoption(QStringLiteral("items"), QStringLiteral("Items of the category."),
                                         QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption roundsoption(QStringLiteral("rounds"), QStringLiteral("Runs of each."),
                                          QStringLiteral("N"), QStringLiteral("3"));
    parser.addOption(sizeoption);
    parser.addOption(itemsoption);
    parser.addOption(roundsoption);
    parser.addHelpOption();
    parser.process(app);
    const int megabytes = std::max(1, parser.value(sizeoption).toInt());
    const int items = std::max(1, parser.value(itemsoption).toInt());
    const int rounds = std::max(1, parser.value(roundsoption).toInt());
    QTextStream out(stdout);

    QTemporaryDir work;
    QTemporaryDir hosts;
    const QString folder = hosts.filePath(QStringLiteral("resource/big"));
    if (!work.isValid() || !hosts.isValid() || !QDir().mkpath(folder)) {
        out << "cannot make the folders\n";
        return 1;
    }
    {
        QFile whole(folder + QStringLiteral("/whole.bin"));
        QByteArray block(1 << 20, Qt::Uninitialized);
        if (!whole.open(QIODevice::WriteOnly))
            return 1;
        for (int m = 0; m < megabytes; ++m) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            whole.write(block);
        }
        whole.close();
        for (int round = 0; round < rounds; ++round)
            QFile::copy(whole.fileName(), folder + QStringLiteral("/cut%1.bin").arg(round));
    }

    // Each cut file is cut once, at half of what its answer promised.
    const QString log = work.filePath(QStringLiteral("devhost.log"));
    QStringList args{QStringLiteral("--root"), hosts.path(), QStringLiteral("--log"), log};
    for (int round = 0; round < rounds; ++round)
        args << QStringLiteral("--fault") << QStringLiteral("resource:/big/cut%1.bin=truncate@1").arg(round);
    QProcess host;
    host.start(QStringLiteral(DEVHOST_EXE), args);
    const QString base = devhostresourcebase(host);
    if (base.isEmpty()) {
        out << "devhost did not start\n";
        return 1;
    }
    qputenv("SUNNYLEAF_RESOURCE_HOST", base.toUtf8());
    QDir::setCurrent(work.path());

    const qint64 size = qint64(megabytes) << 20;
    std::vector<double> wholetimes, cuttimes, twice;
    bool allok = true;
    for (int round = 0; round < rounds; ++round) {
        const fetched w = download(QStringLiteral("/big/whole.bin"), log);
        const fetched c = download(QStringLiteral("/big/cut%1.bin").arg(round), log);
        allok = allok && w.ok && c.ok && w.bytes == size;
        wholetimes.push_back(w.seconds);
        cuttimes.push_back(c.seconds);
        twice.push_back(100.0 * double(c.bytes - size) / double(size));
    }
    host.terminate();
    host.waitForFinished(5000);

    std::vector<double> stalls, floors;
    if (!makecatalogue(items)) {
        out << "cannot write the catalogue\n";
        return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        stalls.push_back(queueall(false, 0));
        floors.push_back(queueall(true, double(clock.elapsed())));
    }

    auto fixed = [](double v, int digits = 1) { return QString::number(v, 'f', digits); };
    out << "a " << megabytes << " MiB file cut at half, continued by the client, median of " << rounds << " runs"
        << (allok ? "" : " (SOME DOWNLOADS FAILED)") << "\n"
        << "  fetched twice                  " << fixed(median(twice), 2) << " %   (goal <= 1 %; floor, no cut: 0 %)\n"
        << "  time, cut and continued        " << fixed(median(cuttimes), 2) << " s   (floor, no cut: "
        << fixed(median(wholetimes), 2) << " s; the first try after a cut waits 1 s)\n"
        << "下载全部 of a " << items << "-item category, median of " << rounds << " runs\n"
        << "  longest GUI-thread stall       " << fixed(median(stalls)) << " ms  (goal <= 16 ms; floor, idle page: "
        << fixed(median(floors)) << " ms)\n";
    return 0;
}
