/*
 * Serves a custom scheme on the single host "flash". GET requests get the player page, the web
 * channel script, files from the Ruffle folder, or a movie's bytes at /movie/<serial>/main.swf or
 * inner.swf. Each movieload enters itself in a process-wide registry under its serial, reads a
 * local file off the GUI thread or fetches over HTTP(S), and holds the page's requests until it
 * has the bytes. At the first request it prepares the movie off the thread, then answers every
 * waiting request. The shared off-the-record profile installs the handler, and flashpage refuses
 * dialogs, windows, permission requests and any other navigation.
 */
#include "web/flashhost.h"

#include "net/netfetch.h"
#include "net/netpolicy.h"

#include "web/flashcontrol.h"
#include "web/flashlog.h"
#include "web/webresources.h"

#include "platform/offthread.h"
#include "platform/regularfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace {

// The only host the scheme handler answers; requests for any other host are denied.
const char pagehost[] = "flash";

// The player page, web/player.html. Qt 6.4 refuses fetch() of a custom
// scheme, so the page routes that scheme through XMLHttpRequest before Ruffle
// loads.
QByteArray pagehtml()
{
    // Read once, at the first request, and kept for the rest of the process.
    static const QByteArray page = webresource(QStringLiteral("player.html"));
    return page;
}

// Filled by movieload's constructor and emptied by its destructor, so a serial is found exactly
// while its load object lives.
QHash<int, movieload *> &registry()
{
    static QHash<int, movieload *> loads;
    return loads;
}

// Chosen by suffix alone; the WebAssembly streaming APIs accept only application/wasm, and
// anything unknown goes out as application/octet-stream.
QByteArray mimetype(const QString &name)
{
    if (name.endsWith(QLatin1String(".js")))
        return "text/javascript";
    if (name.endsWith(QLatin1String(".wasm")))
        return "application/wasm";
    if (name.endsWith(QLatin1String(".map")))
        return "application/json";
    if (name.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    return "application/octet-stream";
}

// The buffer has no parent; it is deleted once the job is destroyed, so it lives as long as the
// job does.
void replybytes(QWebEngineUrlRequestJob *job, const QByteArray &type, const QByteArray &bytes)
{
    auto *buffer = new QBuffer;
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
    job->reply(type, buffer);
}

// Also serves Qt resource paths such as the web channel script; a file that will not open fails
// the request as not found.
void replyfile(QWebEngineUrlRequestJob *job, const QString &path)
{
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QObject::connect(job, &QObject::destroyed, file, &QObject::deleteLater);
    job->reply(mimetype(path), file);
}

} // namespace

namespace flashhost {

// Gives <scheme>://flash/player.html, the one URL flashpage lets the main frame navigate to.
QUrl pageurl()
{
    return QUrl(QStringLiteral("%1://%2/player.html").arg(QLatin1String(scheme), QLatin1String(pagehost)));
}

// Serial 7 gives <scheme>://flash/movie/7/main.swf, or .../movie/7/inner.swf with INNER;
// requestStarted() splits such a path into its three parts.
QUrl movieurl(int serial, bool inner)
{
    return QUrl(QStringLiteral("%1://%2/movie/%3/%4")
                    .arg(QLatin1String(scheme), QLatin1String(pagehost))
                    .arg(serial)
                    .arg(inner ? QStringLiteral("inner.swf") : QStringLiteral("main.swf")));
}

QWebEngineProfile *profile()
{
    // A QPointer, so a profile destroyed with the application object is built anew at the next
    // call instead of being used dangling.
    static QPointer<QWebEngineProfile> shared;
    if (!shared) {
        // Off the record: nothing of the player is written to disk.
        shared = new QWebEngineProfile(QCoreApplication::instance());
        shared->installUrlSchemeHandler(scheme, new flashschemehandler(shared));
        QWebEngineSettings *s = shared->settings();
        s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        // A movie needs scripts, storage for its SharedObjects and WebGL for
        // Ruffle's renderer; nothing reaches the user's files, the
        // clipboard, the screen or other windows.
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
        s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
        s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
        s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
        s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
        // Navigations to schemes the engine does not know are refused.
        s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    }
    return shared;
}

} // namespace flashhost

void registerflashscheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    // A movie keeps playing while the player page is not shown, as the
    // plug-in did: the engine must not throttle a hidden page's timers.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // A flag already present in the user's variable, in any form that contains its name, is not
    // added again.
    for (const char *flag : {"--disable-background-timer-throttling", "--disable-renderer-backgrounding"}) {
        if (!flags.contains(flag))
            flags += QByteArray(flags.isEmpty() ? "" : " ") + flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);

    QWebEngineUrlScheme s(flashhost::scheme);
    // Host syntax gives these URLs a host, which requestStarted() checks against pagehost.
    s.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Not a local scheme: the player page has no business with file: URLs.
    s.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled
               | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(s);
}

// ---------------------------------------------------------------- scheme

void flashschemehandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    const QString path = url.path();
    // Anything but a GET to the flash host is denied outright, before any path is looked at.
    if (url.host() != QLatin1String(pagehost) || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (path == QLatin1String("/player.html")) {
        replybytes(job, "text/html; charset=utf-8", pagehtml());
        return;
    }
    if (path == QLatin1String("/qwebchannel.js")) {
        replyfile(job, QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return;
    }
    if (path.startsWith(QLatin1String("/ruffle/"))) {
        // mid(8) drops "/ruffle/": /ruffle/ruffle.js gives ruffle.js, and /ruffle/../x gives ../x,
        // which is refused below for its slash.
        const QString name = path.mid(8);
        const QString dir = flashcontrol::ruffledirectory();
        // Plain file names only: nothing outside the player's folder.
        if (dir.isEmpty() || name.isEmpty() || name.contains(u'/') || name.contains(u'\\')
            || name.startsWith(u'.')) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        replyfile(job, dir + QLatin1Char('/') + name);
        return;
    }
    // /movie/7/main.swf splits into movie, 7 and main.swf; a serial that does not parse or has no
    // live load falls through to not found.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() == 3 && parts.at(0) == QLatin1String("movie")) {
        bool ok = false;
        const int serial = parts.at(1).toInt(&ok);
        movieload *load = ok ? movieload::find(serial) : nullptr;
        if (load && (parts.at(2) == QLatin1String("main.swf") || parts.at(2) == QLatin1String("inner.swf"))) {
            load->serve(job, parts.at(2) == QLatin1String("inner.swf"));
            return;
        }
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

// ---------------------------------------------------------------- movie

movieload::movieload(int serial, const QString &text, netpolicy *network,
                     std::function<bool()> loop, QObject *parent)
    : QObject(parent), number(serial), source(text), loopnow(std::move(loop))
{
    // Registered before anything else, so a request from the page that comes before the bytes
    // finds this load and waits in jobs.
    registry().insert(number, this);
    const QUrl url = resolve(source);
    if (!url.isValid() || url.isEmpty()) {
        // Reported from the event loop because the control connects to failed only after this
        // constructor returns.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("no movie address")); });
        return;
    }
    if (url.isLocalFile()) {
        // Off the GUI thread: even a regular file may sit on a slow mount.
        const QString path = url.toLocalFile();
        offthread::run(
            this, [path] { return readregularfile(path, swfmovie::largestmovie); },
            [this](const regularfile &file) {
                if (file.ok)
                    arrived(file.bytes);
                else
                    fail(file.error);
            });
        return;
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("unsupported address")); });
        return;
    }
    // Timeouts, redirects and the size limit come from the network policy.
    fetch = network->get(netkind::movie, url, this);
    connect(fetch, &netfetch::finished, this, [this] {
        // Taken out of fetch first and deleted later, since this runs inside the fetch's own
        // signal.
        netfetch *done = std::exchange(fetch, nullptr);
        done->deleteLater();
        if (done->result() != netfetch::outcome::done)
            fail(done->errortext());
        else if (done->status() != 0 && (done->status() < 200 || done->status() > 299))
            fail(QStringLiteral("HTTP %1").arg(done->status()));
        else
            arrived(done->body());
    });
}

movieload::~movieload()
{
    // Removed first so find() no longer returns this object; the requests still waiting are then
    // aborted.
    registry().remove(number);
    // Work off the thread not yet started is skipped; work under way runs out
    // on its own copy and its result is dropped.
    // A fetch still running is a child: it goes with this load and leaves nothing.
    for (const waiting &w : std::as_const(jobs))
        if (w.job)
            w.job->fail(QWebEngineUrlRequestJob::RequestAborted);
}

movieload *movieload::find(int serial)
{
    return registry().value(serial);
}

QUrl movieload::resolve(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    static const QStringList remote{QStringLiteral("http://"), QStringLiteral("https://"),
                                    QStringLiteral("file:")};
    for (const QString &prefix : remote)
        if (trimmed.startsWith(prefix, Qt::CaseInsensitive))
            return QUrl(trimmed);
    if (trimmed.contains(QLatin1String("://")))
        return QUrl(trimmed);
    return QUrl::fromLocalFile(QFileInfo(QDir::current(), trimmed).absoluteFilePath());
}

