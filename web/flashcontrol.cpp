/*
 * Wraps a web view whose player page runs Ruffle, and drives that page by script. Commands from
 * any thread are re-posted to the widget's thread, turned into calls on the page's
 * window.sunnyleaf object, and queued until the page reports ready through the web channel. The
 * page's reports come back through flashbridge into pagereport(), which fills a mutex-guarded
 * snapshot that the getters read from any thread. Each setMovie() takes a new serial and a
 * movieload that fetches and prepares the bytes the page then requests by that serial; reports and
 * failures for any other serial are dropped.
 */
#include "web/flashcontrol.h"

#include "web/flashhost.h"
#include "web/flashlog.h"

#include "net/netpolicy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

// The object the player page talks to.
class flashbridge : public QObject
{
    Q_OBJECT

public:
    // Parented to the control and registered on the page's web channel as "host"; these slots are
    // what the page's scripts call.
    explicit flashbridge(flashcontrol *owner) : QObject(owner), control(owner) { }

public slots:
    void ready() { control->pageready(); }
    void report(const QVariantMap &state) { control->pagereport(state); }
    void warmed() { emit control->preloaded(); }

private:
    flashcontrol *control;
};

namespace {

// Starts at 1, so serial 0 means no movie both here and in the page; setMovie() calls it only on
// the control's thread.
int nextserial()
{
    static int serial = 0;
    return ++serial;
}

// For the text a"b the array serialises as ["a\"b"]; dropping the first and last characters leaves
// the escaped literal "a\"b", and 0.5 gives 0.5.
QString jsvalue(const QVariant &v)
{
    // A one-element array keeps QJsonDocument happy with plain values.
    const QByteArray a = QJsonDocument(QJsonArray{QJsonValue::fromVariant(v)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// gotoframe with {12} gives window.sunnyleaf && window.sunnyleaf.gotoframe(12); so the script does
// nothing while the page has not defined that object.
QString jscall(const char *name, const QVariantList &args = {})
{
    QStringList parts;
    for (const QVariant &v : args)
        parts << jsvalue(v);
    return QStringLiteral("window.sunnyleaf && window.sunnyleaf.%1(%2);")
        .arg(QLatin1String(name), parts.join(u','));
}

// The emptiness test matters because QDir of an empty string is the current folder; a folder
// counts only with ruffle.js, a .wasm file and a core.ruffle.*.js file.
bool hasplayer(const QString &dir)
{
    QDir d(dir);
    return !dir.isEmpty() && d.exists(QStringLiteral("ruffle.js"))
        && !d.entryList({QStringLiteral("*.wasm")}, QDir::Files).isEmpty()
        && !d.entryList({QStringLiteral("core.ruffle.*.js")}, QDir::Files).isEmpty();
}

} // namespace

// A forced folder that lacks the player gives an empty result, with no fallback to the other
// places; the scheme handler calls this for every Ruffle file it serves.
QString flashcontrol::ruffledirectory()
{
    const QString forced = qEnvironmentVariable("SUNNYLEAF_RUFFLE_DIR");
    if (!forced.isEmpty())
        return hasplayer(forced) ? QDir(forced).absolutePath() : QString();
    QStringList places{QDir::current().absoluteFilePath(QStringLiteral("ruffle"))};
    if (QCoreApplication::instance())
        places << QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("ruffle"));
    for (const QString &p : std::as_const(places))
        if (hasplayer(p))
            return p;
    return {};
}

// The layout exists even when the player is missing, so the widget still fills its area; created
// then stays false and every public call returns early.
flashcontrol::flashcontrol(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (ruffledirectory().isEmpty()) {
        qCWarning(flashlog, "Flash player files not found");
        return;
    }
    created = true;
    network = netpolicy::shared();
    view = new QWebEngineView(this);
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    page = new flashpage(view);
    page->setBackgroundColor(Qt::black);
    bridge = new flashbridge(this);
    auto *channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("host"), bridge);
    page->setWebChannel(channel);
    view->setPage(page);
    layout->addWidget(view);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    restartpage();
            });
    // The page and its process come with the first command or preload(),
    // not while the window is being built.
}

