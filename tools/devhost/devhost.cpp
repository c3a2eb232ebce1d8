/*
 * Runs the four loopback hosts on a worker thread and passes their output back to the owner.
 * start() checks the content folder, opens the stats recorder and builds one hostcontext per host
 * from that folder and the wanted ports. It then moves a hostworker onto a new thread and blocks
 * until the worker has listened, keeping the bound ports in bound. stop() undoes this in reverse
 * order. The fault list and recorder live here and reach the worker by pointer, so they outlive
 * it.
 */
#include "devhost.h"

#include "hostworker.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

devhost::devhost(QObject *parent) : QObject(parent)
{
}

devhost::~devhost()
{
    stop();
}

void devhost::setlogfile(const QString &file)
{
    logname = file;
}

void devhost::setstatsfile(const QString &file)
{
    statsname = file;
}

void devhost::setreportchecker(statsrecorder::checker check)
{
    recorder.setchecker(std::move(check));
}

bool devhost::start(const QString &root, const portlist &ports)
{
    // Any running hosts are shut down first, so start() may be called again without stop().
    stop();
    error.clear();
    const QFileInfo rootinfo(root);
    if (!rootinfo.isDir()) {
        error = QStringLiteral("the content folder %1 does not exist").arg(root);
        return false;
    }
    if (!recorder.open(statsname, &error))
        return false;

    QList<hostcontext> hosts;
    for (int h = 0; h < hostcount; ++h) {
        hostcontext context;
        context.name = hostname(host(h));
        // A missing host folder is an empty host: everything on it is 404.
        context.root = QDir(rootinfo.absoluteFilePath() + QLatin1Char('/') + context.name).canonicalPath();
        // Only the resource host maps /mp3file/ paths, and only the portal host takes the
        // statistics posts.
        context.mp3alias = h == resource;
        context.stats = h == portal;
        context.port = ports[h];
        hosts.append(context);
    }

    thread = new QThread;
    thread->setObjectName(QStringLiteral("devhost"));
    worker = new hostworker(&faults, &recorder);
    worker->moveToThread(thread);
    connect(worker, &hostworker::logged, this, &devhost::logged);
    connect(worker, &hostworker::statsrecorded, this, &devhost::statsrecorded);
    thread->start();

    bool ok = false;
    QList<quint16> result;
    QString listenerror;
    hostworker *w = worker;
    // listen() runs on the hosts' thread so the servers belong to it, while this thread waits;
    // that wait is what lets the lambda capture locals by reference.
    QMetaObject::invokeMethod(
        worker,
        [w, &hosts, &ok, &result, &listenerror, this] {
            ok = w->listen(hosts, logname, &listenerror);
            result = w->ports();
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        stop();
        error = listenerror;
        return false;
    }
    // result.value(h) yields 0 for any host the worker did not report.
    for (int h = 0; h < hostcount; ++h)
        bound[h] = result.value(h);
    return true;
}

void devhost::stop()
{
    if (!thread)
        return;
    // The worker and its sockets belong to the hosts' thread and end there.
    hostworker *w = worker;
    QMetaObject::invokeMethod(worker, [w] { delete w; }, Qt::BlockingQueuedConnection);
    worker = nullptr;
    thread->quit();
    thread->wait();
    delete thread;
    thread = nullptr;
    recorder.close();
    // Zeroed so port() and baseurl() give 0 once stopped.
    bound = {};
}

QString devhost::baseurl(host h) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(bound[h]);
}

QStringList devhost::environment() const
{
    QStringList lines;
    for (int h = 0; h < hostcount; ++h)
        lines.append(environmentname(host(h)) + QLatin1Char('=') + baseurl(host(h)));
    return lines;
}

QString devhost::hostname(host h)
{
    // Indexed by the host enum, so the order must stay portal, resource, image, update.
    static const char *const names[hostcount] = { "portal", "resource", "image", "update" };
    return QString::fromLatin1(names[h]);
}

QString devhost::environmentname(host h)
{
    return QStringLiteral("SUNNYLEAF_%1_HOST").arg(hostname(h).toUpper());
}

bool devhost::addfault(const QString &rule, QString *errortext)
{
    const std::optional<faultrule> parsed = faultrule::parse(rule, errortext);
    if (!parsed)
        return false;
    faults.add(*parsed);
    return true;
}
