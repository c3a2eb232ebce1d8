// The floor of the client's figures: a window of the client's size holding
// one web view with a plain page, doing nothing else. Its start-up is the
// floor of "window mapped", its idle CPU the floor of the idle figures, and a
// click anywhere replaces the view with a fresh one loading another plain
// page: the floor of a click that brings up a page. With --quit-on-load it
// quits once its first page has loaded: the floor of a page load from nothing.
// With --url URL its view loads that page instead, and --size WxH gives the
// window another size.
// With --movie PAGE it loads PAGE (moviefloor.html?movie=..., one Ruffle
// player with the client's player settings) under the client's engine
// options, its sound free to start without a gesture as the client's is:
// the floor of the client's memory while a movie plays and, at the size of
// the client's movie area, of its frame pacing.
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
    clickfilter(QWidget *window, QUrl url, bool soundfree)
        : window(window), url(std::move(url)), soundfree(soundfree)
    {
        replaceview();
    }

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
        if (soundfree)
            view->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        window->layout()->addWidget(view);
        if (url.isEmpty())
            view->setHtml(plainpage(round++));
        else
            view->load(url);
    }

    QWidget *window;
    QWebEngineView *view = nullptr;
    QUrl url;
    bool soundfree;
    int round = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // The engine reads its options once, before the application exists.
    bool movie = false;
    for (int i = 1; i < argc; ++i)
        movie = movie || qstrcmp(argv[i], "--movie") == 0;
    if (movie)
        applyengineoptions();

    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(movie ? QStringLiteral("bare movie window") : QStringLiteral("bare web window"));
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
    const qsizetype urlat = app.arguments().indexOf(movie ? QStringLiteral("--movie") : QStringLiteral("--url"));
    const QUrl url = urlat > 0 && urlat + 1 < app.arguments().size() ? QUrl(app.arguments().at(urlat + 1)) : QUrl();
    clickfilter filter(&window, url, movie);
    app.installEventFilter(&filter);
    if (app.arguments().contains(QStringLiteral("--quit-on-load")))
        QObject::connect(filter.current(), &QWebEngineView::loadFinished, &app, &QApplication::quit);
    window.show();
    return app.exec();
}
