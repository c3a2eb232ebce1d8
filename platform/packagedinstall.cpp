#include "platform/packagedinstall.h"

#include "platform/regularfile.h"
#include "platform/systemerror.h"
#include "platform/userfile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

// The placeholder movie is a few KiB and the demo catalogue under a MiB; a
// package's real catalogue stays far below this.
constexpr qint64 maxcopy = 256ll << 20;

const char *const folders[] = {"cache", "download/儿歌", "download/故事", "download/游戏"};

// Anything at the name, a dangling link included.
bool present(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool copyin(const QString &from, const QString &to, QString *failure)
{
    const regularfile source = readregularfile(from, maxcopy);
    if (!source.ok) {
        *failure = QStringLiteral("%1: %2").arg(from, source.error);
        return false;
    }
    QString error;
    if (!replacefile(to, source.bytes, &error)) {
        *failure = QStringLiteral("%1: %2").arg(to, error);
        return false;
    }
    return true;
}

} // namespace

bool packagedprogram(const QString &programfolder)
{
    if (programfolder.isEmpty())
        return false;
    struct stat st;
    const QByteArray marker = QFile::encodeName(QDir(programfolder).filePath(QLatin1String(packagedmarker)));
    return ::lstat(marker.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString packageduserfolder()
{
    // Relative XDG folders are not the user's: the base directory rules ignore them.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!data.startsWith(QLatin1Char('/'))) {
        const QString home = qEnvironmentVariable("HOME");
        if (!home.startsWith(QLatin1Char('/')))
            return {};
        data = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(data + QStringLiteral("/sunnyleaf"));
}

userlayout layoutuserfolder(const QString &programfolder, const QString &home)
{
    userlayout result;
    if (home.isEmpty()) {
        result.failure = QStringLiteral("no home folder (HOME is not an absolute path)");
        return result;
    }
    const QDir dir(home);
    result.first = !present(home);
    for (const char *name : folders) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
            result.failure = QStringLiteral("%1: %2").arg(path, systemerror(errno));
            return result;
        }
    }
    const QDir package(programfolder);
    // The catalogue is the user's from now on: the update check replaces it.
    const QString catalogue = dir.filePath(QStringLiteral("Data.db"));
    if (!present(catalogue)
        && !copyin(package.filePath(QStringLiteral("Data.db")), catalogue, &result.failure))
        return result;
    // The placeholder belongs to the program: a newer package's replaces it.
    const QString placeholder = dir.filePath(QStringLiteral("waitlogo.swf"));
    const regularfile packaged = readregularfile(package.filePath(QStringLiteral("waitlogo.swf")), maxcopy);
    if (!packaged.ok) {
        result.failure = QStringLiteral("%1: %2").arg(package.filePath(QStringLiteral("waitlogo.swf")), packaged.error);
        return result;
    }
    const regularfile mine = readregularfile(placeholder, maxcopy);
    if (!mine.ok || mine.bytes != packaged.bytes) {
        QString error;
        if (!replacefile(placeholder, packaged.bytes, &error)) {
            result.failure = QStringLiteral("%1: %2").arg(placeholder, error);
            return result;
        }
    }
    result.ok = true;
    return result;
}
