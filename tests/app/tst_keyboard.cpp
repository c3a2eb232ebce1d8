#include "app/closeflow.h"
#include "app/keycontrol.h"
#include "app/setuppage.h"
#include "chrome/popupdialog.h"
#include "app/widget.h"
#include "catalogue/griditem.h"
#include "catalogue/griditemarea.h"
#include "catalogue/mymenu.h"
#include "chrome/focusmark.h"
#include "library/userlibrary.h"
#include "pages/uidown.h"
#include "pages/uisearch.h"
#include "playback/playlistmodel.h"
#include "playback/albummodel.h"
#include "playback/uiaudio.h"
#include "playback/uivideo.h"
#include "res/resources.h"
#include "tests/web/moviefixtures.h"
#include "tests/catalogue/testcatalogue.h"
#include "web/flashcontrol.h"
#include "tests/testmain.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

Q_DECLARE_METATYPE(keyaction)
Q_DECLARE_METATYPE(playrequest)

class tst_keyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsoutofthesearchedit();
    void keys_data();
    void keys();
    void taborder();
    void tiles();
    void effects();
    void gamekeepsitskeys();
    void accessibletree();
    void dialogsarenamed();
};

namespace {

QTemporaryDir *home = nullptr;

// Songs enough for two rows of tiles, stories, games and albums.
const QList<directoryrow> directory = {
    {5, itemkind::song, "sunnyleafhead"}, {9, itemkind::song, "tongyaohead"}, {6, itemkind::story, "tonghuahead"},
    {12, itemkind::game, "yizhihead"},    {232, itemkind::album, "daquanhead"},
};

QString describe(QWidget *w)
{
    if (!w)
        return QStringLiteral("nothing");
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/')
           + QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

// A window built and shown, its catalogue read, with the keys at the window.
struct shownwindow
{
    Widget w;
    shownwindow()
    {
        w.closing()->setendprocess([this] { ended = true; });
        w.closing()->setask([] { return true; });
        w.show();
    }
    bool ready()
    {
        return QTest::qWaitForWindowActive(&w) && QTest::qWaitFor([this] { return w.categoriesready(); });
    }
    griditem *tile(int n) const { return w.currentcategorypage()->tiles.at(n); }
    bool ended = false;
};

// Sends a real key press and release to the widget with the focus.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

// The stops of one round of Tab from where the focus is.
QStringList tabround()
{
    QList<QWidget *> stops;
    QStringList names;
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *here = QApplication::focusWidget();
        if (stops.contains(here))
            break;
        stops << here;
        names << describe(here);
    }
    return names;
}

// Qt WebEngine's accessible nodes are classes whose type information its
// library keeps to itself: the sanitizer's check of a call's dynamic type
// cannot see they are QAccessibleInterfaces and stops the test on them.
#define SUNNYLEAF_WEBNODES __attribute__((no_sanitize("vptr")))

// Every interface a screen reader reaches from `iface` that shows. What a web
// page holds is the page's own and is not walked.
SUNNYLEAF_WEBNODES void shown(QAccessibleInterface *iface, QList<QAccessibleInterface *> *out, int depth = 0)
{
    if (!iface || depth > 40 || iface->state().invisible)
        return;
    out->append(iface);
    if (iface->object() && iface->object()->inherits("QWebEngineView"))
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        shown(iface->child(i), out, depth + 1);
}

// Controls a user acts on: each needs a name.
bool iscontrol(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::ProgressBar:
    case QAccessible::List:
    case QAccessible::Dialog:
        return true;
    default:
        return false;
    }
}

// "role name" of every shown control without a name.
SUNNYLEAF_WEBNODES QStringList unnamed(QWidget *top)
{
    QList<QAccessibleInterface *> all;
    shown(QAccessible::queryAccessibleInterface(top), &all);
    QStringList missing;
    for (QAccessibleInterface *iface : std::as_const(all)) {
        if (iscontrol(iface->role()) && iface->text(QAccessible::Name).trimmed().isEmpty())
            missing << QString::number(iface->role()) + QLatin1Char(' ')
                           + (iface->object() ? iface->object()->objectName() : QString());
    }
    return missing;
}

} // namespace

