#include "catalogue/threadoneimgloader.h"

#include "net/netfetch.h"
#include "net/netpolicy.h"
#include "platform/userfile.h"

#include <QAtomicInt>
#include <QLoggingCategory>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QNetworkReply>
#include <QSet>

Q_LOGGING_CATEGORY(thumblog, "sunnyleaf.thumbnails", QtWarningMsg)

namespace {

QAtomicInt loadercount;

// Loaders whose threads run, so the quit can end them.
QMutex registrylock;
QSet<threadoneimgloader *> running;

} // namespace

QString cachefilename(const QString &picture)
{
    QString path = QUrl(picture).path();
    return path.replace(QLatin1Char('/'), QLatin1Char('#'));
}

threadoneimgloader::threadoneimgloader(const QUrl &url, QObject *parent)
    : QThread(parent)
    , url(url)
{
    const QMutexLocker lock(&registrylock);
    running.insert(this);
}

threadoneimgloader::~threadoneimgloader()
{
    const QMutexLocker lock(&registrylock);
    running.remove(this);
}

void threadoneimgloader::stopall(int waitms)
{
    QList<threadoneimgloader *> loaders;
    {
        const QMutexLocker lock(&registrylock);
        for (threadoneimgloader *loader : std::as_const(running)) {
            loader->stopping = true;
            if (loader->loop)
                QMetaObject::invokeMethod(loader->loop, &QEventLoop::quit, Qt::QueuedConnection);
            loaders.append(loader);
        }
    }
    QDeadlineTimer deadline(waitms);
    for (threadoneimgloader *loader : std::as_const(loaders))
        loader->wait(deadline);
}

void threadoneimgloader::run()
{
    const QString name = cachefilename(url.toString());
    const QString finalname = QStringLiteral("cache") + QDir::separator() + name;

    // A cached picture stays as it is, so fetching it again would change
    // nothing on screen.
    if (QFile::exists(finalname)) {
        emit over();
        return;
    }

    // Loaders of the same picture may run at once: each writes its own file.
    const QString tempname = finalname + QLatin1Char('.')
                             + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
                             + QString::number(loadercount.fetchAndAddRelaxed(1)) + QStringLiteral(".tmp");
    {
        // A new file, never through a link left at the name.
        userfile probe(tempname);
        if (!probe.open(true)) {
            // The line of slashes is what the log has always shown here; the
            // reason follows it.
            qCWarning(thumblog).noquote() << QString(54, QLatin1Char('/')) << "cannot write" << tempname << ":"
                                          << probe.errortext();
            return;
        }
    }

    netpolicy manager;
    QObject scope;
    QEventLoop waiting;
    netfetch *fetch = manager.get(netkind::thumbnail, url, &scope);
    connect(fetch, &netfetch::finished, &waiting, &QEventLoop::quit);
    fetch->writeto(tempname);
    {
        const QMutexLocker lock(&registrylock);
        loop = &waiting;
        if (stopping)
            QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    if (!fetch->isfinished())
        waiting.exec();
    {
        const QMutexLocker lock(&registrylock);
        loop = nullptr;
    }
    if (!fetch->isfinished()) {
        // The program quits: drop the request and its file, say nothing.
        fetch->abort();
        return;
    }

    // A reply the network layer takes for a success is stored as it came
    // (a redirect included); an error page is not.
    const bool stored = fetch->result() == netfetch::outcome::done && fetch->reply()
                        && fetch->reply()->error() == QNetworkReply::NoError;
    QFile file(tempname);
    // rename() never replaces an existing file: a copy that another loader
    // stored meanwhile stays, and ours goes.
    if (!stored || !file.rename(finalname))
        file.remove();

    emit over();
}
