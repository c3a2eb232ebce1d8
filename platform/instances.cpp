#include "platform/instances.h"

#include "platform/executable.h"
#include "platform/processtree.h"
#include "platform/runtimefolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What the receiver writes back once it has handled a hand-off.
constexpr char handledbyte = '\1';
constexpr int retryms = 100;
// Rounds of hand-off and claim before a launch gives up on a first instance
// that holds the claim but never listens.
constexpr int takeoverrounds = 3;

// The user the process at the other end of a local socket runs as, as the
// kernel recorded it when the connection was made (or listening began).
uid_t peeruid(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return uid_t(-1);
    return credentials.uid;
}

bool ourpeer(qintptr descriptor)
{
    return peeruid(descriptor) == ::geteuid();
}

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
    return comm.read(64).trimmed();
}

// A process that has exited but not been reaped yet (a zombie, or one being
// torn down) runs no more: a launch right after a quit must not wait for it.
bool hasexited(const QString &procdir)
{
    const std::optional<QList<QByteArray>> fields = procstatfields(procdir);
    if (!fields)
        return true;
    const QByteArray state = fields->value(0);
    return state == "Z" || state == "X" || state == "x";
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
        if (executablename(dir, name.size() > 15) == name && !hasexited(dir))
            ++count;
    }
    return count;
}

bool isreadableregularfile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    return !native.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)
           && ::access(native.constData(), R_OK) == 0;
}

QString instanceservername()
{
    const QString folder = userruntimefolder();
    if (folder.isEmpty())
        return {};
    // Launches find each other by program name, as they are counted. A name
    // too long for a socket address is replaced by its digest.
    const QByteArray program = QFile::encodeName(QFileInfo(ownexecutable()).fileName());
    QString path = folder + QStringLiteral("/sunnyleaf-") + QFile::decodeName(program);
    if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        path = folder + QStringLiteral("/sunnyleaf-")
               + QString::fromLatin1(QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex().left(16));
    return path;
}

instanceserver::instanceserver(QObject *parent)
    : QObject(parent), server(new QLocalServer(this))
{
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &instanceserver::acceptconnection);
}

instanceserver::~instanceserver() = default;

bool instanceserver::claim()
{
    if (lock)
        return true;
    // Beside the socket, in the user's private folder.
    const QString name = instanceservername();
    if (name.isEmpty())
        return false;
    auto file = std::make_unique<QLockFile>(name + QStringLiteral(".lock"));
    // Held for the program's whole life: stale only once its process is gone.
    file->setStaleLockTime(0);
    if (!file->tryLock(0))
        return false;
    lock = std::move(file);
    return true;
}

bool instanceserver::publish()
{
    const QString name = instanceservername();
    if (name.isEmpty())
        return false;
    if (server->listen(name))
        return true;
    // We are the first instance, so a name still in use was left by one
    // that died, or put there by somebody else: ours now.
    QLocalServer::removeServer(name);
    return server->listen(name);
}

void instanceserver::setdeadline(int ms)
{
    deadline = ms;
}

void instanceserver::acceptconnection()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        // Only the user's own launches hand over; nothing of anybody else's
        // is read.
        if (!ourpeer(socket->socketDescriptor())) {
            qWarning("ignored a connection to the instance socket from uid %u", peeruid(socket->socketDescriptor()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Qt buffers no more than one byte past the limit for us.
        socket->setReadBufferSize(maxbytes + 1);
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        const auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        connect(timer, &QTimer::timeout, socket, drop);
        timer->start(deadline);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, timer, drop] {
            // Anything after the argument is not read.
            if (!timer->isActive())
                return;
            buffer->append(socket->read(maxbytes + 1 - buffer->size()));
            // The zero byte counts: at most maxbytes in all.
            const qsizetype end = buffer->indexOf('\0');
            if (end < 0 || end >= maxbytes) {
                if (buffer->size() > maxbytes || end >= maxbytes)
                    drop();
                return;
            }
            timer->stop();
            const QByteArray argument = buffer->left(end);
            *buffer = QByteArray();
            emit received(argument);
            socket->write(QByteArray(1, handledbyte));
            socket->disconnectFromServer();
        });
    }
}

handoffresult handtoinstance(const QByteArray &argument, int timeoutms)
{
    const QString name = instanceservername();
    if (name.isEmpty())
        return handoffresult::unreachable;
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return int(qMax<qint64>(1, timeoutms - clock.elapsed())); };
    // The first instance may still be starting up: keep trying for a while.
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(left()))
            break;
        if (clock.elapsed() + retryms >= timeoutms)
            return handoffresult::unreachable;
        QThread::msleep(retryms);
    }
    // A socket of another user's process is told nothing.
    if (!ourpeer(socket.socketDescriptor())) {
        qWarning("ignored the instance socket %s of uid %u", qPrintable(name), peeruid(socket.socketDescriptor()));
        socket.abort();
        return handoffresult::stranger;
    }
    // A first instance busy starting up gets the full time to answer. An
    // empty argument is a lone zero byte: come to the front, play nothing.
    clock.restart();
    socket.write(argument + '\0');
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(left()))
            return handoffresult::unanswered;
    }
    // Synchronous like the original message: wait until the receiver has handled it.
    while (clock.elapsed() < timeoutms) {
        if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(left()))
            return socket.read(1) == QByteArray(1, handledbyte) ? handoffresult::handled : handoffresult::unanswered;
        if (socket.state() != QLocalSocket::ConnectedState)
            break;
    }
    return handoffresult::unanswered;
}

bool takeoverifunreachable(instanceserver &server, const QByteArray &argument, int timeoutms)
{
    for (int round = 0; round < takeoverrounds; ++round) {
        const handoffresult result = handtoinstance(argument, timeoutms);
        if (result == handoffresult::handled || result == handoffresult::unanswered)
            return false;
        // Nobody listens. The claim decides between launches that got here
        // together; a loser finds the winner listening on its next round.
        if (server.claim())
            return true;
    }
    return false;
}
