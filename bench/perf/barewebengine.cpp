// The floor of the client's figures: a window of the client's size holding
// one web view with a plain page, doing nothing else. Its start-up is the
// floor of "window mapped", its idle CPU the floor of the idle figures, and a
// click anywhere replaces the view with a fresh one loading another plain
// page: the floor of a click that brings up a page. With --quit-on-load it
// quits once its first page has loaded: the floor of a page load from nothing.
// With --url URL its view loads that page instead, and --size WxH gives the
// window another size (pacingfloor.html at the size of the client's movie
// area: a movie in a bare player, the floor of frame pacing).
// With --movie URL it shows that movie through the Ruffle player whose
// ruffle.js sits beside it, with the client's engine options and player
// settings and nothing else: the floor of the client's memory while a movie
// plays. The movie and the player come from one http origin (Ruffle fetches
// both).
#include "web/engineoptions.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include <utility>

namespace {

QString plainpage(int round)
{
    // Alternating colours, so a watcher of the pixels sees each load land.
    const char *colour = round % 2 ? "#c0392b" : "#2e86c1";
    return QStringLiteral("<!doctype html><html><body style=\"margin:0;background:%1\">"
                          "<p style=\"font:24px sans-serif;color:#fff\">page %2</p></body></html>")
        .arg(QLatin1String(colour))
        .arg(round);
}

class clickfilter : public QObject
{
public:
    clickfilter(QWidget *window, QUrl url) : window(window), url(std::move(url)) { replaceview(); }

    QWebEngineView *current() const { return view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once per click: the window sees it before the widgets it goes on to.
        if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType())
            replaceview();
        return QObject::eventFilter(watched, event);
    }

private:
    void replaceview()
    {
        if (view) {
            // The click may still be on its way to the old view.
            view->hide();
            view->deleteLater();
        }
        view = new QWebEngineView(window);
        window->layout()->addWidget(view);
        if (url.isEmpty())
            view->setHtml(plainpage(round++));
        else
            view->load(url);
    }

    QWidget *window;
    QWebEngineView *view = nullptr;
    QUrl url;
    int round = 0;
};

QString moviepage(const QUrl &movie)
{
    // The settings the client's player page gives every movie.
    return QStringLiteral(
               "<!doctype html><html><head><style>html,body{margin:0;height:100%;overflow:hidden;background:#000}"
               "#stage{position:absolute;inset:0}#stage>*{width:100%;height:100%;display:block}</style>"
               "<script>window.RufflePlayer={config:{polyfills:false}};</script>"
               "<script src=\"ruffle.js\"></script></head><body><div id=\"stage\"></div><script>"
               "const p=window.RufflePlayer.newest().createPlayer();document.getElementById('stage').appendChild(p);"
               "p.load({url:%1,autoplay:'on',splashScreen:false,unmuteOverlay:'hidden',contextMenu:'off',menu:false,"
               "letterbox:'on',openUrlMode:'deny',allowNetworking:'all',allowScriptAccess:true,upgradeToHttps:false,"
               "warnOnUnsupportedContent:false,showSwfDownload:false,logLevel:'error'});"
               "</script></body></html>")
        .arg(QLatin1Char('"') + movie.toString(QUrl::FullyEncoded) + QLatin1Char('"'));
}

} // namespace

int main(int argc, char **argv)
{
    QUrl movie;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--movie") == 0)
            movie = QUrl(QString::fromLocal8Bit(argv[i + 1]));
    }
    if (movie.isValid() && !movie.isEmpty()) {
        applyengineoptions();
        QApplication app(argc, argv);
        QWidget window;
        window.setWindowTitle(QStringLiteral("bare movie window"));
        window.resize(930, 700);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new QWebEngineView(&window);
        // Its sound starts with the movie, as the client's does.
        view->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        layout->addWidget(view);
        view->setHtml(moviepage(movie), movie.resolved(QUrl(QStringLiteral("."))));
        window.show();
        return app.exec();
    }

    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare web window"));
    QSize size(930, 700);
    const qsizetype sizeat = app.arguments().indexOf(QStringLiteral("--size"));
    if (sizeat > 0 && sizeat + 1 < app.arguments().size()) {
        const QStringList wh = app.arguments().at(sizeat + 1).split(QLatin1Char('x'));
        if (wh.size() == 2 && wh.at(0).toInt() > 0 && wh.at(1).toInt() > 0)
            size = QSize(wh.at(0).toInt(), wh.at(1).toInt());
    }
    window.resize(size);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    const qsizetype urlat = app.arguments().indexOf(QStringLiteral("--url"));
    const QUrl url = urlat > 0 && urlat + 1 < app.arguments().size() ? QUrl(app.arguments().at(urlat + 1)) : QUrl();
    clickfilter filter(&window, url);
    app.installEventFilter(&filter);
    if (app.arguments().contains(QStringLiteral("--quit-on-load")))
        QObject::connect(filter.current(), &QWebEngineView::loadFinished, &app, &QApplication::quit);
    window.show();
    return app.exec();
}
