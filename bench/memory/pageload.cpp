// The floor of the movie times: a window of the client's size with a web
// view where the client shows its player. A click on the left strip loads a
// plain coloured page into the view, which has shown nothing before (its
// renderer process is already up, as the player's is once preloaded).
#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QWebEngineView>
#include <QWidget>

namespace {

class strip : public QWidget
{
public:
    explicit strip(QWebEngineView *target) : view(target) { setFixedWidth(183); }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        view->setHtml(QStringLiteral("<html><body style=\"margin:0;background:#5aa0e0\">"
                                     "<div style=\"width:60%;height:60%;background:#f0d040\"></div>"
                                     "</body></html>"));
    }

private:
    QWebEngineView *view;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("page load"));
    window.resize(930, 700);
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 113, 0, 0);
    layout->setSpacing(0);
    auto *view = new QWebEngineView;
    view->page()->setBackgroundColor(Qt::black);
    layout->addWidget(new strip(view));
    layout->addWidget(view, 1);
    window.show();
    return app.exec();
}
