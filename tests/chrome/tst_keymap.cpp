/*
 * Checks keymap::action, a function from a key, its modifiers and a context (the kind of focused
 * control, full-screen state, whether the player page is showing) to the action the program takes,
 * or to none when the key belongs to the focused control. The table rows cover which focus kinds
 * keep which keys, how modifiers change or cancel a binding, and how Escape depends on full
 * screen, a game and the player page. A second case checks that the key list shown to the user
 * names the key of each action the map acts on, and checks the tooltip format.
 */
#include "chrome/keymap.h"

#include <QTest>

// Declared so the two enums can serve as table columns and QFETCH values.
Q_DECLARE_METATYPE(keyfocus)
Q_DECLARE_METATYPE(keyaction)

class tst_keymap : public QObject
{
    Q_OBJECT

private slots:
    void action_data();
    void action();
    void everyactionisnamed();
};

void tst_keymap::action_data()
{
    // Key and modifiers are stored as int; the last four columns form the keycontext and the
    // expected result.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<keyfocus>("focus");
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<bool>("onplayer");
    QTest::addColumn<keyaction>("expected");

    // Modifiers are kept as int and turned back into flags in action.
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const auto g = keyfocus::general;

    QTest::newRow("space plays and pauses") << int(Qt::Key_Space) << none << g << false << false << keyaction::playpause;
    // The keypad modifier leaves the binding in place, unlike Alt in the alt+left row.
    QTest::newRow("space on the keypad") << int(Qt::Key_Space) << int(Qt::KeypadModifier) << g << false << false
                                         << keyaction::playpause;
    QTest::newRow("space types in a text field") << int(Qt::Key_Space) << none << keyfocus::text << false << false
                                                 << keyaction::none;
    // A game with focus keeps Space even on the player page, so it reaches the game.
    QTest::newRow("space reaches a playing game") << int(Qt::Key_Space) << none << keyfocus::game << false << true
                                                  << keyaction::none;
    // A focused button takes Space as a press, while a focused tile leaves it to play and pause.
    QTest::newRow("space presses a focused button") << int(Qt::Key_Space) << none << keyfocus::button << false
                                                    << false << keyaction::pressbutton;
    QTest::newRow("space on a tile plays and pauses") << int(Qt::Key_Space) << none << keyfocus::arrows << false
                                                      << false << keyaction::playpause;
    QTest::newRow("enter presses a focused button") << int(Qt::Key_Return) << none << keyfocus::button << false
                                                    << false << keyaction::pressbutton;
    // Keypad Enter on a tile is not mapped, so the focused control handles it.
    QTest::newRow("enter elsewhere is the control's") << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                                      << keyfocus::arrows << false << false << keyaction::none;

    QTest::newRow("left seeks back") << int(Qt::Key_Left) << none << g << false << false << keyaction::seekback;
    QTest::newRow("right seeks on") << int(Qt::Key_Right) << none << keyfocus::button << false << true
                                    << keyaction::seekforward;
    // The volume keys still act in full screen on the player page.
    QTest::newRow("up louder") << int(Qt::Key_Up) << none << g << true << true << keyaction::volumeup;
    QTest::newRow("down quieter") << int(Qt::Key_Down) << none << g << false << false << keyaction::volumedown;
    // Plain arrows are left to tiles, text fields and games, which use them themselves.
    QTest::newRow("arrows move between tiles") << int(Qt::Key_Left) << none << keyfocus::arrows << false << false
                                               << keyaction::none;
    QTest::newRow("arrows move the text cursor") << int(Qt::Key_Right) << none << keyfocus::text << false << false
                                                 << keyaction::none;
    QTest::newRow("arrows reach a playing game") << int(Qt::Key_Up) << none << keyfocus::game << true << true
                                                 << keyaction::none;
    // Alt makes an arrow unmapped, while Ctrl turns it into previous and next.
    QTest::newRow("alt+left is nobody's") << int(Qt::Key_Left) << int(Qt::AltModifier) << g << false << false
                                          << keyaction::none;

    QTest::newRow("ctrl+left previous") << int(Qt::Key_Left) << ctrl << g << false << false << keyaction::previous;
    // Ctrl+Right is taken even from a game, unlike the plain arrows.
    QTest::newRow("ctrl+right next, from a game") << int(Qt::Key_Right) << ctrl << keyfocus::game << false << true
                                                  << keyaction::next;
    QTest::newRow("ctrl+right moves by words in text") << int(Qt::Key_Right) << ctrl << keyfocus::text << false
                                                       << false << keyaction::none;

    // F11 acts from each focus kind tested, text and game included.
    QTest::newRow("f11 full screen") << int(Qt::Key_F11) << none << g << false << false << keyaction::fullscreen;
    QTest::newRow("f11 from a text field") << int(Qt::Key_F11) << none << keyfocus::text << false << false
                                           << keyaction::fullscreen;
    QTest::newRow("f11 out of full screen") << int(Qt::Key_F11) << none << keyfocus::game << true << true
                                            << keyaction::fullscreen;
    // Escape is chosen by context: in full screen it leaves full screen, even from a game; out of
    // it, a game on the player page gives the keys back, the player's button gets the player's own
    // Escape, and elsewhere or in text it does nothing.
    QTest::newRow("esc leaves full screen") << int(Qt::Key_Escape) << none << g << true << true
                                            << keyaction::leavefullscreen;
    QTest::newRow("esc leaves full screen from a game") << int(Qt::Key_Escape) << none << keyfocus::game << true
                                                        << true << keyaction::leavefullscreen;
    QTest::newRow("esc takes the keys back from a game") << int(Qt::Key_Escape) << none << keyfocus::game << false
                                                         << true << keyaction::leavegame;
    QTest::newRow("esc on the player toggles as before") << int(Qt::Key_Escape) << none << keyfocus::button << false
                                                         << true << keyaction::playerescape;
    QTest::newRow("esc on another page does nothing") << int(Qt::Key_Escape) << none << g << false << false
                                                      << keyaction::none;
    QTest::newRow("esc in the search edit is its own") << int(Qt::Key_Escape) << none << keyfocus::text << false
                                                       << false << keyaction::none;

    // Ctrl+F acts even when the search edit itself has focus.
    QTest::newRow("ctrl+f search") << int(Qt::Key_F) << ctrl << g << false << false << keyaction::search;
    QTest::newRow("ctrl+f in the search edit") << int(Qt::Key_F) << ctrl << keyfocus::text << false << false
                                               << keyaction::search;
    QTest::newRow("ctrl+d download") << int(Qt::Key_D) << ctrl << keyfocus::arrows << false << false
                                     << keyaction::download;
    QTest::newRow("ctrl+q quit, even from a game") << int(Qt::Key_Q) << ctrl << keyfocus::game << true << true
                                                   << keyaction::quit;
    // Shift alongside Ctrl is tolerated for quit, while Alt alongside Ctrl cancels it.
    QTest::newRow("ctrl+shift+q is still quit") << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                                << g << false << false << keyaction::quit;
    QTest::newRow("f alone types") << int(Qt::Key_F) << none << g << false << false << keyaction::none;
    QTest::newRow("ctrl+alt+q is nobody's") << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::AltModifier) << g
                                            << false << false << keyaction::none;
}

