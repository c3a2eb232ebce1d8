#include "web/flashhost.h"

#include "web/flashcontrol.h"
#include "web/flashlog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace {

const char pagehost[] = "flash";

// The player page. Qt 6.4 refuses fetch() of a custom scheme, so the page
// routes that scheme through XMLHttpRequest before Ruffle loads.
const char pagehtml[] = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>flash</title>
<style>
html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden;background:#000;}
#stage{position:absolute;left:0;top:0;right:0;bottom:0;}
#stage>*{width:100%;height:100%;display:block;}
</style>
<script>
(function () {
  'use strict';
  const nativefetch = window.fetch.bind(window);
  window.fetch = function (input, init) {
    const href = typeof input === 'string' ? input : (input instanceof URL ? input.href : input.url);
    const url = new URL(href, document.baseURI);
    if (url.protocol !== 'sunnyleaf:')
      return nativefetch(input, init);
    return new Promise(function (resolve, reject) {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', url.href);
      xhr.responseType = 'arraybuffer';
      xhr.onload = function () {
        if (xhr.status !== 0 && xhr.status !== 200) {
          window.sunnyleafmoviefailed(url.href);
          reject(new TypeError('Failed to fetch'));
          return;
        }
        const headers = new Headers();
        const type = xhr.getResponseHeader('Content-Type');
        if (type)
          headers.set('Content-Type', type);
        const response = new Response(xhr.response, {status: 200, statusText: 'OK', headers: headers});
        Object.defineProperty(response, 'url', {value: url.href});
        window.sunnyleafmoviedelivered(url.href);
        resolve(response);
      };
      xhr.onerror = xhr.ontimeout = function () {
        window.sunnyleafmoviefailed(url.href);
        reject(new TypeError('Failed to fetch'));
      };
      xhr.send();
    });
  };
  window.sunnyleafmoviefailed = function () {};
  window.sunnyleafmoviedelivered = function () {};
  window.RufflePlayer = window.RufflePlayer || {};
  window.RufflePlayer.config = {polyfills: false};
})();
</script>
<script src="qwebchannel.js"></script>
<script src="ruffle/ruffle.js"></script>
</head>
<body><div id="stage"></div>
<script>
(function () {
  'use strict';
  const config = {
    autoplay: 'on', splashScreen: false, unmuteOverlay: 'hidden', contextMenu: 'off',
    menu: false, letterbox: 'on', openUrlMode: 'deny', allowNetworking: 'all',
    allowScriptAccess: true, upgradeToHttps: false, warnOnUnsupportedContent: false,
    showSwfDownload: false, logLevel: 'error'
  };
  const tickms = 100;
  // A bridged movie whose callbacks have not appeared by then plays on
  // with the frame state taken from the clock.
  const bridgewaitms = 3000;
  // Bytes the player has had this long without showing a frame are not a
  // movie it can play.
  const startwaitms = 20000;

  let host = null;
  let player = null;
  let m = null;
  let volume = 1;
  let last = '';

  function now() { return performance.now(); }

  function makeplayer() {
    const p = window.RufflePlayer.newest().createPlayer();
    document.getElementById('stage').appendChild(p);
    // A halted movie stays as it is, without the player's own play button
    // over it: playing again is the host's business.
    if (p.shadowRoot) {
      const style = document.createElement('style');
      style.textContent = '#play-button{display:none !important;}';
      p.shadowRoot.appendChild(style);
    }
    p.addEventListener('loadeddata', function () { loaded(p); });
    return p;
  }

  function dropplayer() {
    if (player) {
      player.remove();
      player = null;
    }
  }

  function bridged() { return m && (m.mode === 'bridged' || m.mode === 'wrapped') && m.real; }

  function readbridge() {
    try {
      const parts = String(player.sunnyleafstate()).split(',').map(Number);
      if (parts.length === 3 && parts.every(Number.isFinite) && parts[1] > 0)
        return {current: parts[0], total: parts[1], loaded: parts[2]};
    } catch (e) {}
    return null;
  }

  function derivedframe() {
    if (!m.intent || m.ended)
      return m.base;
    const f = m.base + Math.floor((now() - m.since) / 1000 * m.rate);
    if (m.total <= 1)
      return 0;
    return m.loop ? f % m.total : Math.min(f, m.total - 1);
  }

  function startload(url) {
    if (!player)
      player = makeplayer();
    const opts = Object.assign({url: url}, config);
    player.load(opts).catch(function () { fail(); });
  }

  function load(serial, url, loop) {
    last = '';
    // A player still loading the previous movie would show its fetch error
    // for the new one: start the new movie on a fresh player.
    if (m && !m.loaded && !m.failed)
      dropplayer();
    if (!url) {
      m = null;
      dropplayer();
      report();
      return;
    }
    m = {serial: serial, url: url, loop: loop, mode: '', loaded: false, ready: false, failed: false,
         real: false, intent: true, ended: false, total: 0, rate: 15, base: 0, since: now(),
         loadedat: 0, deliveredat: 0, current: 0, changed: now(), restarting: false,
         resumed: false, still: false};
    startload(url);
    report();
  }

  function fail() {
    if (!m || m.failed)
      return;
    m.failed = true;
    m.ready = false;
    dropplayer();
    report();
  }

  function ours(href) { return m && href.indexOf('/movie/' + m.serial + '/') >= 0; }
  window.sunnyleafmoviefailed = function (href) {
    if (ours(href))
      fail();
  };
  window.sunnyleafmoviedelivered = function (href) {
    if (ours(href) && !m.deliveredat)
      m.deliveredat = now();
  };

  function loaded(p) {
    if (p !== player || !m)
      return;
    p.volume = volume;
    const meta = p.metadata || {};
    m.loaded = true;
    m.loadedat = now();
    if (m.restarting) {
      m.restarting = false;
      m.base = 0;
      m.since = now();
      m.ended = false;
      if (!m.intent)
        redraw();
      return;
    }
    m.total = meta.numFrames || 0;
    m.rate = meta.frameRate || 15;
    m.since = now();
    waitready();
  }

  // Frame 1 registers the callbacks; look for them on every frame drawn
  // rather than on the slower report tick.
  function waitready() {
    if (!m || m.ready || m.failed || !m.loaded)
      return;
    tick(true);
    if (m && !m.ready && !m.failed)
      requestAnimationFrame(waitready);
  }

  function becomeready(real) {
    m.ready = true;
    m.real = real;
    m.changed = now();
    if (real)
      player.sunnyleafloop(m.loop);
    if (!m.intent) {
      m.base = 0;
      halt();
    }
  }

  // Call with the intent still set, so the clock gives the frame reached.
  function halt() {
    if (bridged())
      player.sunnyleafstop();
    else
      m.base = derivedframe();
    m.intent = false;
    if (player)
      player.pause();
  }

  // After pause() a jump is not drawn until the player runs again; let it
  // run for a moment with the timeline stopped.
  function redraw() {
    if (!player)
      return;
    player.play();
    const p = player;
    setTimeout(function () {
      if (p === player && m && (!m.intent || m.ended))
        p.pause();
    }, Math.max(150, 3000 / m.rate));
  }

  function restart() {
    m.restarting = true;
    m.base = 0;
    m.current = 0;
    m.ended = false;
    startload(m.url);
  }

  // FORCE: after a command, when the state may have changed while halted.
  function tick(force) {
    if (!m || m.failed || !player)
      return;
    if (player.shadowRoot && player.shadowRoot.querySelector('#panic')) {
      fail();
      return;
    }
    if (!m.loaded) {
      if (m.deliveredat && now() - m.deliveredat > startwaitms)
        fail();
      return;
    }
    if (!m.ready) {
      if (m.mode === 'derived') {
        becomeready(false);
      } else if (typeof player.sunnyleafstate === 'function' && readbridge()) {
        becomeready(true);
      } else if (now() - m.loadedat > bridgewaitms) {
        m.mode = 'derived';
        becomeready(false);
      } else {
        return;
      }
    }
    // Halted, the player is paused and nothing moves until a command.
    if (m.restarting || ((m.ended || !m.intent) && !force)) {
      report();
      return;
    }
    if (bridged()) {
      const s = readbridge();
      if (!s)
        return;
      m.total = s.total;
      const current = s.current - 1;
      if (current !== m.current)
        m.changed = now();
      m.current = current;
      const still = now() - m.changed > Math.max(600, 4000 / m.rate);
      // Played again from the last frame: it has to leave it first.
      if (m.resumed && current !== m.resumedfrom)
        m.resumed = false;
      const atend = s.current >= s.total && !m.resumed;
      // The inserted halt stops the last frame; a movie may also stop
      // itself there. Either way it has ended and need not run.
      if (m.intent && !m.ended && atend && (!m.loop || still) && s.total > 1) {
        m.ended = true;
        player.pause();
      }
      m.still = still;
    } else {
      m.current = derivedframe();
      if (m.intent && !m.ended && !m.loop && m.total > 1 && m.current >= m.total - 1) {
        m.ended = true;
        m.base = m.total - 1;
        player.pause();
      }
      m.still = false;
    }
    report();
  }

  function report() {
    if (!host)
      return;
    const s = m ? {
      serial: m.serial, ready: m.ready && !m.failed, failed: m.failed, real: !!m.real,
      total: m.total, current: m.current, playing: m.intent && !m.ended && !m.still && m.ready
    } : {serial: 0, ready: false, failed: false, real: false, total: 0, current: 0, playing: false};
    const text = JSON.stringify(s);
    if (text !== last) {
      last = text;
      host.report(s);
    }
  }

  window.sunnyleaf = {
    load: load,
    prepared: function (serial, mode) {
      if (m && m.serial === serial && !m.mode)
        m.mode = mode;
    },
    play: function () {
      if (!m || m.failed)
        return;
      const was = m.intent && !m.ended;
      m.intent = true;
      if (!m.ready || was)
        return;
      m.changed = now();
      if (bridged()) {
        m.resumed = m.ended;
        m.resumedfrom = m.current;
        m.ended = false;
        player.sunnyleafplay();
      } else if (m.ended) {
        restart();
      } else {
        m.since = now();
      }
      player.play();
      tick(true);
    },
    stop: function () {
      if (!m || m.failed)
        return;
      if (m.ready && m.intent) {
        halt();
        tick(true);
      }
      m.intent = false;
    },
    gotoframe: function (frame) {
      if (!m || !m.ready || m.failed || m.total < 1)
        return;
      const f = Math.max(0, Math.min(frame, m.total - 1));
      // A movie that has ended is halted: a jump keeps it so.
      if (m.ended)
        m.intent = false;
      m.changed = now();
      if (bridged()) {
        m.ended = false;
        player.sunnyleafgoto(f + 1, m.intent);
        if (m.intent)
          player.play();
        else
          redraw();
      } else {
        // Only the start can really be reached: go there or stay.
        const here = derivedframe();
        if (f < here - f)
          restart();
        else
          return;
      }
      tick(true);
    },
    loop: function (value) {
      if (!m)
        return;
      m.loop = value;
      if (bridged())
        player.sunnyleafloop(value);
    },
    volume: function (value) {
      volume = value;
      if (player)
        player.volume = value;
    }
  };

  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.host;
    setInterval(function () { tick(false); }, tickms);
    host.ready();
  });
})();
</script>
</body></html>
)html";

