#pragma once

#include "chrome/popupdialog.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>

class QAction;
class QMenu;
class QWidget;

// The program's place in the desktop's notification area: the heart icon,
// its menu (restore, settings, portal, quit) and the first-run welcome. It
// only asks; the main window decides and acts.
class trayicon : public QObject
{
    Q_OBJECT

public:
    // The menu belongs to `window`, the icon to this object.
    explicit trayicon(QWidget *window);
    ~trayicon() override;

    // The four actions, each raising its request.
    void createActions();
    // The menu in the order restore, settings, portal, quit, given to a new icon.
    void createTrayIcon();
    // Icon picture, activation forwarding, visible.
    void showicon();
    void hideicon();
    // The balloon for a first run, shown for 10 s.
    void welcome();
    // Whether this start showed the balloon (the desktop gives no way to ask).
    bool welcomed() const { return haswelcomed; }
    // Opens the portal's page in the desktop's browser; with nothing there to
    // open it, the message dialog shows its address.
    void openportal(const QUrl &address);
    popupdialog *portalnotice() const { return portalbox.data(); }

    static QString welcometitle();
    static QString welcomemessage();
    static constexpr int welcomems = 10000;

    QSystemTrayIcon *icon() const { return trayIcon; }
    QMenu *menu() const { return trayIconMenu; }
    QAction *restore() const { return restoreAction; }
    QAction *settings() const { return setupAction; }
    QAction *portal() const { return officialAction; }
    QAction *quit() const { return quitAction; }

signals:
    void restorerequested();
    void settingsrequested();
    void portalrequested();
    void quitrequested();
    void activated(QSystemTrayIcon::ActivationReason reason);

private:
    QWidget *window;
    QAction *quitAction = nullptr;
    QAction *restoreAction = nullptr;
    QAction *officialAction = nullptr;
    QAction *setupAction = nullptr;
    QMenu *trayIconMenu = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    bool haswelcomed = false;
    QPointer<popupdialog> portalbox;
};
