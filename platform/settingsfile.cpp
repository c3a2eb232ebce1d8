#include "platform/settingsfile.h"

#include "platform/userfile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(settingslog, "sunnyleaf.settings", QtWarningMsg)

namespace {

// Why the file at `path` is not to be read; empty when it may be (or is
// missing).
QString unreadable(const QString &path)
{
    struct stat st {};
    // lstat: a link is judged as itself, and nothing is opened.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("is a link");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("is a named pipe");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("is not a regular file");
    if (st.st_size > maxsettingsfile)
        return QStringLiteral("has %1 bytes, more than %2").arg(qint64(st.st_size)).arg(maxsettingsfile);
    return {};
}

} // namespace

QString settingspath(const QString &organization, const QString &application)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + organization + QLatin1Char('/') + application + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> opensettings(const QString &organization, const QString &application)
{
    const QString path = settingspath(organization, application);
    // A write takes <file>.lock and reads one that is there: anything but a
    // regular file would hold it as a pipe holds a read. It keeps nothing.
    const QByteArray lockfile = QFile::encodeName(path + QStringLiteral(".lock"));
    struct stat st {};
    if (::lstat(lockfile.constData(), &st) == 0 && !S_ISREG(st.st_mode) && ::unlink(lockfile.constData()) == 0)
        qCWarning(settingslog).noquote() << "removed" << QFile::decodeName(lockfile) << "(not a regular file)";
    const QString why = unreadable(path);
    if (why.isEmpty())
        return std::make_unique<QSettings>(path, QSettings::NativeFormat);

    const QString aside = setaside(path);
    if (!aside.isEmpty()) {
        qCWarning(settingslog).noquote() << "the settings file" << path << why << "- moved to" << aside
                                         << "and the settings start from their defaults";
        return std::make_unique<QSettings>(path, QSettings::NativeFormat);
    }
    // It cannot be moved: the settings live in memory only, and the file
    // is neither read nor written. Said once.
    static QMutex lock;
    static QSet<QString> told;
    {
        const QMutexLocker locked(&lock);
        if (!told.contains(path)) {
            told.insert(path);
            qCWarning(settingslog).noquote() << "the settings file" << path << why
                                             << "and cannot be moved aside; the settings are not kept";
        }
    }
    return std::make_unique<QSettings>(QString(), QSettings::NativeFormat);
}