QHash<int, movieload *> &registry()
{
    static QHash<int, movieload *> loads;
    return loads;
}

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

void replybytes(QWebEngineUrlRequestJob *job, const QByteArray &type, const QByteArray &bytes)
{
    auto *buffer = new QBuffer;
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
    job->reply(type, buffer);
}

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

QUrl pageurl()
{
    return QUrl(QStringLiteral("%1://%2/player.html").arg(QLatin1String(scheme), QLatin1String(pagehost)));
}

QUrl movieurl(int serial, bool inner)
{
    return QUrl(QStringLiteral("%1://%2/movie/%3/%4")
                    .arg(QLatin1String(scheme), QLatin1String(pagehost))
                    .arg(serial)
                    .arg(inner ? QStringLiteral("inner.swf") : QStringLiteral("main.swf")));
}

QWebEngineProfile *profile()
{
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
    for (const char *flag : {"--disable-background-timer-throttling", "--disable-renderer-backgrounding"}) {
        if (!flags.contains(flag))
            flags += QByteArray(flags.isEmpty() ? "" : " ") + flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);

    QWebEngineUrlScheme s(flashhost::scheme);
    s.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    s.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled
               | QWebEngineUrlScheme::ContentSecurityPolicyIgnored
               | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(s);
}

// ---------------------------------------------------------------- scheme

void flashschemehandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    const QString path = url.path();
    if (url.host() != QLatin1String(pagehost) || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (path == QLatin1String("/player.html")) {
        replybytes(job, "text/html; charset=utf-8", QByteArray(pagehtml));
        return;
    }
    if (path == QLatin1String("/qwebchannel.js")) {
        replyfile(job, QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return;
    }
    if (path.startsWith(QLatin1String("/ruffle/"))) {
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

movieload::movieload(int serial, const QString &text, QNetworkAccessManager *network,
                     std::function<bool()> loop, QObject *parent)
    : QObject(parent), number(serial), source(text), loopnow(std::move(loop))
{
    registry().insert(number, this);
    const QUrl url = resolve(source);
    if (!url.isValid() || url.isEmpty()) {
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("no movie address")); });
        return;
    }
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            const QString why = file.errorString();
            QTimer::singleShot(0, this, [this, why] { fail(why); });
            return;
        }
        arrived(file.readAll());
        return;
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("unsupported address")); });
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(flashhost::transfertimeoutms);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    reply = network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this] {
        QNetworkReply *r = reply;
        reply = nullptr;
        r->deleteLater();
        deadline.stop();
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (r->error() != QNetworkReply::NoError)
            fail(r->errorString());
        else if (status != 0 && (status < 200 || status > 299))
            fail(QStringLiteral("HTTP %1").arg(status));
        else
            arrived(r->readAll());
    });
    deadline.setSingleShot(true);
    deadline.setInterval(flashhost::downloadlimitms);
    connect(&deadline, &QTimer::timeout, this, [this] {
        if (reply)
            reply->abort(); // finishes with OperationCanceledError
    });
    deadline.start();
}