void tst_keymap::action()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(keyfocus, focus);
    QFETCH(bool, fullscreen);
    QFETCH(bool, onplayer);
    QFETCH(keyaction, expected);
    // keycontext is built in declaration order: focus, fullscreen, onplayer.
    const keycontext context{focus, fullscreen, onplayer};
    QCOMPARE(keymap::action(key, Qt::KeyboardModifiers(modifiers), context), expected);
}

void tst_keymap::everyactionisnamed()
{
    // The settings list and the tooltips name the same keys: every key the
    // map acts on appears in the list.
    QString listed;
    // Each row must carry both a key text and a description.
    for (const keymap::row &row : keymap::rows()) {
        QVERIFY(!row.keys.isEmpty() && !row.what.isEmpty());
        // The key texts are joined with newlines, so each lookup below is a substring search
        // across every row.
        listed += row.keys + QLatin1Char('\n');
    }
    // The actions listed must each have a key text; none, pressbutton, leavegame and playerescape
    // are not among them.
    for (keyaction a : {keyaction::playpause, keyaction::seekback, keyaction::seekforward, keyaction::volumeup,
                        keyaction::volumedown, keyaction::previous, keyaction::next, keyaction::fullscreen,
                        keyaction::leavefullscreen, keyaction::search, keyaction::download, keyaction::quit}) {
        const QString key = keymap::keytext(a);
        // On failure the action's number is printed, as no name for it is available here.
        QVERIFY2(!key.isEmpty(), qPrintable(QString::number(int(a))));
        QVERIFY2(listed.contains(key), qPrintable(key));
    }
    // A tooltip adds the key text in full-width brackets after the label; an action with no key
    // leaves the label unchanged.
    QCOMPARE(keymap::tooltip(QStringLiteral("播放"), keyaction::playpause), QStringLiteral("播放（空格）"));
    QCOMPARE(keymap::tooltip(QStringLiteral("收藏"), keyaction::none), QStringLiteral("收藏"));
}

QTEST_APPLESS_MAIN(tst_keymap)
#include "tst_keymap.moc"
