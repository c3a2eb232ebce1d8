#include "catalogue/threadoneimgloader.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

QAtomicInt loadercount;

} // namespace

QString cachefilename(const QString &picture)
{
    QString path = QUrl(picture).path();
    return path.replace(QLatin1Char('/'), QLatin1Char('#'));
}

threadoneimgloader::threadoneimgloader(const QString &url, QObject *parent)
    : QThread(parent)
    , url(url)
{
}

threadoneimgloader::~threadoneimgloader() = default;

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
    file = new QFile(tempname);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("//////////////////////////////////////////////////////");
        delete file;
        file = nullptr;
        return;
    }

    manager = new QNetworkAccessManager;
    QNetworkRequest request(url);
    request.setTransferTimeout(transfertimeoutms);
    // A redirect reply is stored as it came, as it always was.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    reply = manager->get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    if (reply->error() != QNetworkReply::NoError) {
        file->close();
        file->remove();
    } else {
        file->write(reply->readAll());
        file->flush();
        file->close();
        // rename() never replaces an existing file: a copy that another
        // loader stored meanwhile stays, and ours goes.
        if (!file->rename(finalname))
            file->remove();
    }

    emit over();

    delete reply;
    reply = nullptr;
    delete file;
    file = nullptr;
    delete manager;
    manager = nullptr;
}
