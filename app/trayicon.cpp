#include "app/trayicon.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QWidget>

trayicon::trayicon(QWidget *window)
    : QObject(window)
    , window(window)
{
}

trayicon::~trayicon() = default;

QString trayicon::welcometitle()
{
    return tr("欢迎使用阳光叶儿歌播放器桌面版！");
}

QString trayicon::welcomemessage()
{
    return tr("阳光叶早教网（www.sunnyleaf.cn）创办于2009年，为家长精选儿歌、故事、动画和益智游戏，"
              "陪宝宝在玩中快乐学习。");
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
    if (trayIcon)
        trayIcon->hide();
}

void trayicon::welcome()
{
    trayIcon->showMessage(welcometitle(), welcomemessage(), QSystemTrayIcon::Information, welcomems);
    haswelcomed = true;
}