void movieload::serve(QWebEngineUrlRequestJob *job, bool inner)
{
    // Queued in any case; answer() replies only once the bytes are in or the load has failed.
    jobs.append({job, inner});
    answer();
}

void movieload::arrived(const QByteArray &bytes)
{
    if (bytes.size() > swfmovie::largestmovie) {
        // >> 20 gives the limit in whole MiB for the message.
        fail(QStringLiteral("larger than %1 MiB").arg(swfmovie::largestmovie >> 20));
        return;
    }
    raw = bytes;
    havebytes = true;
    answer();
}

void movieload::fail(const QString &why)
{
    if (broken)
        return;
    // Only the first failure is reported; answer() then fails every waiting request as not found,
    // and so does it for any that arrive later through serve().
    broken = true;
    // The control may drop this load from the signal (a next movie).
    const QPointer<movieload> alive(this);
    emit failed(why);
    if (alive)
        answer();
}

void movieload::answer()
{
    if (jobs.isEmpty() || (!havebytes && !broken))
        return;
    // With bytes but no preparation yet, the requests stay queued and preparation starts once; its
    // completion calls answer() again.
    if (!broken && !isprepared) {
        // Prepared when the player first asks, so the Loop set after the
        // movie is the one baked in.
        if (!ispreparing)
            startpreparing();
        return;
    }
    // Taken out of jobs first; requests that arrive later are answered straight away by their own
    // answer() call.
    const QList<waiting> now = std::exchange(jobs, {});
    for (const waiting &w : now) {
        if (!w.job)
            continue;
        // An inner.swf request fails when preparation produced no inner movie.
        if (broken || (w.inner && result.inner.isEmpty()))
            w.job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        else
            replybytes(w.job, "application/x-shockwave-flash", w.inner ? result.inner : result.movie);
    }
}

void movieload::startpreparing()
{
    ispreparing = true;
    const QPointer<movieload> alive(this);
    emit preparing();
    if (!alive)
        return;
    const bool loop = loopnow ? loopnow() : false;
    // raw is moved into the work below and left empty here; result holds what answer() serves from
    // then on.
    const QString innerurl = flashhost::movieurl(number, true).toString();
    // The work owns its copy of the bytes and knows nothing of this object.
    offthread::run(
        this,
        [bytes = std::exchange(raw, {}), loop, innerurl] { return swfmovie::prepare(bytes, loop, innerurl); },
        [this](const swfmovie::prepared &done) {
            result = done;
            ispreparing = false;
            isprepared = true;
            // An unreadable movie still sets isprepared, so broken, set by fail(), decides the
            // replies.
            if (!result.readable) {
                fail(result.note);
                return;
            }
            const QPointer<movieload> alive(this);
            emit prepared(result.how, result.framecount, result.framerate);
            if (alive)
                answer();
        });
}

// ---------------------------------------------------------------- page

flashpage::flashpage(QObject *parent) : QWebEnginePage(flashhost::profile(), parent)
{
    // Camera, microphone, location, notifications, screen sharing: no movie
    // of the catalogue needs them, and nobody is asked.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, Feature feature) {
                // Each feature request is denied at once for the asking origin, with no prompt
                // shown.
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
}

QStringList flashpage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    // An empty list means no file was chosen, so a file input never gets a file.
    return {};
}

// A movie's scripts reach the page's functions; none of them may stop the
// program with a dialog.
void flashpage::javaScriptAlert(const QUrl &, const QString &)
{
}

bool flashpage::javaScriptConfirm(const QUrl &, const QString &)
{
    return false;
}

bool flashpage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    return false;
}

bool flashpage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    // Subframes may not navigate at all, and the main frame only to the player page's exact URL.
    return isMainFrame && url == flashhost::pageurl();
}

QWebEnginePage *flashpage::createWindow(WebWindowType)
{
    // No new page is made, so window.open and links aimed at new windows open nothing.
    return nullptr;
}

void flashpage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                         int line, const QString &source)
{
    // Errors go out as warnings and everything else as debug output, each with its source and
    // line.
    if (level == ErrorMessageLevel)
        qCWarning(flashlog, "page %s:%d: %s", qUtf8Printable(source), line, qUtf8Printable(message));
    else
        qCDebug(flashlog, "page %s:%d: %s", qUtf8Printable(source), line, qUtf8Printable(message));
}
