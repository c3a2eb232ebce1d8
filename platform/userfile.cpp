/*
 * Writes user files through raw POSIX descriptors, so that links, pipes and devices at the name
 * are refused rather than followed. A userfile holds one descriptor plus the fault and system text
 * of its last failure. open or openkeeping must come before cutat and write, and close or remove
 * ends the file. replacefile writes a randomly named sibling, syncs it and renames it over the
 * target, and setaside renames a damaged file to a free timestamped name.
 */
#include "platform/userfile.h"

#include "platform/systemerror.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Retries an open that a signal interrupted. O_NOFOLLOW makes a link at the final name fail with
// ELOOP, which faultoferror reports as notregular, and O_CLOEXEC keeps the descriptor out of
// started programs.
int openfile(const QByteArray &name, int flags, mode_t mode)
{
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes everything, through short writes; errno tells why not.
bool writeall(int fd, const char *data, qint64 size)
{
    // A short write moves data forward and shrinks size, so the loop resumes where the system
    // stopped. A zero return sets EIO so that the caller's failed(errno) still has a code.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

filefault faultoferror(int code)
{
    switch (code) {
    case 0:
        return filefault::none;
    case ENOSPC:
    case EDQUOT:
        return filefault::diskfull;
    case EFBIG:
        return filefault::toolarge;
    case EACCES:
    case EPERM:
    case EROFS:
        return filefault::denied;
    // ELOOP comes from O_NOFOLLOW on a link, EISDIR from opening a folder for writing, and ENXIO
    // from a nonblocking open of a pipe that has no reader.
    case ELOOP:
    case EISDIR:
    case ENXIO:
        return filefault::notregular;
    default:
        return filefault::other;
    }
}

userfile::userfile(const QString &path)
    : name(path)
{
}

userfile::~userfile()
{
    if (fd >= 0)
        ::close(fd);
}

void userfile::failed(int code)
{
    why = faultoferror(code);
    text = systemerror(code);
}

bool userfile::open(bool newonly)
{
    return openwith(newonly ? O_EXCL : O_TRUNC);
}

bool userfile::openkeeping()
{
    return openwith(0);
}

bool userfile::cutat(qint64 size)
{
    if (fd < 0) {
        failed(EBADF);
        return false;
    }
    // The offset moves too, so the next write starts at size: cutting a 1000 byte file at 400 goes
    // on writing at byte 400.
    if (::ftruncate(fd, off_t(size)) != 0 || ::lseek(fd, off_t(size), SEEK_SET) < 0) {
        failed(errno);
        return false;
    }
    return true;
}

bool userfile::openwith(int mode)
{
    // A second open is a no-op that reports success, whatever mode it asks for.
    if (fd >= 0)
        return true;
    // O_NONBLOCK: a pipe without a reader would hold the open for ever.
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | mode;
    const int opened = openfile(QFile::encodeName(name), flags, 0666);
    if (opened < 0) {
        failed(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = errno;
        ::close(opened);
        // st_mode stays zero when fstat itself failed. Only a successful fstat of something other
        // than a regular file gets the notregular text; otherwise the saved errno is reported.
        if (st.st_mode != 0 && !S_ISREG(st.st_mode)) {
            why = filefault::notregular;
            text = QStringLiteral("not a regular file");
        } else {
            failed(code);
        }
        return false;
    }
    ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    fd = opened;
    why = filefault::none;
    text.clear();
    return true;
}

bool userfile::write(const char *data, qint64 size)
{
    if (fd < 0) {
        failed(EBADF);
        return false;
    }
    if (!writeall(fd, data, size)) {
        failed(errno);
        return false;
    }
    return true;
}

bool userfile::close(bool sync)
{
    // A file that was never opened, or is already closed, repeats whether the last step succeeded,
    // so a failed open still reads as false here.
    if (fd < 0)
        return why == filefault::none;
    bool ok = true;
    if (sync && ::fsync(fd) != 0) {
        failed(errno);
        ok = false;
    }
    // A file system that writes late says so here.
    if (::close(fd) != 0 && ok && errno != EINTR) {
        failed(errno);
        ok = false;
    }
    // The descriptor is given up even after a failure, so neither a later close nor the destructor
    // closes it twice.
    fd = -1;
    return ok;
}

void userfile::remove()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    ::unlink(QFile::encodeName(name).constData());
}

bool replacefile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp;
    int fd = -1;
    // Up to 100 random base-36 suffixes are tried. Only a name collision tries again; any other
    // error stops at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = openfile(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    const auto fail = [&](int code) {
        if (error)
            *error = systemerror(code);
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        return false;
    };
    if (fd < 0) {
        if (error)
            *error = systemerror(errno);
        return false;
    }
    // The user's own permissions on a file that was there stay.
    struct stat st {};
    // lstat does not follow a link, so a link at the target gives no mode, and the new file keeps
    // 0666 as the umask allows.
    if (::lstat(target.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    if (!writeall(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0)
        return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return fail(errno);
    // rename() replaces the name itself: a link there goes, its target stays.
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail(errno);
    return true;
}

QString setaside(const QString &path)
{
    const QByteArray from = QFile::encodeName(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= 100; ++n) {
        QString aside = path + QStringLiteral(".damaged-") + stamp;
        if (n > 1)
            aside += QLatin1Char('-') + QString::number(n);
        const QByteArray to = QFile::encodeName(aside);
        // RENAME_NOREPLACE fails with EEXIST instead of overwriting, and the loop moves to the
        // next suffix; the second try appends -2.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system without the no-replace rename: look, then rename.
        struct stat st {};
        if (::lstat(to.constData(), &st) == 0)
            continue;
        if (::rename(from.constData(), to.constData()) == 0)
            return aside;
        return {};
    }
    return {};
}
