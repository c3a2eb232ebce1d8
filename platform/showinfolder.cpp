/*
 * Shows a file in the user's file manager. showinfolder asks the session bus's FileManager1
 * service to highlight the file, and falls back to opening the folder through openexternal when
 * there is no file or no bus, or when the call fails or times out. openexternal uses the opener
 * set by setexternalopener when there is one, else QDesktopServices. unopened hears of a folder
 * that nothing opened.
 */
#include "platform/showinfolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(folderlog, "sunnyleaf.platform.folder", QtWarningMsg)

namespace {

std::function<bool(const QUrl &)> &openerfunction()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

void openfolder(const QString &folder, const std::function<void(const QString &)> &unopened)
{
    if (openexternal(QUrl::fromLocalFile(folder)))
        return;
    qCWarning(folderlog).noquote() << "nothing opens" << folder;
    if (unopened)
        unopened(folder);
}

// A file manager that has not answered by then is not coming.
constexpr int answerms = 5000;

} // namespace

bool openexternal(const QUrl &url)
{
    if (const auto &opener = openerfunction())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void setexternalopener(std::function<bool(const QUrl &url)> opener)
{
    openerfunction() = std::move(opener);
}

void showinfolder(const QString &file, const QString &folder, std::function<void(const QString &folder)> unopened)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (file.isEmpty() || !bus.isConnected()) {
        openfolder(folder, unopened);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, left empty here.
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerms));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, unopened] {
        // The watcher deletes itself after the answer or the timeout; a successful reply needs
        // nothing more.
        watcher->deleteLater();
        if (watcher->isError()) {
            qCInfo(folderlog).noquote() << "no file manager:" << watcher->error().message();
            openfolder(folder, unopened);
        }
    });
}
