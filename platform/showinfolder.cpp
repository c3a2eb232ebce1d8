#include "platform/showinfolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(folderlog, "sunnyleaf.platform.folder", QtWarningMsg)

namespace {

std::function<void(const QString &)> &fallbackfunction()
{
    static std::function<void(const QString &)> fallback;
    return fallback;
}

void openfolder(const QString &folder)
{
    if (const auto &fallback = fallbackfunction()) {
        fallback(folder);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        qCWarning(folderlog).noquote() << "nothing opens" << folder;
}

// A file manager that has not answered by then is not coming.
constexpr int answerms = 5000;

} // namespace

void setshowfolderfallback(std::function<void(const QString &folder)> fallback)
{
    fallbackfunction() = std::move(fallback);
}

void showinfolder(const QString &file, const QString &folder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (file.isEmpty() || !bus.isConnected()) {
        openfolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerms));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        watcher->deleteLater();
        if (watcher->isError()) {
            qCInfo(folderlog).noquote() << "no file manager:" << watcher->error().message();
            openfolder(folder);
        }
    });
}
