#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineView>

class QTimer;
class QWebEngineLoadingInfo;
class browserpage;
class clientcall;

// A web view for the portal and update host pages. It opens nothing outside
// the client: new windows, external schemes and navigations the program did
// not ask for are refused.
class browserview : public QWebEngineView
{
    Q_OBJECT

public:
    explicit browserview(QWidget *parent = nullptr);
    ~browserview() override;

    // Loads URL in this view ("about:blank" included).
    void navigate(const QString &url);
    // The address last given to navigate().
    QUrl requestedurl() const { return requested; }

    // The featured page's host: no context menu, no border, and a
    // window.external with "test" and "test2" for the page's scripts.
    // Stays in force for every later page of this view.
    void setupfeaturedhost();
    bool isfeaturedhost() const { return featured; }

    // While hidden, the view lets its page go (and with it the page's share
    // of a renderer process); shown again, it loads the page it showed, and
    // navigate() loads the page asked for as usual.
    void setdiscardwhenhidden(bool on);
    bool discardwhenhidden() const { return discarding; }
    // Whether the page is let go right now.
    bool isdiscarded() const;

    // A page that has not loaded within this time counts as unreachable.
    void setnavigationtimeout(int ms);
    int navigationtimeout() const { return timeoutms; }

    // The title given to a page that cannot be reached.
    static QString unreachabletitle();
    // Whether the page asked for last could not be reached (the error page
    // stands in for it).
    bool unreachable() const { return failed; }

signals:
    void TitleChange(const QString &title);
    // A call of window.external from the featured page, after it was handled.
    void externalcalled(const QString &name, const QStringList &arguments);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class browserpage;
    friend class clientcall;
    void loadingchanged(const QWebEngineLoadingInfo &info);
    void showunreachable();
    void discardlater();
    void wakeup();

    browserpage *webpage = nullptr;
    clientcall *external = nullptr;
    QTimer *watchdog = nullptr;
    QUrl requested;
    bool featured = false;
    // A navigate() whose request has not come through yet, and one that has
    // but is still loading (its redirects are the program's too).
    bool pending = false;
    bool inprogress = false;
    bool errorpage = false;
    bool failed = false;
    bool titled = false;
    bool discarding = false;
    int timeoutms = 30000;
};
