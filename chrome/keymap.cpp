/*
 * Maps a key, its modifiers and the kind of focus to one keyaction, and gives the key texts used
 * in the settings list and in tooltips. action() first strips keypad and shift, then handles the
 * Ctrl shortcuts and refuses any other modifier. It lets Tab and Backtab through before the plain
 * keys, whose meaning depends on the focus kind, on full screen and on the player page.
 */
#include "chrome/keymap.h"

namespace keymap {

namespace {

// A linear check of whether focus is one of the listed kinds; the lists passed are at most three
// long.
bool inside(keyfocus focus, std::initializer_list<keyfocus> set)
{
    for (keyfocus f : set) {
        if (f == focus)
            return true;
    }
    return false;
}

} // namespace

keyaction action(int key, Qt::KeyboardModifiers modifiers, const keycontext &context)
{
    // Shift is dropped here but read again from `modifiers` for Tab, so Shift+Tab still moves
    // backwards, and Shift+Ctrl+F counts as Ctrl+F.
    const Qt::KeyboardModifiers mods = modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const keyfocus focus = context.focus;
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Left:
            // A text field moves by words with these.
            return focus == keyfocus::text ? keyaction::none : keyaction::previous;
        case Qt::Key_Right:
            return focus == keyfocus::text ? keyaction::none : keyaction::next;
        case Qt::Key_F:
            return keyaction::search;
        case Qt::Key_D:
            return keyaction::download;
        case Qt::Key_Q:
            return keyaction::quit;
        default:
            return keyaction::none;
        }
    }
    // Alt, Meta, or Ctrl together with another modifier, end here with none.
    if (mods != Qt::NoModifier)
        return keyaction::none;
    // The window's own order, also out of a movie or a web page.
    if (key == Qt::Key_Tab)
        return (modifiers & Qt::ShiftModifier) ? keyaction::focusprevious : keyaction::focusnext;
    if (key == Qt::Key_Backtab)
        return keyaction::focusprevious;

    switch (key) {
    case Qt::Key_F11:
        return keyaction::fullscreen;
    case Qt::Key_Escape:
        // Order matters: full screen wins over a game, and a game over the player page, so Esc in
        // a full-screen game leaves full screen first.
        if (context.fullscreen)
            return keyaction::leavefullscreen;
        if (focus == keyfocus::game)
            return keyaction::leavegame;
        // A text field's Esc is its own (it closes the suggestions).
        if (context.onplayer && focus != keyfocus::text)
            return keyaction::playerescape;
        return keyaction::none;
    case Qt::Key_Space:
        if (focus == keyfocus::button)
            return keyaction::pressbutton;
        // Space on a button presses it; in a text field or a game it is theirs; anywhere else it
        // plays or pauses.
        return inside(focus, {keyfocus::text, keyfocus::game}) ? keyaction::none : keyaction::playpause;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return focus == keyfocus::button ? keyaction::pressbutton : keyaction::none;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // In tiles, lists and sliders the arrows move inside them instead of seeking or changing
        // the volume.
        if (inside(focus, {keyfocus::text, keyfocus::game, keyfocus::arrows}))
            return keyaction::none;
        static const keyaction arrows[] = {keyaction::seekback, keyaction::volumeup, keyaction::seekforward,
                                           keyaction::volumedown};
        // Relies on Qt's codes for Left, Up, Right and Down being consecutive in that order:
        // Key_Up minus Key_Left is 1, which gives volumeup.
        return arrows[key - Qt::Key_Left];
    }
    default:
        return keyaction::none;
    }
}

QList<row> rows()
{
    // The settings list shows the rows in this order; these texts are written apart from
    // keytext's, so a change of keys needs both.
    return {
        {QStringLiteral("空格"), QStringLiteral("播放 / 暂停")},
        {QStringLiteral("← / →"), QStringLiteral("后退 / 前进 5 秒（动画或音频）")},
        {QStringLiteral("↑ / ↓"), QStringLiteral("音量加 / 减")},
        {QStringLiteral("Ctrl+← / Ctrl+→"), QStringLiteral("上一个 / 下一个")},
        {QStringLiteral("F11"), QStringLiteral("全屏 / 退出全屏")},
        {QStringLiteral("Esc"), QStringLiteral("退出全屏；游戏中：把键盘交回播放控制")},
        {QStringLiteral("Ctrl+F"), QStringLiteral("搜索")},
        {QStringLiteral("Ctrl+D"), QStringLiteral("下载选中的内容")},
        {QStringLiteral("Ctrl+Q"), QStringLiteral("退出程序")},
        {QStringLiteral("Tab / Shift+Tab"), QStringLiteral("在工具栏、分类、内容、页码和播放控制之间移动（也从游戏中出来）")},
        {QStringLiteral("方向键"), QStringLiteral("在内容之间移动（选中内容时）")},
        {QStringLiteral("回车"), QStringLiteral("播放选中的内容，或按下选中的按钮")},
        {QStringLiteral("菜单键"), QStringLiteral("打开内容的菜单")},
    };
}

QString keytext(keyaction action)
{
    switch (action) {
    case keyaction::playpause:
        return QStringLiteral("空格");
    case keyaction::seekback:
        return QStringLiteral("←");
    case keyaction::seekforward:
        return QStringLiteral("→");
    case keyaction::volumeup:
        return QStringLiteral("↑");
    case keyaction::volumedown:
        return QStringLiteral("↓");
    case keyaction::previous:
        return QStringLiteral("Ctrl+←");
    case keyaction::next:
        return QStringLiteral("Ctrl+→");
    case keyaction::fullscreen:
        return QStringLiteral("F11");
    case keyaction::leavefullscreen:
    case keyaction::playerescape:
    case keyaction::leavegame:
        return QStringLiteral("Esc");
    case keyaction::search:
        return QStringLiteral("Ctrl+F");
    case keyaction::download:
        return QStringLiteral("Ctrl+D");
    case keyaction::quit:
        return QStringLiteral("Ctrl+Q");
    case keyaction::none:
    case keyaction::pressbutton:
    case keyaction::focusnext:
    case keyaction::focusprevious:
        // These have no single key to name, so they give an empty text.
        break;
    }
    return QString();
}

QString tooltip(const QString &name, keyaction action)
{
    const QString keys = keytext(action);
    // An empty key text leaves the bare name: tooltip with keyaction::none gives just the name,
    // while with fullscreen "全屏" becomes "全屏（F11）".
    return keys.isEmpty() ? name : name + QStringLiteral("（") + keys + QStringLiteral("）");
}

} // namespace keymap