void tst_keyboard::initTestCase()
{
    qRegisterMetaType<keyaction>();
    qRegisterMetaType<playrequest>();
    QStandardPaths::setTestModeEnabled(true);
    // Hosts that refuse at once: pages, thumbnails and downloads fail fast.
    for (const char *name : {"SUNNYLEAF_PORTAL_HOST", "SUNNYLEAF_RESOURCE_HOST", "SUNNYLEAF_IMAGE_HOST",
                             "SUNNYLEAF_UPDATE_HOST"})
        qputenv(name, "http://127.0.0.1:9");
    home = new QTemporaryDir;
    QVERIFY(home->isValid());
    QVERIFY(QDir::setCurrent(home->path()));
    QList<ContentItem> items;
    for (const directoryrow &row : directory)
        items += makeitems(row.dir, row.cat, 7);
    QVERIFY(writecatalogue(directory, items));
    QVERIFY(QDir().mkdir("cache"));
    for (const char *folder : {"download/儿歌", "download/故事", "download/游戏"})
        QVERIFY(QDir().mkpath(QString::fromUtf8(folder)));
}

void tst_keyboard::cleanupTestCase()
{
    delete home;
}

void tst_keyboard::startsoutofthesearchedit()
{
    shownwindow s;
    QVERIFY(s.ready());
    QCOMPARE(QApplication::focusWidget(), &s.w);
    // The first Tab lands on the tool bar, Shift+Tab from there on the
    // window's last button.
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("toolplay"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("max"));
    // The mark follows the keys and goes at a click.
    QTRY_COMPARE(focusmark::instance()->marked(), QApplication::focusWidget());
    QTest::mouseClick(s.w.footbar(), Qt::LeftButton);
    QVERIFY(!focusmark::instance()->marked());
}

void tst_keyboard::keys_data()
{
    // Where the focus is, the key, and the action that runs (none: the key
    // goes on to the control).
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<keyaction>("expected");

    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("space at the window") << "window" << int(Qt::Key_Space) << none << keyaction::playpause;
    QTest::newRow("space on a tile") << "tile" << int(Qt::Key_Space) << none << keyaction::playpause;
    QTest::newRow("space in the search edit") << "search" << int(Qt::Key_Space) << none << keyaction::none;
    QTest::newRow("space on a button") << "button" << int(Qt::Key_Space) << none << keyaction::pressbutton;
    QTest::newRow("enter on a button") << "button" << int(Qt::Key_Return) << none << keyaction::pressbutton;
    QTest::newRow("left at the window") << "window" << int(Qt::Key_Left) << none << keyaction::seekback;
    QTest::newRow("right on the player") << "player" << int(Qt::Key_Right) << none << keyaction::seekforward;
    QTest::newRow("up on a button") << "button" << int(Qt::Key_Up) << none << keyaction::volumeup;
    QTest::newRow("down at the window") << "window" << int(Qt::Key_Down) << none << keyaction::volumedown;
    QTest::newRow("left on a tile") << "tile" << int(Qt::Key_Left) << none << keyaction::none;
    QTest::newRow("left in the search edit") << "search" << int(Qt::Key_Left) << none << keyaction::none;
    QTest::newRow("ctrl+left") << "tile" << int(Qt::Key_Left) << ctrl << keyaction::previous;
    QTest::newRow("ctrl+right") << "window" << int(Qt::Key_Right) << ctrl << keyaction::next;
    QTest::newRow("ctrl+right in the search edit") << "search" << int(Qt::Key_Right) << ctrl << keyaction::none;
    QTest::newRow("f11") << "tile" << int(Qt::Key_F11) << none << keyaction::fullscreen;
    QTest::newRow("esc on the player") << "player" << int(Qt::Key_Escape) << none << keyaction::playerescape;
    QTest::newRow("esc elsewhere") << "tile" << int(Qt::Key_Escape) << none << keyaction::none;
    QTest::newRow("ctrl+f") << "tile" << int(Qt::Key_F) << ctrl << keyaction::search;
    QTest::newRow("ctrl+d") << "window" << int(Qt::Key_D) << ctrl << keyaction::download;
    QTest::newRow("ctrl+q from the search edit") << "search" << int(Qt::Key_Q) << ctrl << keyaction::quit;
    QTest::newRow("tab from the search edit") << "search" << int(Qt::Key_Tab) << none << keyaction::focusnext;
    QTest::newRow("a letter at the window") << "window" << int(Qt::Key_A) << none << keyaction::none;
}

