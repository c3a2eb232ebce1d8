#include "platform/runtimefolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the folder on an open descriptor, so what is checked is what is
// used: a name swapped after the look is not.
bool privatedescriptor(int fd, bool closeifopen)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    // Ours, but open to others: close it. Whatever others left inside
    // meanwhile is replaced or ignored by its users.
    return closeifopen && ::fchmod(fd, 0700) == 0;
}

bool privatepath(const QByteArray &path, bool followlink, bool closeifopen)
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!followlink)
        flags |= O_NOFOLLOW;
    const int fd = ::open(path.constData(), flags);
    if (fd < 0)
        return false;
    const bool ok = privatedescriptor(fd, closeifopen);
    ::close(fd);
    return ok;
}

QString choose(const QByteArray &given, const QString &temporary)
{
    if (!given.isEmpty() && privatepath(given, true, false))
        return QFile::decodeName(given);
    // A fixed name, so that later launches of the same user find it; made
    // with its mode at once, never through a link somebody placed there.
    const QString fixed = temporary + QStringLiteral("/sunnyleaf-runtime-%1").arg(::geteuid());
    const QByteArray native = QFile::encodeName(fixed);
    if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) {
        if (privatepath(native, false, true))
            return fixed;
    }
    // Another user took the name: a folder of our own all the same, so the
    // window still comes; only later launches will not find this one.
    QByteArray unique = QFile::encodeName(fixed + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(unique.data())) {
        qWarning("%s is not ours: using %s, where later launches will not find this one",
                 native.constData(), unique.constData());
        return QFile::decodeName(unique);
    }
    qWarning("no private folder for the instance socket in %s", qPrintable(temporary));
    return {};
}

} // namespace

bool isprivatefolder(const QString &path)
{
    return !path.isEmpty() && privatepath(QFile::encodeName(path), true, false);
}

QString userruntimefolder()
{
    // Remembered, so a folder of a unique name is made once, not per call.
    static QMutex lock;
    static QByteArray lastgiven;
    static QString lasttemporary;
    static QString last;
    static bool decided = false;

    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    const QString temporary = QDir::tempPath();
    QMutexLocker locker(&lock);
    if (decided && given == lastgiven && temporary == lasttemporary && (last.isEmpty() || isprivatefolder(last)))
        return last;
    last = choose(given, temporary);
    lastgiven = given;
    lasttemporary = temporary;
    decided = true;
    return last;
}

void ensureruntimefolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString folder = userruntimefolder();
    if (!folder.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}
