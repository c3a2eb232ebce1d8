#include "platform/instances.h"

#include "platform/executable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the receiver writes back once it has handled a hand-off.
constexpr char handledbyte = '\1';
// A path is short; anything longer is not a hand-off.
constexpr qsizetype maxargument = 1 << 20;
constexpr int retryms = 100;

QByteArray executablename(const QString &procdir, bool longname)
{
    QString target = QFileInfo(procdir + QStringLiteral("/exe")).symLinkTarget();
    if (!target.isEmpty()) {
        const QString deleted = QStringLiteral(" (deleted)");
        if (target.endsWith(deleted))
            target.chop(deleted.size());
        return QFileInfo(target).fileName().toLocal8Bit();
    }
    // Without access to the link the kernel's short name still tells, but it
    // holds 15 bytes at most and so cannot confirm a longer name.
    if (longname)
        return {};
    QFile comm(procdir + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return comm.readAll().trimmed();
}

} // namespace

int countinstances(const QByteArray &name)
{
    const uid_t me = ::getuid();
    int count = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toInt(&numeric);
        if (!numeric)
            continue;
        const QString dir = QStringLiteral("/proc/") + pid;
        struct stat st;
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || st.st_uid != me)
            continue;
        if (executablename(dir, name.size() > 15) == name)
            ++count;
    }
    return count;
}

QString instanceservername()
{
    // Launches find each other by program name, as they are counted.
    return QStringLiteral("sunnyleaf-instance-%1-%2").arg(::getuid()).arg(QFileInfo(ownexecutable()).fileName());
}

instanceserver::instanceserver(QObject *parent)
    : QObject(parent), server(new QLocalServer(this))
{
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &instanceserver::acceptconnection);
}

instanceserver::~instanceserver() = default;

bool instanceserver::publish()
{
    if (server->listen(instanceservername()))
        return true;
    // We are the first instance, so a name still in use was left by one that died.
    QLocalServer::removeServer(instanceservername());
    return server->listen(instanceservername());
}

void instanceserver::acceptconnection()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf('\0');
            if (end < 0) {
                if (buffer->size() > maxargument)
                    socket->abort();
                return;
            }
            const QByteArray argument = buffer->left(end);
            buffer->clear();
            emit received(argument);
            socket->write(QByteArray(1, handledbyte));
            socket->disconnectFromServer();
        });
    }
}

bool handtoinstance(const QByteArray &argument, int timeoutms)
{
    QElapsedTimer clock;
    clock.start();
    // The first instance may still be starting up: keep trying for a while.
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(instanceservername());
        if (socket.waitForConnected(int(qMax<qint64>(1, timeoutms - clock.elapsed()))))
            break;
        if (clock.elapsed() + retryms >= timeoutms)
            return false;
        QThread::msleep(retryms);
    }
    socket.write(argument + '\0');
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, timeoutms - clock.elapsed()))))
            return false;
    }
    // Synchronous like the original message: wait until the receiver has handled it.
    while (clock.elapsed() < timeoutms) {
        if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(qMax<qint64>(1, timeoutms - clock.elapsed()))))
            return socket.read(1) == QByteArray(1, handledbyte);
        if (socket.state() != QLocalSocket::ConnectedState)
            break;
    }
    return false;
}