void tst_keyboard::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(keyaction, expected);

    shownwindow s;
    QVERIFY(s.ready());
    s.w.on_tongyaobutton_clicked();
    QWidget *target = &s.w;
    if (focus == "tile") {
        target = s.tile(0);
    } else if (focus == "search") {
        target = s.w.searchfield();
    } else if (focus == "button") {
        target = s.w.findChild<QWidget *>("toolpage");
    } else if (focus == "player") {
        s.w.on_toolplay_clicked();
        target = s.w.playerpage()->findChild<QWidget *>("fullscreen");
    }
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);

    QSignalSpy acted(s.w.keys(), &keycontrol::acted);
    press(key, Qt::KeyboardModifiers(modifiers));
    if (expected == keyaction::none)
        QCOMPARE(acted.size(), 0);
    else
        QCOMPARE(acted.value(0).value(0).value<keyaction>(), expected);
    if (focus == "search" && key == Qt::Key_Space)
        QCOMPARE(s.w.searchfield()->text(), QStringLiteral(" "));
}

void tst_keyboard::taborder()
{
    // Tab goes through the tool bar, the category list, the tiles, the page
    // buttons, the foot and the window's buttons, and round again.
    shownwindow s;
    QVERIFY(s.ready());
    s.w.on_tongyaobutton_clicked();
    QStringList order = tabround();
    const auto at = [&order](const QString &what) { return order.indexOf(what); };
    QCOMPARE(order.first(), QStringLiteral("QPushButton/播放"));
    QVERIFY(at("QLineEdit/搜索") > at("QPushButton/下载"));
    QVERIFY(at("QPushButton/精品推荐") > at("QLineEdit/搜索"));
    QVERIFY(at("griditem/Item 9-1，儿歌") > at("QPushButton/儿歌童谣"));
    QVERIFY(at("griditem/Item 9-7，儿歌") > at("griditem/Item 9-1，儿歌"));
    QVERIFY(at("QPushButton/上一页") > at("griditem/Item 9-7，儿歌"));
    QVERIFY(at("QPushButton/检查更新") > at("QPushButton/下一页"));
    QCOMPARE(order.last(), QStringLiteral("QPushButton/关闭"));
    // No web page holds Tab: the side advertisement is no stop.
    for (const QString &stop : std::as_const(order))
        QVERIFY2(!stop.startsWith(QLatin1String("QQuickWidget")), qPrintable(order.join(u',')));

    // On the player: the movie, the playlist and the controls.
    s.w.on_toolplay_clicked();
    s.w.setFocus();
    order = tabround();
    for (const char *control : {"QPushButton/播放", "QPushButton/暂停", "QPushButton/上一个", "QPushButton/下一个",
                                "QSlider/音量", "QPushButton/全屏", "QListView/播放列表"})
        QVERIFY2(order.contains(QString::fromUtf8(control)), qPrintable(order.join(u',')));
    QVERIFY(at("QPushButton/全屏") > at("QPushButton/暂停"));
}

