/*
 * A web view that loads only the pages the program asks for and reports each load's title and
 * failure. navigate records the requested address and sets pending. The page's navigation filter
 * turns the matching typed or reload request into inprogress and lets redirects through only while
 * a load is in progress; loadingchanged clears both flags when the load ends. A single-shot
 * watchdog replaces a load that runs too long with the unreachable page. The view can also host
 * the featured page's window.external over a web channel, and can discard a hidden page when
 * asked.
 */
#include "web/browserview.h"

#include "web/webresources.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

// The featured page's window.external. The names and their effects are the
// ones the page's scripts were written for.
class clientcall : public QObject
{
    Q_OBJECT

public:
    // The view is the parent, so this object is deleted along with it; the view is used only to
    // emit its signals.
    explicit clientcall(browserview *owner) : QObject(owner), view(owner) { }

public slots:
    void test()
    {
        // The old host showed a rude leftover here; a children's program
        // gets a plain notice with the same buttons.
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("提示"),
                                    QStringLiteral("这是一条来自页面的提示。"),
                                    QMessageBox::Ok | QMessageBox::Cancel);
        box->setObjectName(QStringLiteral("externaltestbox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
        // show returns at once, so the call is reported while the box is still open.
        emit view->externalcalled(QStringLiteral("test"), {});
    }

    void test2(const QString &first, const QString &second)
    {
        // Read and dropped: the page only reports what it shows.
        emit view->externalcalled(QStringLiteral("test2"), {first, second});
    }

private:
    browserview *view;
};

namespace {

bool sameaddress(const QUrl &a, const QUrl &b)
{
    // Trailing slashes are dropped on both sides, so an address with and without a final slash
    // counts as the same.
    return a.adjusted(QUrl::StripTrailingSlash) == b.adjusted(QUrl::StripTrailingSlash);
}

} // namespace

class browserpage : public QWebEnginePage
{
    Q_OBJECT

public:
    browserpage(QWebEngineProfile *profile, browserview *owner) : QWebEnginePage(profile, owner), view(owner) { }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        const QString scheme = url.scheme();
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        // Subframes may load web, about and data content without the checks the main frame goes
        // through.
        if (!isMainFrame)
            return web || scheme == QLatin1String("about") || scheme == QLatin1String("data");
        // errorpage is cleared on use, so one data URL, the one showunreachable sets, passes per
        // failure.
        if (view->errorpage && scheme == QLatin1String("data")) {
            view->errorpage = false;
            return true;
        }
        if (!web && url != QUrl(QStringLiteral("about:blank")))
            return false;
        // The first typed or reload navigation to the requested address starts the program's load;
        // inprogress then lets its redirects through.
        if (view->pending && (type == NavigationTypeTyped || type == NavigationTypeReload)
            && sameaddress(url, view->requested)) {
            view->pending = false;
            view->inprogress = true;
            return true;
        }
        switch (type) {
        case NavigationTypeReload:
        case NavigationTypeBackForward:
            return true;
        case NavigationTypeRedirect:
        case NavigationTypeOther:
            return view->inprogress;
        default:
            // Links and forms lead away from the page the program showed.
            return false;
        }
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        // Returning no page refuses every new window, in addition to JavascriptCanOpenWindows
        // being off.
        return nullptr;
    }

private:
    browserview *view;
};

namespace {

QWebEngineScript script(const QString &name, const QString &source)
{
    QWebEngineScript s;
    s.setName(name);
    s.setSourceCode(source);
    // Injected at document creation into the main world, so the objects exist before the page's
    // own scripts run; subframes get none.
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setWorldId(QWebEngineScript::MainWorld);
    s.setRunsOnSubFrames(false);
    return s;
}

} // namespace

browserview::browserview(QWidget *parent) : QWebEngineView(parent)
{
    webpage = new browserpage(QWebEngineProfile::defaultProfile(), this);
    QWebEngineSettings *s = webpage->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // With error pages off, failures show unreachable.html through showunreachable instead.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    setPage(webpage);

    watchdog = new QTimer(this);
    watchdog->setSingleShot(true);
    connect(watchdog, &QTimer::timeout, this, [this] {
        // A load that already ended, or never started, leaves the timer nothing to do.
        if (!inprogress && !pending)
            return;
        pending = inprogress = false;
        // The stalled load is stopped first, then the unreachable page is shown in its place.
        webpage->triggerAction(QWebEnginePage::Stop);
        showunreachable();
    });
    connect(this, &QWebEngineView::titleChanged, this, [this](const QString &title) {
        titled = true;
        emit TitleChange(title);
    });
    connect(webpage, &QWebEnginePage::loadingChanged, this, &browserview::loadingchanged);
    // A page that finished loading out of sight is let go then.
    connect(webpage, &QWebEnginePage::loadFinished, this, [this] {
        if (discarding && !isVisible())
            discardlater();
    });
}