// pageloading is never cleared, only set again by restartpage(), so only the first queued command
// starts a load; later ones wait in queued for pageready().
void flashcontrol::loadpage()
{
    if (pageloading)
        return;
    pageloading = true;
    view->load(flashhost::pageurl());
}

void flashcontrol::preload()
{
    command("warm");
}

void flashcontrol::restartpage()
{
    // The page's process died: bring the page up again and start the
    // movie over, from the bytes already prepared. A movie that takes the
    // page down a second time would do so for ever: it has failed.
    qCWarning(flashlog, "Flash player page restarted");
    pageisready = false;
    pageloading = true;
    // Scripts queued for the dead page are dropped; only load and volume are sent again below,
    // with the current loop setting.
    queued.clear();
    int serial = 0;
    {
        QMutexLocker locker(&lock);
        serial = state.failed ? 0 : state.serial;
        state.loaded = false;
        state.playing = false;
        state.halted = false;
        readyemitted = false;
    }
    emit statechanged();
    // Serial 5 crashing after crashedserial 0 counts 1; crashing again counts 2, so markfailed(5)
    // runs and the page comes back with no movie. A serial of 0 (no movie, or one already failed)
    // always counts 1 and is never failed.
    crashes = serial && serial == crashedserial ? crashes + 1 : 1;
    crashedserial = serial;
    if (serial && crashes >= 2) {
        markfailed(serial);
        serial = 0;
    }
    // pageisready is false, so these go into queued and run once the reloaded page reports ready.
    if (serial) {
        sendcommand(jscall("load", {serial, flashhost::movieurl(serial).toString(), loop()}));
        sendcommand(jscall("volume", {volume / 65500.0}));
    }
    // Loaded directly because pageloading is already set and loadpage() would return without
    // loading.
    view->load(flashhost::pageurl());
}

flashcontrol::~flashcontrol()
{
    // Deleting the load first removes its serial from the registry and aborts any page request
    // still waiting for its bytes, while the page still exists.
    delete current;
    current = nullptr;
    if (view) {
        // The page goes before the view and the profile it uses.
        view->setPage(nullptr);
        delete page;
        page = nullptr;
    }
}

bool flashcontrol::iscreated() const
{
    return created;
}

void flashcontrol::setMovie(const QString &text)
{
    if (!created)
        return;
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, text] { setMovie(text); }, Qt::QueuedConnection);
        return;
    }
    delete current;
    current = nullptr;
    int serial = 0;
    if (!text.isEmpty()) {
        serial = nextserial();
        current = new movieload(serial, text, network, [this] { return loop(); }, this);
        // The serial is captured, so markfailed() ignores this failure if another movie has been
        // set by the time it arrives.
        connect(current, &movieload::failed, this, [this, serial, text](const QString &why) {
            qCWarning(flashlog, "movie %s: %s", qUtf8Printable(text), qUtf8Printable(why));
            markfailed(serial);
        });
        connect(current, &movieload::prepared, this, [this, serial](swfmovie::mode how) {
            static const char *names[] = {"bridged", "wrapped", "derived"};
            sendcommand(jscall("prepared", {serial, QString::fromLatin1(names[int(how)])}));
        });
    }
    {
        QMutexLocker locker(&lock);
        moviesource = text;
        state = snapshot{};
        state.serial = serial;
        readyemitted = false;
        failemitted = false;
    }
    emit statechanged();
    const QString url = serial ? flashhost::movieurl(serial).toString() : QString();
    sendcommand(jscall("load", {serial, url, loop()}));
    sendcommand(jscall("volume", {volume / 65500.0}));
}

QString flashcontrol::movie() const
{
    QMutexLocker locker(&lock);
    return moviesource;
}

void flashcontrol::setLoop(bool value)
{
    if (!created)
        return;
    {
        // Stored under the lock at once, so loop() on any thread, and a movie prepared later, sees
        // the new value before the page does.
        QMutexLocker locker(&lock);
        loopflag = value;
    }
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, value] { sendcommand(jscall("loop", {value})); },
                                  Qt::QueuedConnection);
        return;
    }
    sendcommand(jscall("loop", {value}));
}

bool flashcontrol::loop() const
{
    QMutexLocker locker(&lock);
    return created && loopflag;
}