void tst_keyboard::tiles()
{
    // Arrows move between the tiles (four a row for songs), Enter plays,
    // the menu key opens the tile's menu.
    shownwindow s;
    QVERIFY(s.ready());
    s.w.on_tongyaobutton_clicked();
    s.tile(0)->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), s.tile(0));
    press(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), s.tile(1));
    press(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), s.tile(5));
    press(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), s.tile(5));
    press(Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), s.tile(1));
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), s.tile(0));

    press(Qt::Key_Menu);
    QVERIFY(s.tile(0)->menu);
    QTRY_VERIFY(s.tile(0)->menu->isVisible());
    QVERIFY(s.tile(0)->isselected());
    QTest::keyClick(s.tile(0)->menu, Qt::Key_Escape);
    QTRY_VERIFY(!s.tile(0)->menu->isVisible());
    s.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.w));

    press(Qt::Key_Right);
    const QString url = s.tile(1)->url;
    press(Qt::Key_Return);
    QCOMPARE(s.w.playerpage()->currentkey(), url);
    // The player holds the keys, not whichever of its buttons came first:
    // Space pauses rather than closing the playlist.
    QTRY_COMPARE(s.w.shownmainpage(), mainpage::video);
    QTRY_COMPARE(QApplication::focusWidget(), s.w.playerpage());
    QSignalSpy acted(s.w.keys(), &keycontrol::acted);
    press(Qt::Key_Space);
    QCOMPARE(acted.value(0).value(0).value<keyaction>(), keyaction::playpause);
}

void tst_keyboard::effects()
{
    shownwindow s;
    QVERIFY(s.ready());
    uivideo *video = s.w.playerpage();
    QSignalSpy plays(video, &uivideo::playrequested);
    QSignalSpy pauses(video, &uivideo::pauserequested);

    // Space asks as the buttons show: play, then pause once playing.
    press(Qt::Key_Space);
    QCOMPARE(plays.size(), 1);
    video->showplaylook();
    press(Qt::Key_Space);
    QCOMPARE(pauses.size(), 1);

    // The volume by tens, kept within 0..100; up brings a muted sound back.
    QCOMPARE(video->volumeslider()->value(), 50);
    press(Qt::Key_Up);
    QCOMPARE(video->volumeslider()->value(), 60);
    for (int i = 0; i < 8; ++i)
        press(Qt::Key_Down);
    QCOMPARE(video->volumeslider()->value(), 0);
    video->on_pushButton_5_clicked();
    video->on_pushButton_5_clicked();
    QVERIFY(!video->volumeslider()->isEnabled());
    press(Qt::Key_Up);
    QVERIFY(video->volumeslider()->isEnabled());
    QCOMPARE(video->volumeslider()->value(), 50);

    // F11 from a category page: the player in full screen; Esc out again,
    // with the keys on the player.
    s.w.on_tongyaobutton_clicked();
    press(Qt::Key_F11);
    QVERIFY(s.w.isfullscreenmode());
    QCOMPARE(s.w.shownmainpage(), mainpage::video);
    press(Qt::Key_Escape);
    QVERIFY(!s.w.isfullscreenmode());
    QVERIFY(video->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == video);

    // Ctrl+F: the search edit, its text selected to type over.
    s.w.searchfield()->setText(QStringLiteral("moon"));
    press(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), s.w.searchfield());
    QCOMPARE(s.w.searchfield()->selectedText(), QStringLiteral("moon"));
    press(Qt::Key_Space);
    QCOMPARE(s.w.searchfield()->text(), QStringLiteral(" "));

    // Ctrl+D: the tile with the focus is queued and the downloads show.
    s.w.on_tongyaobutton_clicked();
    s.tile(2)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(s.w.shownmainpage(), mainpage::down);
    QCOMPARE(s.w.downloadspage()->findChildren<QWidget *>("downloaditem").size(), 1);

    // The playlist: Enter plays the row the keys are on, Delete takes it out.
    s.w.on_toolplay_clicked();
    video->setrows({}, -1);
    for (const char *name : {"一", "二", "三"})
        video->listmodel()->append(QString::fromUtf8(name), QStringLiteral("/swf/9/") + QString::fromUtf8(name));
    video->playlistwidget()->setFocus(Qt::TabFocusReason);
    video->setcurrent(1);
    QSignalSpy starts(video, &uivideo::adplayrequested);
    press(Qt::Key_Return);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.at(0).at(0).value<playrequest>(), playrequest::selected);
    press(Qt::Key_Delete);
    QCOMPARE(video->count(), 2);
    QCOMPARE(video->name(1), QStringLiteral("三"));

    // Ctrl+Q takes the quit's road.
    QVERIFY(!s.ended);
    s.w.setFocus();
    press(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(s.ended);
}