browserview::~browserview()
{
    // The page uses the profile; it goes first and explicitly.
    setPage(nullptr);
    delete webpage;
}

QString browserview::unreachabletitle()
{
    return QStringLiteral("Internet Explorer 无法显示该网页");
}

void browserview::navigate(const QString &url)
{
    wakeup();
    requested = QUrl::fromUserInput(url);
    failed = false;
    pending = true;
    inprogress = false;
    // The page asked for reports its title when it loads, even unchanged.
    titled = false;
    // Armed before load, so even a load that never starts times out.
    watchdog->start(timeoutms);
    load(requested);
}

void browserview::setnavigationtimeout(int ms)
{
    timeoutms = ms;
}

void browserview::setupfeaturedhost()
{
    // Only the first call sets the host up; later calls return at once.
    if (featured)
        return;
    featured = true;
    setContextMenuPolicy(Qt::PreventContextMenu);
    external = new clientcall(this);
    auto *channel = new QWebChannel(webpage);
    channel->registerObject(QStringLiteral("external"), external);
    webpage->setWebChannel(channel, QWebEngineScript::MainWorld);

    QFile channeljs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channeljs.open(QIODevice::ReadOnly);
    webpage->scripts().insert(script(QStringLiteral("qwebchannel"), QString::fromUtf8(channeljs.readAll())));
    webpage->scripts().insert(script(QStringLiteral("external"), QString::fromUtf8(webresource(QStringLiteral("external.js")))));
}

void browserview::setdiscardwhenhidden(bool on)
{
    discarding = on;
    // Turning it on discards at once if the view is already hidden; turning it off makes the page
    // active again.
    if (on)
        discardlater();
    else
        wakeup();
}

bool browserview::isdiscarded() const
{
    return webpage->lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
}

void browserview::discardlater()
{
    // From the event loop: the page learns it is hidden after the view.
    QTimer::singleShot(0, this, [this] {
        // Skipped when discarding was turned off in the meantime, the view is shown again, the
        // page is already discarded, or nothing was ever loaded.
        if (!discarding || isVisible() || isdiscarded() || webpage->url().isEmpty())
            return;
        // A load under way would be lost; its watchdog still reports it.
        if (pending || inprogress)
            return;
        webpage->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
    });
}

void browserview::wakeup()
{
    if (webpage->lifecycleState() != QWebEnginePage::LifecycleState::Active)
        webpage->setLifecycleState(QWebEnginePage::LifecycleState::Active);
}

void browserview::hideEvent(QHideEvent *event)
{
    QWebEngineView::hideEvent(event);
    if (discarding)
        discardlater();
}

void browserview::showEvent(QShowEvent *event)
{
    // Woken before the base class shows it, so the page is active by the time it is visible.
    wakeup();
    QWebEngineView::showEvent(event);
}

void browserview::contextMenuEvent(QContextMenuEvent *event)
{
    if (featured) {
        event->accept();
        return;
    }
    QWebEngineView::contextMenuEvent(event);
}

void browserview::loadingchanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // Reset for each load so the success branch knows whether titleChanged fired.
        titled = false;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // Every page that loads reports its title, even an unchanged one.
        if (!titled) {
            titled = true;
            emit TitleChange(title());
        }
        // A success for another address while the request is still pending leaves the watchdog
        // running.
        if (!pending || sameaddress(info.url(), requested)) {
            pending = inprogress = false;
            watchdog->stop();
        }
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // A stop while the request is pending belongs to the load being replaced, so the flags and
        // the timer stay.
        if (!pending) {
            inprogress = false;
            watchdog->stop();
        }
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    // A load given up for another one (ours or the page's) is no failure.
    constexpr int aborted = -3;
    if (info.errorCode() == aborted && info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain)
        return;
    // Failures while the request is pending belong to the earlier load and are ignored.
    if (pending)
        return;
    const bool ours = inprogress;
    inprogress = false;
    watchdog->stop();
    // The unreachable page is shown for the program's own load or for a failure of the page now
    // displayed.
    if (ours || info.url() == url())
        showunreachable();
}

void browserview::showunreachable()
{
    // errorpage admits the next data URL in acceptNavigationRequest; failed marks the last
    // navigate as failed.
    errorpage = true;
    failed = true;
    setHtml(QString::fromUtf8(webresource(QStringLiteral("unreachable.html"))));
}

#include "browserview.moc"
