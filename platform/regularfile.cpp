/*
 * Reads a whole regular file under a size limit. The descriptor is opened without blocking,
 * checked with fstat, and read in a loop that may grow the buffer past the stat size, stopping
 * once it holds limit + 1 bytes. Any failure leaves ok false, bytes empty and error set.
 */
#include "platform/regularfile.h"

#include "platform/systemerror.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

regularfile readregularfile(const QString &path, qint64 limit)
{
    regularfile r;
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a pipe without a writer would wait for one.
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        r.error = systemerror(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = systemerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        r.error = QStringLiteral("not a regular file");
    } else if (st.st_size > limit) {
        r.error = QStringLiteral("larger than %1 bytes").arg(limit);
    } else {
        // The file may grow while it is read: one byte over the limit is
        // enough to know.
        r.bytes.resize(qsizetype(st.st_size) + 1);
        qsizetype got = 0;
        for (;;) {
            // When the buffer fills, it grows by up to 64 KiB but never past limit + 1: with a
            // stat size of 100 and a limit of 150, 101 bytes grow to 151, and a full 151 ends the
            // loop.
            if (got == r.bytes.size()) {
                if (got > limit)
                    break;
                r.bytes.resize(std::min<qint64>(limit + 1, got + 65536));
            }
            const ssize_t n = ::read(fd, r.bytes.data() + got, size_t(r.bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                r.error = systemerror(errno);
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        // Holding limit + 1 bytes proves the file outgrew the limit while it was read.
        if (r.error.isEmpty() && got > limit)
            r.error = QStringLiteral("larger than %1 bytes").arg(limit);
        r.bytes.truncate(got);
        r.ok = r.error.isEmpty();
    }
    ::close(fd);
    if (!r.ok)
        r.bytes.clear();
    return r;
}
