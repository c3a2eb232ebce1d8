/*
 * Carries out the close button, quit and system close. Each road claims the first-run marker and
 * shows the question through the ask hook only when asksquestion() allows it. It then hands the
 * marker, the answer and the stored quit mode to decideclose() and performs the resulting plan
 * through the hooks. When the close button's plan is to quit, it passes on to quit(), which claims
 * the marker again, finds it present and asks nothing. The quit road and ended() both put a
 * waiting catalogue in place through swapwaiting().
 */
#include "app/closeflow.h"

#include "app/settingsstore.h"
#include "update/catalogueswap.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstdlib>

namespace {

Q_LOGGING_CATEGORY(lcquit, "sunnyleaf.quit", QtWarningMsg)

// What the log shows when the first-run marker cannot be made.
const char *const slashes = "//////////////////////////////////////////////////////";

} // namespace

closeflow::closeflow(const QString &folder, hooks h)
    : folder(folder)
    , on(std::move(h))
{
}

QString closeflow::markerpath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("cache/sunnyleaf.txt"));
}

bool closeflow::markerexists() const
{
    return QFileInfo::exists(markerpath(folder));
}

markerstate closeflow::claimmarker()
{
    const QString path = markerpath(folder);
    if (QFileInfo::exists(path))
        return markerstate::present;
    // Never through a link: a new empty file or nothing. The cache folder
    // itself is the installer's; it is not made here.
    QFile marker(path);
    // NewOnly makes the open fail when the file already exists; the file is closed at once and
    // stays empty, since only its presence matters.
    if (marker.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        marker.close();
        return markerstate::created;
    }
    // Failure, such as a missing cache folder, is logged with its reason; the roads then warn, and
    // a system close also skips saving the playlist.
    qCWarning(lcquit).noquote() << "cannot create the first-run marker" << path << marker.errorString();
    return markerstate::uncreatable;
}

closeanswer closeflow::askif(closeroad road, markerstate marker)
{
    if (!asksquestion(road, marker))
        return closeanswer::notasked;
    // Without an ask hook the answer counts as rejected: the close button then leaves the window
    // as it is, while quit goes on anyway.
    return on.ask && on.ask() ? closeanswer::accepted : closeanswer::rejected;
}

closeplan closeflow::closebutton()
{
    const markerstate marker = claimmarker();
    const closeanswer answer = askif(closeroad::closebutton, marker);
    // Example: with the marker present and quit mode true the plan is hide, so the window is
    // hidden; with quit mode false it is quit.
    const closeplan plan = decideclose(closeroad::closebutton, marker, readquitmode(), answer);
    if (plan.action == closeaction::hide) {
        if (on.hidewindow)
            on.hidewindow();
    } else if (plan.action == closeaction::quit) {
        // The marker exists now: quit asks nothing more.
        return quit();
    }
    return plan;
}

closeplan closeflow::quit()
{
    const markerstate marker = claimmarker();
    const closeanswer answer = askif(closeroad::quitaction, marker);
    const closeplan plan = decideclose(closeroad::quitaction, marker, readquitmode(), answer);
    // Warn comes only with an uncreatable marker, whose plan is nothing, so the program keeps
    // running.
    if (plan.warn)
        qWarning("%s", slashes);
    if (plan.action == closeaction::quit)
        runquit();
    return plan;
}

closeplan closeflow::systemclose()
{
    const markerstate marker = claimmarker();
    const closeplan plan = decideclose(closeroad::systemclose, marker, readquitmode(), closeanswer::notasked);
    if (plan.warn)
        qWarning("%s", slashes);
    if (plan.saveplaylist && on.saveplaylist)
        on.saveplaylist();
    return plan;
}

void closeflow::ended()
{
    swapwaiting();
}

void closeflow::swapwaiting()
{
    // Only a catalogue that opens and holds its tables replaces the one in use.
    switch (swapcatalogue(folder)) {
    case swapoutcome::nothingwaiting:
        break;
    case swapoutcome::keptwaiting:
        qCInfo(lcquit, "no catalogue in use: the waiting one stays as Data.tmp");
        break;
    case swapoutcome::swapped:
        qCInfo(lcquit, "the waiting catalogue is now Data.db");
        break;
    case swapoutcome::discarded:
        qCWarning(lcquit, "the waiting catalogue was not a catalogue and is removed; Data.db stays");
        break;
    case swapoutcome::failed:
        qCWarning(lcquit, "the waiting catalogue could not be renamed; Data.db stays");
        break;
    }
}

// Each hook is optional and the steps run in this order; without an end hook std::_Exit(0) ends
// the process at once, skipping destructors and atexit handlers.
void closeflow::runquit()
{
    swapwaiting();
    if (on.stopmedia)
        on.stopmedia();
    if (on.saveplaylist)
        on.saveplaylist();
    if (on.hidetray)
        on.hidetray();
    // Background threads and running downloads are not waited for.
    if (on.endprocess)
        on.endprocess();
    else
        std::_Exit(0);
}