movieload::~movieload()
{
    registry().remove(number);
    if (reply) {
        QNetworkReply *r = reply;
        reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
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
    jobs.append({job, inner});
    answer();
}

void movieload::arrived(const QByteArray &bytes)
{
    raw = bytes;
    havebytes = true;
    answer();
}

void movieload::fail(const QString &why)
{
    if (broken)
        return;
    broken = true;
    emit failed(why);
    answer();
}

void movieload::answer()
{
    if (jobs.isEmpty() || (!havebytes && !broken))
        return;
    if (!broken && !isprepared) {
        // Prepared when the player first asks, so the Loop set after the
        // movie is the one baked in.
        result = swfmovie::prepare(raw, loopnow ? loopnow() : false,
                                   flashhost::movieurl(number, true).toString());
        raw.clear();
        isprepared = true;
        if (!result.readable) {
            fail(result.note);
            return;
        }
        emit prepared(result.how, result.framecount, result.framerate);
    }
    const QList<waiting> now = std::exchange(jobs, {});
    for (const waiting &w : now) {
        if (!w.job)
            continue;
        if (broken || (w.inner && result.inner.isEmpty()))
            w.job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        else
            replybytes(w.job, "application/x-shockwave-flash", w.inner ? result.inner : result.movie);
    }
}

// ---------------------------------------------------------------- page

flashpage::flashpage(QObject *parent) : QWebEnginePage(flashhost::profile(), parent)
{
}

bool flashpage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    return isMainFrame && url == flashhost::pageurl();
}

QWebEnginePage *flashpage::createWindow(WebWindowType)
{
    return nullptr;
}

void flashpage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                         int line, const QString &source)
{
    if (level == ErrorMessageLevel)
        qCWarning(flashlog, "page %s:%d: %s", qUtf8Printable(source), line, qUtf8Printable(message));
    else
        qCDebug(flashlog, "page %s:%d: %s", qUtf8Printable(source), line, qUtf8Printable(message));
}
