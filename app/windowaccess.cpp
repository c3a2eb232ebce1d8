/*
 * Names the main window's controls for a screen reader and sets which of its buttons take keyboard
 * focus. The window itself and five containers get Chinese names by object name, and the picture
 * buttons get names and, for two of them, separate tooltips through accessnames::apply. Every
 * button that clicks would focus is limited to Tab focus, and two heading buttons are then removed
 * from focus entirely. The search field gets its name and a tooltip that carries its key.
 */
#include "app/windowaccess.h"

#include "chrome/accessnames.h"
#include "chrome/keymap.h"

#include <QAbstractButton>
#include <QWidget>

void namewindowcontrols(QWidget *window)
{
    window->setAccessibleName(QStringLiteral("阳光叶儿歌播放器"));
    // Each pair is an object name and a label as narrow literals. The object name is ASCII, so it
    // can be wrapped in QLatin1String, while the label has to be decoded with fromUtf8. Every
    // listed child must exist, because findChild's result is used without a check.
    for (auto [part, name] : {std::pair{"title", "标题栏"}, {"tool", "工具栏"}, {"listcontrol", "分类"},
                              {"stackedWidget", "内容"}, {"foot", "状态栏"}})
        window->findChild<QWidget *>(QLatin1String(part))->setAccessibleName(QString::fromUtf8(name));
    // The third value, where present, differs from the name and is used as the tooltip: it tells
    // how to start a download with Ctrl+D.
    accessnames::apply(window, {
        {"setting", QStringLiteral("设置")},
        {"min", QStringLiteral("最小化")},
        {"normal", QStringLiteral("最大化 / 还原")},
        {"max", QStringLiteral("关闭")},
        {"toolplay", QStringLiteral("播放"), QStringLiteral("播放器")},
        {"toolpage", QStringLiteral("精品")},
        {"toolyinyue", QStringLiteral("儿歌")},
        {"toolgushi", QStringLiteral("故事")},
        {"toolzhishi", QStringLiteral("音频")},
        {"toolyouxi", QStringLiteral("游戏")},
        {"toolxiazai", QStringLiteral("下载"), QStringLiteral("下载管理（选中内容后 Ctrl+D 下载）")},
        {"searchbutton", QStringLiteral("搜索")},
        {"pushButton_12", QStringLiteral("我的乐园")},
        {"pushButton_13", QStringLiteral("分类导航")},
    });
    // A click leaves the keys where they were: Space after a click on a
    // category still plays and pauses.
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // Only buttons that take focus both by click and by Tab are changed; buttons already set
        // to NoFocus or TabFocus keep their policy.
        if (button->focusPolicy() == Qt::StrongFocus)
            button->setFocusPolicy(Qt::TabFocus);
    }
    // Headings, not controls: out of the Tab order again.
    for (const char *heading : {"pushButton_12", "pushButton_13"})
        window->findChild<QWidget *>(QLatin1String(heading))->setFocusPolicy(Qt::NoFocus);
    // The search field must exist under this object name, since its pointer is used unchecked.
    auto *search = window->findChild<QWidget *>(QStringLiteral("searchedit"));
    search->setAccessibleName(QStringLiteral("搜索"));
    // The tooltip comes from keymap, so it shows the key bound to keyaction::search.
    search->setToolTip(keymap::tooltip(QStringLiteral("搜索"), keyaction::search));
}