void tst_keyboard::gamekeepsitskeys()
{
    // A movie that plays with the focus on its view gets Space and the
    // arrows; Esc hands the keys back to the player's controls.
    QFile movie(QStringLiteral("keys.swf"));
    QVERIFY(movie.open(QIODevice::WriteOnly));
    movie.write(moviefixtures::plain(600));
    movie.close();

    shownwindow s;
    QVERIFY(s.ready());
    uivideo *video = s.w.playerpage();
    s.w.playlocalfile(QFileInfo(movie).absoluteFilePath());
    QTRY_VERIFY_WITH_TIMEOUT(video->flash()->isplaying(), 30000);
    auto *view = video->flash()->findChild<QWebEngineView *>();
    QVERIFY(view && view->focusProxy());
    view->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(view->focusProxy()->hasFocus());

    // What reaches the view after the window's own filter.
    int reached = 0;
    struct counter : QObject
    {
        int *count;
        explicit counter(int *count) : count(count) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++*count;
            return false;
        }
    } seen(&reached);
    view->focusProxy()->installEventFilter(&seen);
    QSignalSpy acted(s.w.keys(), &keycontrol::acted);
    for (int key : {Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
        press(key);
    QCOMPARE(acted.size(), 0);
    QCOMPARE(reached, 5);

    // Keys with Ctrl still act.
    press(Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(acted.size(), 1);

    view->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(view->focusProxy()->hasFocus());
    press(Qt::Key_Escape);
    QCOMPARE(acted.last().value(0).value<keyaction>(), keyaction::leavegame);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("play"));
    QVERIFY(!s.w.isfullscreenmode());
    view->focusProxy()->removeEventFilter(&seen);
}

void tst_keyboard::accessibletree()
{
    // Walked as a screen reader walks it: every control that shows has a
    // name, on each page, and the names say what the pictures show.
    shownwindow s;
    QVERIFY(s.ready());
    QCOMPARE(unnamed(&s.w), QStringList());

    s.w.on_tongyaobutton_clicked();
    griditem *tile = s.tile(0);
    tile->setmarks(true, true);
    QCOMPARE(unnamed(&s.w), QStringList());
    QAccessibleInterface *tileface = QAccessible::queryAccessibleInterface(tile);
    QCOMPARE(tileface->role(), QAccessible::Button);
    QCOMPARE(tileface->text(QAccessible::Name), QStringLiteral("Item 9-1，儿歌，已下载，已收藏"));
    QVERIFY(tileface->actionInterface());
    QVERIFY(tileface->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

    // The album page, the favourites and the search results.
    s.w.on_toolzhishi_clicked();
    QCOMPARE(unnamed(&s.w), QStringList());
    tile->stateseta();
    s.w.on_shoucangbutton_clicked();
    QCOMPARE(s.w.shownmainpage(), mainpage::collect);
    QCOMPARE(unnamed(&s.w), QStringList());
    s.w.searchfield()->setText(QStringLiteral("Item"));
    s.w.on_searchbutton_clicked();
    QTRY_COMPARE(s.w.shownmainpage(), mainpage::search);
    QTRY_VERIFY(!s.w.searchresultspage()->findChildren<griditem *>().isEmpty());
    QCOMPARE(unnamed(&s.w), QStringList());

    s.w.on_toolplay_clicked();
    uivideo *video = s.w.playerpage();
    video->listmodel()->append(QStringLiteral("一"), QStringLiteral("/swf/9/1.swf"));
    QCOMPARE(unnamed(&s.w), QStringList());

    struct expected
    {
        QWidget *widget;
        QAccessible::Role role;
        QString name;
    };
    const QList<expected> table = {
        {s.w.findChild<QWidget *>("toolplay"), QAccessible::Button, QStringLiteral("播放")},
        {s.w.findChild<QWidget *>("toolpage"), QAccessible::Button, QStringLiteral("精品")},
        {s.w.findChild<QWidget *>("toolxiazai"), QAccessible::Button, QStringLiteral("下载")},
        {s.w.findChild<QWidget *>("max"), QAccessible::Button, QStringLiteral("关闭")},
        {video->findChild<QWidget *>("play"), QAccessible::Button, QStringLiteral("播放")},
        {video->findChild<QWidget *>("pause"), QAccessible::Button, QStringLiteral("暂停")},
        {video->findChild<QWidget *>("next"), QAccessible::Button, QStringLiteral("下一个")},
        {video->findChild<QWidget *>("slider"), QAccessible::Slider, QStringLiteral("播放进度")},
        {video->volumeslider(), QAccessible::Slider, QStringLiteral("音量")},
        {s.w.searchfield(), QAccessible::EditableText, QStringLiteral("搜索")},
    };
    for (const expected &e : table) {
        QVERIFY(e.widget);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(e.widget);
        QCOMPARE(face->role(), e.role);
        QCOMPARE(face->text(QAccessible::Name), e.name);
        QVERIFY2(!e.widget->toolTip().isEmpty(), qPrintable(e.name));
    }
    // The transport tells its state; the slider its time.
    QAccessibleInterface *play = QAccessible::queryAccessibleInterface(video->findChild<QWidget *>("play"));
    QCOMPARE(play->text(QAccessible::Description), QStringLiteral("已暂停"));
    video->showplaylook();
    QCOMPARE(play->text(QAccessible::Description), QStringLiteral("正在播放"));
    QCOMPARE(video->findChild<QWidget *>("play")->toolTip(), QStringLiteral("播放（空格）"));
    QCOMPARE(QAccessible::queryAccessibleInterface(video->findChild<QWidget *>("slider"))
                 ->text(QAccessible::Description),
             QStringLiteral("00:00/00:00"));

    // A download row: name, size and progress.
    s.w.on_tongyaobutton_clicked();
    s.tile(3)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(s.w.shownmainpage(), mainpage::down);
    // Rows of earlier cases stay, paused: their host is not there.
    QWidget *row = nullptr;
    for (QWidget *each : s.w.downloadspage()->findChildren<QWidget *>("downloaditem"))
        if (each->accessibleName().startsWith(QStringLiteral("Item 9-4，")))
            row = each;
    QVERIFY(row);
    QVERIFY(row->accessibleName().contains(QStringLiteral("进度")));
    QCOMPARE(unnamed(&s.w), QStringList());
}

void tst_keyboard::dialogsarenamed()
{
    setuppage settings;
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    QCOMPARE(unnamed(&settings), QStringList());
    // The keys' section lists the keys.
    auto *keys = settings.findChild<QPushButton *>("keys");
    QVERIFY(keys);
    QTest::mouseClick(keys, Qt::LeftButton);
    QVERIFY(settings.findChild<QWidget *>("page_keys")->isVisible());
    QStringList texts;
    for (QLabel *label : settings.findChild<QWidget *>("page_keys")->findChildren<QLabel *>())
        texts << label->text();
    for (const char *key : {"空格", "F11", "Ctrl+F", "Ctrl+D", "Ctrl+Q"})
        QVERIFY2(texts.contains(QString::fromUtf8(key)), key);
    QCOMPARE(unnamed(&settings), QStringList());

    popupdialog message(QStringLiteral("下载失败：一（磁盘空间不足）"), 2);
    message.show();
    QVERIFY(QTest::qWaitForWindowExposed(&message));
    QCOMPARE(unnamed(&message), QStringList());
    QCOMPARE(QAccessible::queryAccessibleInterface(&message)->text(QAccessible::Description),
             QStringLiteral("下载失败：一（磁盘空间不足）"));
}

int main(int argc, char **argv)
{
    // Away from any display server, so the window is active and has the keys
    // whatever else runs: one screen of 1280 x 800 without window frames.
    QTemporaryDir config;
    QFile screens(config.filePath("screens.json"));
    if (!screens.open(QIODevice::WriteOnly))
        return 1;
    screens.write(R"({"windowFrameMargins": false, "screens": [{"name": "screen", "x": 0, "y": 0,
        "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    // As in the program: the movie scheme is known before the application exists.
    registerflashscheme();
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    tst_keyboard test;
    return testmain::run(&test, argc, argv);
}
#include "tst_keyboard.moc"