int flashcontrol::PercentLoaded() const
{
    QMutexLocker locker(&lock);
    return state.loaded ? 100 : 0;
}

int flashcontrol::totalframes() const
{
    QMutexLocker locker(&lock);
    return state.loaded ? state.total : 0;
}

int flashcontrol::currentframe() const
{
    QMutexLocker locker(&lock);
    return state.loaded ? state.current : 0;
}

bool flashcontrol::isplaying() const
{
    QMutexLocker locker(&lock);
    return state.loaded && state.playing;
}

bool flashcontrol::ishalted() const
{
    QMutexLocker locker(&lock);
    return state.failed || (state.loaded && state.halted);
}

bool flashcontrol::hasrealframes() const
{
    QMutexLocker locker(&lock);
    return state.loaded && state.realframes;
}

void flashcontrol::setvolumelevel(int level)
{
    if (!created)
        return;
    // Clamped before any re-posting; 32750 reaches the page as 0.5.
    level = std::clamp(level, 0, 65500);
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, level] { setvolumelevel(level); }, Qt::QueuedConnection);
        return;
    }
    volume = level;
    sendcommand(jscall("volume", {level / 65500.0}));
}

int flashcontrol::volumelevel() const
{
    return created ? volume.load() : 0;
}

void flashcontrol::play()
{
    command("play");
}

void flashcontrol::stop()
{
    command("stop");
}

void flashcontrol::gotoframe(int frame)
{
    command("gotoframe", {frame});
}

void flashcontrol::command(const char *name, const QVariantList &args)
{
    if (!created)
        return;
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, name, args] { command(name, args); }, Qt::QueuedConnection);
        return;
    }
    sendcommand(jscall(name, args));
}

void flashcontrol::sendcommand(const QString &script)
{
    if (!pageisready) {
        queued << script;
        loadpage();
        return;
    }
    page->runJavaScript(script);
}

void flashcontrol::pageready()
{
    pageisready = true;
    // Taken out of queued before running, so the list is left empty and each script runs once, in
    // the order it was sent.
    const QStringList now = std::exchange(queued, {});
    for (const QString &script : now)
        page->runJavaScript(script);
}

void flashcontrol::markfailed(int serial)
{
    {
        QMutexLocker locker(&lock);
        if (serial != state.serial || failemitted)
            return;
        failemitted = true;
        state.failed = true;
        state.loaded = false;
    }
    emit statechanged();
    // Told from the event loop: a receiver may well set the next movie,
    // which ends the load (and its request) that is failing right now.
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            QString source;
            {
                QMutexLocker locker(&lock);
                // Checked again in the event loop: a movie set between the failure and this call
                // suppresses moviefailed().
                if (serial != state.serial)
                    return;
                source = moviesource;
            }
            emit moviefailed(source);
        },
        Qt::QueuedConnection);
}

void flashcontrol::pagereport(const QVariantMap &report)
{
    const int serial = report.value(QStringLiteral("serial")).toInt();
    const bool failed = report.value(QStringLiteral("failed")).toBool();
    bool becameready = false;
    {
        QMutexLocker locker(&lock);
        if (serial != state.serial || serial == 0)
            return;
        state.loaded = report.value(QStringLiteral("ready")).toBool() && !failed && !state.failed;
        state.realframes = report.value(QStringLiteral("real")).toBool();
        state.total = std::max(0, report.value(QStringLiteral("total")).toInt());
        // With total 10 a reported frame 15 becomes 9; with total 0 the upper bound is max(0, -1)
        // = 0.
        state.current = std::clamp(report.value(QStringLiteral("current")).toInt(), 0,
                                   std::max(0, state.total - 1));
        state.playing = report.value(QStringLiteral("playing")).toBool();
        state.halted = report.value(QStringLiteral("halted")).toBool();
        // readyemitted makes OnReadyStateChange fire once per movie; only setMovie() and
        // restartpage() reset it.
        if (state.loaded && !readyemitted) {
            readyemitted = true;
            becameready = true;
        }
    }
    // Called outside the lock, since markfailed() takes the same lock itself.
    if (failed)
        markfailed(serial);
    emit statechanged();
    if (becameready)
        emit OnReadyStateChange(4);
}

#include "flashcontrol.moc"
