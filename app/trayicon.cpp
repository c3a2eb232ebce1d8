/*
 * A tray icon owned by the window, with a menu whose items emit requests the window handles.
 * createActions must run before createTrayIcon, which adds the actions to the menu, and
 * createTrayIcon before showicon or welcome, which use the icon it makes; hideicon alone checks
 * for a missing icon. openportal opens an address outside the program, showing it in a notice when
 * nothing can.
 */
#include "app/trayicon.h"

#include "chrome/popupdialog.h"
#include "platform/showinfolder.h"

#include <QAction>
#include <QIcon>
#include <QLoggingCategory>
#include <QMenu>
#include <QWidget>

Q_LOGGING_CATEGORY(traylog, "sunnyleaf.tray", QtWarningMsg)

trayicon::trayicon(QWidget *window)
    : QObject(window)
    , window(window)
{
}

trayicon::~trayicon()
{
    // A window of its own: it goes with the icon.
    delete portalbox.data();
}

QString trayicon::welcometitle()
{
    return tr("欢迎使用阳光叶儿歌播放器桌面版！");
}

QString trayicon::welcomemessage()
{
    return tr("阳光叶早教网（www.sunnyleaf.cn）创办于2009年，为家长精选儿歌、故事、动画和益智游戏，"
              "陪宝宝在玩中快乐学习。");
}

void trayicon::openportal(const QUrl &address)
{
    if (openexternal(address))
        return;
    qCWarning(traylog).noquote() << "nothing opens" << address.toString();
    // Shown with the address itself, so it can be copied into a browser by hand.
    shownotice(portalbox, tr("没有能打开网页的程序，请在浏览器中打开："), address.toString(), window);
}

void trayicon::createActions()
{
    // The texts are the window's, as are the menu's other strings.
    quitAction = new QAction(tr("退出程序"), this);
    connect(quitAction, &QAction::triggered, this, &trayicon::quitrequested);
    restoreAction = new QAction(tr("恢复"), this);
    connect(restoreAction, &QAction::triggered, this, &trayicon::restorerequested);
    officialAction = new QAction(tr("阳光叶官网"), this);
    connect(officialAction, &QAction::triggered, this, &trayicon::portalrequested);
    setupAction = new QAction(tr("设置"), this);
    connect(setupAction, &QAction::triggered, this, &trayicon::settingsrequested);
}

void trayicon::createTrayIcon()
{
    // Parented to the window rather than the icon.
    trayIconMenu = new QMenu(window);
    trayIconMenu->addAction(restoreAction);
    trayIconMenu->addAction(setupAction);
    trayIconMenu->addAction(officialAction);
    trayIconMenu->addAction(quitAction);
    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setContextMenu(trayIconMenu);
}

void trayicon::showicon()
{
    trayIcon->setIcon(QIcon(QStringLiteral(":res/listicon/heart.png")));
    connect(trayIcon, &QSystemTrayIcon::activated, this, &trayicon::activated);
    trayIcon->setVisible(true);
}

void trayicon::hideicon()
{
    // Safe to call before createTrayIcon has made the icon.
    if (trayIcon)
        trayIcon->hide();
}

void trayicon::welcome()
{
    // The balloon lasts welcomems milliseconds, and haswelcomed records that it was shown.
    trayIcon->showMessage(welcometitle(), welcomemessage(), QSystemTrayIcon::Information, welcomems);
    haswelcomed = true;
}
