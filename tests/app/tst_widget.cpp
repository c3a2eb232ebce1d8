/*
 * Runs a Qt Test suite against the main window class Widget on the offscreen platform, with a
 * small catalogue written into a temporary working directory. initTestCase installs a message
 * filter, points every server host at a local port and writes the catalogue rows from `directory`,
 * three items per row, plus an empty cache directory. Each test then builds its own Widget and
 * drives it through named slots, public calls or synthetic mouse events. Results are read back
 * through accessors and through helpers that compare style sheets and icon pixels. main writes a
 * one-screen platform configuration and registers the movie scheme before QApplication exists,
 * then hands control to testmain::run.
 */
#include "app/hittest.h"
#include "chrome/popupdialog.h"
#include "pages/uidown.h"
#include "chrome/promotetitle.h"
#include "app/widget.h"
#include "chrome/panelframe.h"
#include "web/flashcontrol.h"
#include "catalogue/griditem.h"
#include "catalogue/griditemarea.h"
#include "library/userlibrary.h"
#include "playback/uiaudio.h"
#include "playback/playlistmodel.h"
#include "playback/uivideo.h"
#include "res/resources.h"
#include "tests/catalogue/testcatalogue.h"
#include "web/browserview.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QIcon>
#include <QLabel>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSize>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

// QtTest runs each private slot as one test, in declaration order. A slot ending in _data fills
// the row table that the slot of the same base name reads with QFETCH, and that slot runs once per
// row. initTestCase runs once before all of them and cleanupTestCase once after.
class tst_widget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void window();
    void formobjects_data();
    void formobjects();
    void firstpage();
    void refusednewestalbumstaysquiet();
    void catalogueleavesthepageshown_data();
    void catalogueleavesthepageshown();
    void navigation_data();
    void navigation();
    void subcategorykeepsgroups();
    void downloadsshownfromatileselectdownload();
    void switchpagemodes_data();
    void switchpagemodes();
    void maximise_data();
    void maximise();
    void hittest_data();
    void hittest();
    void fullscreen();
    void tileclick();
    void playlocalfile();
    void givenfileisrefusedunlessreadable_data();
    void givenfileisrefusedunlessreadable();
    void laterlaunchbringsthewindowback_data();
    void laterlaunchbringsthewindowback();
    void teardownreachesnothingofthewindow();
    void playerfocus_data();
    void playerfocus();
    void accordion_data();
    void accordion();
    void titledrag_data();
    void titledrag();
};

namespace {

// Renders the icon at one fixed size so that two icons can be compared pixel for pixel as QImages.
// Both sides of a comparison go through this function, so they always use the same size.
QImage iconimage(const QIcon &icon)
{
    return icon.pixmap(QSize(35, 18)).toImage();
}

// The handler that was in place before quietmasks. It is filled by the return value of
// qInstallMessageHandler in initTestCase and put back in cleanupTestCase.
QtMessageHandler defaulthandler = nullptr;

// The offscreen platform keeps the window mask but says on every paint that it
// cannot apply it.
void quietmasks(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only messages with this exact wording are dropped. Every other message reaches the previous
    // handler with its own type and context.
    if (message.contains(QLatin1String("does not support setting window masks")))
        return;
    defaulthandler(type, context, message);
}


// The working directory for the whole run. initTestCase creates it and cleanupTestCase deletes it,
// and deleting a QTemporaryDir removes the catalogue and cache written inside it.
QTemporaryDir *home = nullptr;

// Directory rows as the start-up reads them, ordered by kind; "hanguohead" is
// missing on purpose.
const QList<directoryrow> directory = {
    {5, itemkind::song, "sunnyleafhead"}, {9, itemkind::song, "tongyaohead"},   {10, itemkind::song, "yingwenhead"},   {11, itemkind::song, "dongmanhead"},
    {34, itemkind::song, "liuxinhead"},   {6, itemkind::story, "tonghuahead"},   {7, itemkind::story, "yuyanhead"},      {8, itemkind::story, "shuiqianhead"},
    {15, itemkind::story, "chengyuhead"},  {12, itemkind::game, "yizhihead"},    {13, itemkind::game, "huanzhuanghead"}, {32, itemkind::game, "tiansehead"},
    {33, itemkind::game, "shizihead"},    {35, itemkind::game, "zhaochahead"},  {232, itemkind::album, "daquanhead"},   {233, itemkind::album, "eryuehead"},
    {234, itemkind::album, "ershihead"},
};

// Maps a tool button's object name to the base name of its sprite file. A name not in the map
// gives an empty QString.
QString toolpicture(const QString &tool)
{
    // Static, so the map is built once on first call and shared by every call after it.
    static const QMap<QString, QString> pictures = {
        {"toolplay", "curplay"}, {"toolpage", "jinpin"}, {"toolyinyue", "yinyue"}, {"toolgushi", "gushi"},
        {"toolzhishi", "zhishi"}, {"toolyouxi", "youxi"}, {"toolxiazai", "xiazai"},
    };
    return pictures.value(tool);
}

QString selectedtoolstyle(const QString &tool)
{
    // selectedtool compares against this exact text with ==, newlines included, so a button counts
    // as selected only when its sheet matches character for character. For example, "toolpage"
    // gives a sheet whose url is :/res/toolbutton/jinpin.png.
    return "QPushButton{\nbackground-image: url(:/res/toolbutton/" + toolpicture(tool)
           + ".png);\nbackground-position:right;\nborder:none;\n}";
}

// The one tool button with the selected look, "" for none.
QString selectedtool(const Widget &w)
{
    // Every matching key is appended, not just the first. Two selected buttons therefore give a
    // joined string such as "toolplaytoolpage", and a comparison against one name fails instead of
    // hiding the duplicate.
    QString selected;
    for (auto it = w.toolbuttons().cbegin(); it != w.toolbuttons().cend(); ++it) {
        if (it.value()->styleSheet() == selectedtoolstyle(it.key()))
            selected += it.key();
    }
    return selected;
}

// The one category key with the selection look, "" for none.
QString markedkey(const Widget &w)
{
    // Entries with the exact selection colour are appended bare. Entries with any other non-empty
    // sheet are appended with a "?" in front, so a stray style shows up in the compared string.
    // For example, a marked "jinpin" next to a restyled "yinyue" gives "jinpin?yinyue" in
    // container order.
    QString marked;
    for (auto it = w.categoryentries().cbegin(); it != w.categoryentries().cend(); ++it) {
        if (it.value()->styleSheet() == "background:#d4dde4")
            marked += it.key();
        else if (!it.value()->styleSheet().isEmpty())
            marked += "?" + it.key();
    }
    return marked;
}

// The message dialogs on screen, by their text.
QStringList shownmessages()
{
    // Dialogs are looked for among top-level widgets, where each popupdialog appears as its own
    // window. Only visible dialogs count, so one that is hidden but still alive is not reported.
    // Every popupdialog is expected to hold a QLabel named "content".
    QStringList texts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<popupdialog *>(top); dialog && dialog->isVisible())
            texts << dialog->findChild<QLabel *>(QStringLiteral("content"))->text();
    }
    return texts;
}

// Lowered to the front of its parent's children, it is the first one deleted
// when the parent goes: its destructor sees the parent right after the
// parent's own destructor body, with every other child still there.
class firstchild : public QWidget
{
public:
    // The callback is moved into the member and later receives the parent pointer, not this
    // widget.
    firstchild(QWidget *parent, std::function<void(QWidget *)> atdeath)
        : QWidget(parent), atdeath(std::move(atdeath))
    {
        lower();
    }
    ~firstchild() override { atdeath(parentWidget()); }

private:
    std::function<void(QWidget *)> atdeath;
};

// Every descendant of `parent`, skipping the slot of a child being deleted.
void descendants(QObject *parent, QList<QObject *> *out)
{
    // Walks depth first: each child is appended before its own descendants.
    for (QObject *child : parent->children()) {
        if (child) {
            out->append(child);
            descendants(child, out);
        }
    }
}

// Lists which of the four group widgets are not hidden, comma-joined in this fixed order, or ""
// when all are hidden. isHidden reads only the widget's own hide state, so the result is
// meaningful on a window that was never shown, as in navigation. Each of the four names must exist
// as a child.
QString opengroups(const Widget &w)
{
    QStringList open;
    for (const char *name : {"yinyuegroup", "gushigroup", "youxigroup", "audiogroup"}) {
        if (!w.findChild<QWidget *>(name)->isHidden())
            open.append(name);
    }
    return open.join(',');
}

} // namespace

// Runs once before any test. Every Widget the tests build reads the environment, working directory
// and catalogue prepared here.
void tst_widget::initTestCase()
{
    // Chained in front of the test log's own handler, which is installed by now.
    defaulthandler = qInstallMessageHandler(quietmasks);
    // Test mode makes QStandardPaths return test locations, so user data such as the favourites
    // written by switchpagemodes stays out of the real user's directories.
    QStandardPaths::setTestModeEnabled(true);
    // Hosts that refuse at once: the pages and thumbnails fail fast.
    for (const char *name : {"SUNNYLEAF_PORTAL_HOST", "SUNNYLEAF_RESOURCE_HOST", "SUNNYLEAF_IMAGE_HOST",
                             "SUNNYLEAF_UPDATE_HOST"})
        qputenv(name, "http://127.0.0.1:9");
    // The catalogue and the cache directory are written relative to the current directory, so they
    // land inside this temporary directory.
    home = new QTemporaryDir;
    QVERIFY(home->isValid());
    QVERIFY(QDir::setCurrent(home->path()));
    // Three items for each of the 17 directory rows, 51 items in all.
    QList<ContentItem> items;
    for (const directoryrow &row : directory)
        items += makeitems(row.dir, row.cat, 3);
    QVERIFY(writecatalogue(directory, items));
    // QDir() resolves against the current directory set above. mkdir returns false if "cache"
    // already exists, and that cannot happen in a fresh temporary directory.
    QVERIFY(QDir().mkdir("cache"));
}

void tst_widget::cleanupTestCase()
{
    // The old handler is restored before the directory goes away, so messages logged during the
    // rest of teardown skip quietmasks.
    qInstallMessageHandler(defaulthandler);
    delete home;
}

// Checks the frameless top-level window, its title, its minimum size and its corner-cut mask after
// the first paint.
void tst_widget::window()
{
    Widget w;
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    // Masking with WindowType_Mask keeps only the window type, so this requires a plain Qt::Window
    // rather than a dialog or tool window, whatever hint flags are set.
    QCOMPARE(w.windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QCOMPARE(w.windowTitle(), QString("阳光叶儿歌播放器"));
    QVERIFY(w.minimumWidth() >= 930);
    QVERIFY(w.minimumHeight() >= 700);

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // On the 1280 x 800 test screen the window opens at exactly its minimum size of 930 x 700.
    QCOMPARE(w.size(), QSize(930, 700));

    // The painted mask cuts the corners and keeps the inside.
    QTRY_VERIFY(!w.mask().isEmpty());
    // The outermost corner pixels (0, 0) and (929, 699) fall outside the mask. The centre and the
    // middle of the top edge stay inside, so only the corners are cut.
    QVERIFY(!w.mask().contains(QPoint(0, 0)));
    QVERIFY(!w.mask().contains(QPoint(929, 699)));
    QVERIFY(w.mask().contains(QPoint(465, 350)));
    QVERIFY(w.mask().contains(QPoint(465, 0)));
}

void tst_widget::formobjects_data()
{
    // Width or height -1: the layout decides.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("classname");
    QTest::addColumn<QSize>("size");

    QTest::newRow("title") << "title" << "promotetitle" << QSize(-1, 20);
    QTest::newRow("tool") << "tool" << "promotetitle" << QSize(-1, 91);
    // The four title-bar buttons share one size of 37 x 24.
    for (const char *name : {"setting", "min", "normal", "max"})
        QTest::newRow(name) << name << "QPushButton" << QSize(37, 24);
    // The seven tool-bar buttons share one size of 62 x 77.
    for (const char *name : {"toolplay", "toolpage", "toolyinyue", "toolgushi", "toolzhishi", "toolyouxi", "toolxiazai"})
        QTest::newRow(name) << name << "QPushButton" << QSize(62, 77);
    QTest::newRow("searchedit") << "searchedit" << "QLineEdit" << QSize(-1, 24);
    QTest::newRow("searchbutton") << "searchbutton" << "QPushButton" << QSize(32, 24);
    QTest::newRow("scrollArea") << "scrollArea" << "QScrollArea" << QSize(181, -1);
    QTest::newRow("listcontrol") << "listcontrol" << "QWidget" << QSize(181, -1);
    QTest::newRow("jinpinhead") << "jinpinhead" << "QWidget" << QSize(-1, 24);
    QTest::newRow("yinyue") << "yinyue" << "QPushButton" << QSize(-1, 24);
    QTest::newRow("stackedWidget") << "stackedWidget" << "QStackedWidget" << QSize(-1, -1);
    QTest::newRow("version") << "version" << "QLabel" << QSize(-1, -1);
    QTest::newRow("update") << "update" << "QPushButton" << QSize(-1, -1);
}

// Finds each named child, checks its class and visibility, and checks whichever dimensions the row
// fixes.
void tst_widget::formobjects()
{
    QFETCH(QString, name);
    QFETCH(QString, classname);
    QFETCH(QSize, size);

    // The window is shown and exposed first, because isVisible below is false for any child of a
    // hidden window.
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // findChild searches all descendants recursively by object name.
    auto *child = w.findChild<QWidget *>(name);
    QVERIFY2(child, qPrintable(name));
    // inherits also accepts subclasses, so the "QWidget" rows pass for any widget class.
    QVERIFY(child->inherits(qPrintable(classname)));
    QVERIFY(child->isVisible());
    if (size.width() >= 0)
        QCOMPARE(child->width(), size.width());
    if (size.height() >= 0)
        QCOMPARE(child->height(), size.height());
}

// Checks the state right after construction and again after the background load of the category
// pages.
void tst_widget::firstpage()
{
    Widget w;
    // Checked before show(): the constructor alone selects the featured page, the page tool and
    // the jinpin mark.
    QCOMPARE(w.shownmainpage(), mainpage::soft);
    QCOMPARE(w.mainpages()->currentWidget(), static_cast<QWidget *>(w.featuredview()));
    QCOMPARE(selectedtool(w), QString("toolpage"));
    QCOMPARE(markedkey(w), QString("jinpin"));
    // There is one page per directory row. Row 16 ("ershihead") is the last of the 17, so page
    // indexes follow the order of `directory`.
    QCOMPARE(w.categorypages().size(), directory.size());
    QCOMPARE(w.pageindexof("ershihead"), 16);
    // The pages' first pages come from a thread after the window is built.
    QTRY_VERIFY(w.categoriesready());
    // The album page was filled with the last tile of the first album
    // category; the featured page stays in front.
    griditemarea *albums = w.categorypages().at(w.pageindexof("daquanhead"));
    // The last tile of the daquanhead page supplies both the audio player's text and its image
    // key.
    QCOMPARE(w.audioplayer()->itemstext, albums->tiles.constLast()->url);
    QCOMPARE(w.audioplayer()->imagekey, albums->tiles.constLast()->pic);
    QCOMPARE(w.shownmainpage(), mainpage::soft);
    QCOMPARE(selectedtool(w), QString("toolpage"));
    QCOMPARE(markedkey(w), QString("jinpin"));
    // The advertisement widget sits beside the category list under the same parent.
    QCOMPARE(w.findChild<QWidget *>("adwid")->parentWidget(), w.findChild<QWidget *>("scrollArea")->parentWidget());
}

// Writes its own catalogue in which the first album category's items all carry an unreachable URL,
// then checks that startup stays silent.
void tst_widget::refusednewestalbumstaysquiet()
{
    // The newest album of the first album category names another host: the
    // start fills no album page and tells nobody, who pressed nothing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The guard restores the working directory even when a QVERIFY below returns early, so later
    // tests still read the catalogue under `home`.
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    QList<ContentItem> items;
    for (const directoryrow &row : directory) {
        QList<ContentItem> made = makeitems(row.dir, row.cat, 3);
        // Only the items of row 232, the first album category, are rewritten; every other row
        // keeps the items makeitems produced.
        if (row.dir == 232) {
            for (ContentItem &item : made)
                item.url = QStringLiteral("@127.0.0.1:1/list.html");
        }
        items += made;
    }
    QVERIFY(writecatalogue(directory, items));
    QVERIFY(QDir().mkdir("cache"));

    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.categoriesready());
    griditemarea *albums = w.categorypages().at(w.pageindexof("daquanhead"));
    // The refused tile is marked unavailable, the audio player stays empty and no dialog is
    // created.
    QVERIFY(!albums->tiles.constLast()->isavailable());
    QVERIFY(w.audioplayer()->itemstext.isEmpty());
    QCOMPARE(w.findChildren<popupdialog *>().size(), 0);
    QCOMPARE(w.shownmainpage(), mainpage::soft);
}

void tst_widget::catalogueleavesthepageshown_data()
{
    // Where the user went before the catalogue's pages arrived.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<mainpage>("page");
    QTest::addColumn<QString>("key");
    QTest::newRow("a story category") << "on_tonghuabutton_clicked" << mainpage::categorystack << "tonghua";
    QTest::newRow("the player") << "on_toolplay_clicked" << mainpage::video << "jinpin";
    QTest::newRow("no favourites yet") << "on_shoucangbutton_clicked" << mainpage::nocollect << "shoucang";
    QTest::newRow("another album category") << "on_eryuebutton_clicked" << mainpage::categorystack << "eryue";
}

// Navigates somewhere before the background load finishes, then checks that the load keeps the
// user's page, category index and mark.
void tst_widget::catalogueleavesthepageshown()
{
    QFETCH(QString, slot);
    QFETCH(mainpage, page);
    QFETCH(QString, key);
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // This relies on the slot below running before the category pages arrive; the load is still
    // pending right after exposure.
    QVERIFY(!w.categoriesready());
    // invokeMethod calls the slot by name with no arguments, and returns false when no invokable
    // member of that name exists.
    QVERIFY(QMetaObject::invokeMethod(&w, qPrintable(slot)));
    // The index is recorded after the user's navigation and before the load, so the comparison
    // below shows that the load did not move it.
    const int category = w.categorypagestack()->currentIndex();
    QTRY_VERIFY(w.categoriesready());
    QCOMPARE(w.shownmainpage(), page);
    QCOMPARE(w.categorypagestack()->currentIndex(), category);
    QCOMPARE(markedkey(w), key);
    // The album page is filled all the same.
    griditemarea *albums = w.categorypages().at(w.pageindexof("daquanhead"));
    QCOMPARE(w.audioplayer()->itemstext, albums->tiles.constLast()->url);
}

// The expected category indexes are row positions in `directory`. For example, liuxin is the fifth
// row and expects 4, huanzhuang is the eleventh and expects 10, and ershi is the last and expects
// 16.
void tst_widget::navigation_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<mainpage>("page");
    QTest::addColumn<int>("categorypage");

    // -1: the category page stack is not looked at.
    QTest::newRow("精品推荐") << "on_jinpinbutton_clicked" << "toolpage" << "" << "jinpin" << mainpage::soft << -1;
    QTest::newRow("我的收藏, none: tools kept") << "on_shoucangbutton_clicked" << "toolpage" << "" << "shoucang" << mainpage::nocollect << -1;
    QTest::newRow("下载管理, none") << "on_xiazaibutton_clicked" << "toolxiazai" << "" << "xiazai" << mainpage::nodown << -1;
    QTest::newRow("阳光叶儿歌") << "on_sunnyleafbutton_clicked" << "toolyinyue" << "yinyuegroup" << "sunnyleaf" << mainpage::categorystack << 0;
    QTest::newRow("流行儿歌") << "on_liuxinbutton_clicked" << "toolyinyue" << "yinyuegroup" << "liuxin" << mainpage::categorystack << 4;
    // hanguo has no directory row and therefore no page; it expects index 0, the same as the first
    // row.
    QTest::newRow("韩国儿歌, no page: first") << "on_hanguobutton_clicked" << "toolyinyue" << "yinyuegroup" << "hanguo" << mainpage::categorystack << 0;
    QTest::newRow("童话故事") << "on_tonghuabutton_clicked" << "toolgushi" << "gushigroup" << "tonghua" << mainpage::categorystack << 5;
    QTest::newRow("成语故事") << "on_chengyubutton_clicked" << "toolgushi" << "gushigroup" << "chengyu" << mainpage::categorystack << 8;
    QTest::newRow("换装游戏") << "on_huanzhuangbutton_clicked" << "toolyouxi" << "youxigroup" << "huanzhuang" << mainpage::categorystack << 10;
    QTest::newRow("找茬游戏") << "on_zhaochabutton_clicked" << "toolyouxi" << "youxigroup" << "zhaocha" << mainpage::categorystack << 13;
    QTest::newRow("儿歌大全") << "on_daquanbutton_clicked" << "toolzhishi" << "audiogroup" << "daquan" << mainpage::categorystack << 14;
    QTest::newRow("儿童故事") << "on_ershibutton_clicked" << "toolzhishi" << "audiogroup" << "ershi" << mainpage::categorystack << 16;
    QTest::newRow("tool 播放: marks stay") << "on_toolplay_clicked" << "toolplay" << "" << "jinpin" << mainpage::video << -1;
    QTest::newRow("tool 精品") << "on_toolpage_clicked" << "toolpage" << "" << "jinpin" << mainpage::soft << -1;
    QTest::newRow("tool 儿歌") << "on_toolyinyue_clicked" << "toolyinyue" << "yinyuegroup" << "sunnyleaf" << mainpage::categorystack << 0;
    QTest::newRow("tool 故事") << "on_toolgushi_clicked" << "toolgushi" << "gushigroup" << "tonghua" << mainpage::categorystack << 5;
    QTest::newRow("tool 游戏") << "on_toolyouxi_clicked" << "toolyouxi" << "youxigroup" << "yizhi" << mainpage::categorystack << 9;
    // The audio tool opens no group and clears every category mark.
    QTest::newRow("tool 音频") << "on_toolzhishi_clicked" << "toolzhishi" << "" << "" << mainpage::audio << -1;
    QTest::newRow("tool 下载") << "on_toolxiazai_clicked" << "toolxiazai" << "" << "xiazai" << mainpage::nodown << -1;
}

// Calls one slot on a fresh, unshown window and checks tool, groups, mark, main page and category
// index together.
void tst_widget::navigation()
{
    QFETCH(QString, slot);
    QFETCH(QString, tool);
    QFETCH(QString, group);
    QFETCH(QString, marked);
    QFETCH(mainpage, page);
    QFETCH(int, categorypage);

    Widget w;
    // Recorded before the slot, so rows with categorypage -1 can expect the index to be unchanged.
    const int categorybefore = w.categorypagestack()->currentIndex();
    QVERIFY(QMetaObject::invokeMethod(&w, qPrintable(slot)));
    QCOMPARE(selectedtool(w), tool);
    QCOMPARE(opengroups(w), group);
    QCOMPARE(markedkey(w), marked);
    QCOMPARE(w.shownmainpage(), page);
    QCOMPARE(w.categorypagestack()->currentIndex(), categorypage >= 0 ? categorypage : categorybefore);
    // Unselected tool buttons show their normal sprite.
    for (auto it = w.toolbuttons().cbegin(); it != w.toolbuttons().cend(); ++it) {
        if (it.key() != tool)
            QVERIFY(it.value()->styleSheet().contains(":hover"));
    }
}

// A tile's 下载 or 下载全部 shows the downloads page from a category page: the
// tool bar and the category list follow, as if 下载 had been pressed.
void tst_widget::downloadsshownfromatileselectdownload()
{
    // Opens a song category first, so the tool bar starts on toolyinyue and the switch to
    // downloads has something to change.
    Widget w;
    w.on_tongyaobutton_clicked();
    QCOMPARE(selectedtool(w), QStringLiteral("toolyinyue"));
    // The page is switched directly, as a tile's download action would switch it, without pressing
    // the download tool.
    w.showmainpage(mainpage::down);
    QCOMPARE(selectedtool(w), QStringLiteral("toolxiazai"));
    QCOMPARE(markedkey(w), QStringLiteral("xiazai"));
    QCOMPARE(w.shownmainpage(), mainpage::down);
}

// Opening a story subcategory opens gushigroup without closing yinyuegroup, unlike the head clicks
// in accordion, which leave only one group open.
void tst_widget::subcategorykeepsgroups()
{
    Widget w;
    w.on_yinyue_clicked();
    // The song head's icon is captured while its group is open, then compared after the story
    // category is opened.
    const QImage songpicture = iconimage(w.findChild<QPushButton *>("yinyue")->icon());
    w.on_tonghuabutton_clicked();
    QCOMPARE(opengroups(w), QString("yinyuegroup,gushigroup"));
    QVERIFY(iconimage(w.findChild<QPushButton *>("yinyue")->icon()) == songpicture);
    // 1.51 is the gushi head's closed picture in accordion's data, so the story head keeps its
    // closed picture even though its group is now open.
    QVERIFY(iconimage(w.findChild<QPushButton *>("gushi")->icon()) == iconimage(QIcon(":/res/listicon/1.51.png")));
}

void tst_widget::switchpagemodes_data()
{
    QTest::addColumn<pagemode>("mode");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<mainpage>("page");

    // The favourites and downloads modes choose between two pages depending on whether any row
    // exists.
    QTest::newRow("favourites, none") << pagemode::favourites << false << mainpage::nocollect;
    QTest::newRow("favourites, one") << pagemode::favourites << true << mainpage::collect;
    QTest::newRow("downloads, none") << pagemode::downloads << false << mainpage::nodown;
    QTest::newRow("downloads, one row") << pagemode::downloads << true << mainpage::down;
    QTest::newRow("search") << pagemode::search << false << mainpage::search;
    QTest::newRow("player") << pagemode::player << false << mainpage::video;
    // 9 is not one of the listed modes; the window is expected to stay on its starting featured
    // page.
    QTest::newRow("unknown mode: nothing") << static_cast<pagemode>(9) << false << mainpage::soft;
}

// Adds one favourite or one queued download when the row asks for it, switches mode, and checks
// the page shown.
void tst_widget::switchpagemodes()
{
    QFETCH(pagemode, mode);
    QFETCH(bool, rows);
    QFETCH(mainpage, page);

    Widget w;
    if (rows && mode == pagemode::favourites)
        QVERIFY(userlibrary::addcollect(5, itemkind::song, "Song", 1, "t", "/swf/fav.swf", "/pic/fav.png"));
    if (rows && mode == pagemode::downloads) {
        ContentItem item;
        item.cat = itemkind::song;
        item.name = QStringLiteral("Song");
        item.url = QStringLiteral("/swf/down.swf");
        w.downloadspage()->queuetask(item);
    }
    w.switchpage(0, mode);
    QCOMPARE(w.shownmainpage(), page);
    // Runs for every row and removes the favourite by its movie URL, so later rows start with no
    // favourites.
    userlibrary::removecollect("/swf/fav.swf");
}

void tst_widget::maximise_data()
{
    QTest::addColumn<bool>("fillsalready");
    QTest::newRow("normal window") << false;
    QTest::newRow("already the available area") << true;
}

// Toggles the "normal" button twice and checks the fill state and the geometry saved for the way
// back.
void tst_widget::maximise()
{
    QFETCH(bool, fillsalready);

    Widget w;
    // On the configured 1280 x 800 screen, the available area is that whole screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    if (fillsalready)
        w.setGeometry(available);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect start = w.geometry();

    QTest::mouseClick(w.findChild<QPushButton *>("normal"), Qt::LeftButton);
    QVERIFY(w.fillsdesktop());
    // A window that already covers the available area saves an empty rect, since it has no smaller
    // geometry to return to.
    QCOMPARE(w.geometrybeforefill(), fillsalready ? QRect() : start);

    QTest::mouseClick(w.findChild<QPushButton *>("normal"), Qt::LeftButton);
    QVERIFY(!w.fillsdesktop());
    // The return to the start geometry is only checked when there was one to restore, and it is
    // waited for because geometry changes are not immediate.
    if (!fillsalready)
        QTRY_COMPARE(w.geometry(), start);
}

void tst_widget::playlocalfile()
{
    // A file from the command line or a later launch replaces the playlist.
    Widget w;
    uivideo *list = w.playerpage();
    // An existing row is added first, so the count of 1 below shows that the list was replaced
    // rather than appended to.
    list->listmodel()->append(QStringLiteral("旧的一行"), QString());
    const QString path = QStringLiteral("/tmp/下载/儿歌/小星星.swf");
    w.playlocalfile(path);
    QCOMPARE(w.shownmainpage(), mainpage::video);
    QCOMPARE(list->count(), 1);
    // Named by the file, keyed by its file: URL, the user's own.
    QCOMPARE(list->name(0), QStringLiteral("小星星.swf"));
    QCOMPARE(list->key(0), playlisttable::filekey(path));
    QVERIFY(list->isuserfile(0));
    QCOMPARE(list->current(), 0);
}

// Each name matches an entry the test creates, except missing.swf, which is never created.
void tst_widget::givenfileisrefusedunlessreadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("played");
    QTest::newRow("regular file") << "故事.swf" << true;
    QTest::newRow("directory") << "folder.swf" << false;
    QTest::newRow("named pipe") << "pipe.swf" << false;
    QTest::newRow("missing") << "missing.swf" << false;
}

// Builds a regular file, a directory and a named pipe, then hands one path to the window twice and
// checks whether it was played or refused with exactly one dialog.
void tst_widget::givenfileisrefusedunlessreadable()
{
    QFETCH(QString, name);
    QFETCH(bool, played);
    QTemporaryDir dir;
    const QDir d(dir.path());
    QFile movie(d.filePath("故事.swf"));
    QVERIFY(movie.open(QIODevice::WriteOnly));
    movie.close();
    QVERIFY(d.mkdir("folder.swf"));
    // QProcess::execute returns the program's exit code, so a mkfifo tool must be on PATH for the
    // pipe to exist.
    QCOMPARE(QProcess::execute("mkfifo", {d.filePath("pipe.swf")}), 0);
    const QString path = d.filePath(name);

    Widget w;
    w.show();
    uivideo *list = w.playerpage();
    list->listmodel()->append(QStringLiteral("旧的一行"), QString());
    // The current movie is recorded so a refused path can be shown to leave the player untouched.
    const QString moviebefore = w.playerpage()->flash()->movie();

    // Twice, as from two later launches: one dialog, or none.
    w.receivehandoff(path.toLocal8Bit());
    w.receivehandoff(path.toLocal8Bit());
    // On success the old row is replaced by the file, the movie is the path itself and no dialog
    // is shown; the rest of the test only covers refusals.
    if (played) {
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->key(0), playlisttable::filekey(path));
        QCOMPARE(w.playerpage()->flash()->movie(), path);
        QCOMPARE(shownmessages(), QStringList());
        return;
    }
    // The player is left as it was, and the user is told.
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->name(0), QStringLiteral("旧的一行"));
    QCOMPARE(w.playerpage()->flash()->movie(), moviebefore);
    QCOMPARE(shownmessages(), QStringList{QStringLiteral("文件无法打开，请检查后重试！")});
    // Each visible dialog is dismissed with its "yes" button.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<popupdialog *>(top); dialog && dialog->isVisible())
            dialog->findChild<QPushButton *>(QStringLiteral("yes"))->click();
    }
    // Gone, not only hidden.
    const auto dialogs = [] {
        const QWidgetList tops = QApplication::topLevelWidgets();
        return std::count_if(tops.cbegin(), tops.cend(), [](QWidget *top) { return qobject_cast<popupdialog *>(top); });
    };
    // QTRY spins the event loop while it waits, so removal that happens after the click can still
    // complete.
    QTRY_COMPARE(dialogs(), 0);
}

void tst_widget::laterlaunchbringsthewindowback_data()
{
    QTest::addColumn<bool>("intray");
    QTest::newRow("minimised") << false;
    QTest::newRow("hidden in the tray") << true;
}

// Minimises or hides the window, then hands off an empty argument and checks that the window
// returns unchanged.
void tst_widget::laterlaunchbringsthewindowback()
{
    // A launch without argument: the window comes back as the tray's
    // restore brings it, showing what it showed, playing nothing new.
    QFETCH(bool, intray);
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.on_tonghuabutton_clicked();
    // An added row shows later that the handoff played nothing new and left the playlist as it
    // was.
    w.playerpage()->listmodel()->append(QStringLiteral("一行"), QStringLiteral("/swf/6/1.swf"));
    if (intray)
        w.hide();
    else
        w.showMinimized();
    QTRY_VERIFY(intray ? !w.isVisible() : w.isMinimized());

    // An empty QByteArray stands for a launch given no file.
    w.receivehandoff(QByteArray());
    QTRY_VERIFY(w.isVisible());
    QVERIFY(!w.isMinimized());
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.shownmainpage(), mainpage::categorystack);
    QCOMPARE(w.playerpage()->count(), 1);
    QCOMPARE(shownmessages(), QStringList());
}

// Deletes a shown window and reports every descendant that still had a signal connection to it
// when destruction reached its children.
void tst_widget::teardownreachesnothingofthewindow()
{
    // Created on the heap because the test deletes it partway through and inspects the result
    // after.
    auto *w = new Widget;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The advertisement view has its (unreachable) page and told the window.
    QTRY_VERIFY_WITH_TIMEOUT(w->advertisementgone(), 30000);

    QStringList stillconnected;
    // w takes ownership of the helper, so deleting w runs the callback. The lambda captures
    // stillconnected by reference, which stays valid because the delete happens within this scope.
    new firstchild(w, [&stillconnected](QWidget *window) {
        QList<QObject *> all;
        descendants(window, &all);
        for (QObject *child : all) {
            // disconnect with null signal and method removes every connection from child to window
            // and returns true if any existed. Each child still wired to the half-destroyed window
            // is named, and none of its signals can reach the window afterwards.
            if (QObject::disconnect(child, nullptr, window, nullptr))
                stillconnected << QString::fromLatin1(child->metaObject()->className()) + ' ' + child->objectName();
        }
    });
    // Under the sanitizers a call into the half-destroyed window ends the test.
    delete w;
    QCOMPARE(stillconnected, QStringList());
}

// The edge bands are six pixels wide. x 0 to 5 is the left band and x 6 is already inside. The
// right band starts at 924 = 929 - 5, and the bottom band at y 694 = 699 - 5. There is no top
// band.
void tst_widget::hittest_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("answer");

    // A window of 930 x 700: W = 929, H = 699.
    QTest::newRow("inside") << QPoint(400, 300) << false << false << 1;
    QTest::newRow("top edge is client") << QPoint(400, 0) << false << false << 1;
    QTest::newRow("top left corner is left") << QPoint(0, 0) << false << false << 10;
    QTest::newRow("left band inner edge") << QPoint(5, 300) << false << false << 10;
    QTest::newRow("left band ends") << QPoint(6, 300) << false << false << 1;
    QTest::newRow("right band") << QPoint(924, 300) << false << false << 11;
    // y 693 is one pixel above the bottom band, so this point is in the right band alone.
    QTest::newRow("right edge") << QPoint(929, 693) << false << false << 11;
    QTest::newRow("bottom band") << QPoint(400, 694) << false << false << 15;
    // x 6 is just past the left band, so this point is in the bottom band alone.
    QTest::newRow("bottom edge") << QPoint(6, 699) << false << false << 15;
    QTest::newRow("bottom left corner") << QPoint(5, 694) << false << false << 16;
    QTest::newRow("bottom right corner") << QPoint(929, 699) << false << false << 17;
    QTest::newRow("outside") << QPoint(935, 300) << false << false << 0;
    // Full screen and filled rows expect 0 even at points that would otherwise fall in a band.
    QTest::newRow("full screen") << QPoint(0, 300) << true << false << 0;
    QTest::newRow("filled") << QPoint(929, 699) << false << true << 0;
    QTest::newRow("filled inside") << QPoint(400, 300) << false << true << 0;
}

void tst_widget::hittest()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, fullscreen);
    QFETCH(bool, filled);
    QFETCH(int, answer);
    QCOMPARE(int(hittest::borderhit(QSize(930, 700), pos, fullscreen, filled)), answer);
    // Expected true exactly when the answer is 15, plus a full screen rule of y >= 694 and 6 <= x
    // <= 923. For example, (400, 694) answers 15 and is in the band, while the corner (5, 694)
    // answers 16 and is not. The one full screen row, (0, 300), meets neither rule.
    QCOMPARE(hittest::inbottomband(QSize(930, 700), pos), answer == 15 || (fullscreen && pos.y() >= 694 && pos.x() >= 6 && pos.x() <= 923));
}

// Checks that full screen hides the bars, that the control panel follows the pointer at the bottom
// edge, and that leaving restores the bars.
void tst_widget::fullscreen()
{
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The advertisement is hidden before the switch, so its hidden state can be checked both
    // inside and after full screen.
    w.hideadvertisement();
    const QList<QWidget *> bars = {w.findChild<QWidget *>("title"), w.findChild<QWidget *>("tool"), w.footbar(), w.findChild<QWidget *>("scrollArea"), w.playerpage()->controlpanel()};

    w.switchfullscreen();
    QVERIFY(w.isfullscreenmode());
    for (QWidget *bar : bars)
        QVERIFY2(bar->isHidden(), qPrintable(bar->objectName()));
    QVERIFY(w.advertview()->isHidden());

    // The pointer at the bottom edge brings the control panel back; leaving
    // it hides it again.
    QTRY_VERIFY(w.isMaximized());
    QTest::mouseMove(&w, QPoint(w.width() / 2, w.height() / 2));
    QVERIFY(w.playerpage()->controlpanel()->isHidden());
    // Two pixels above the bottom lies inside the six-pixel bottom band.
    QTest::mouseMove(&w, QPoint(w.width() / 2, w.height() - 2));
    QVERIFY(!w.playerpage()->controlpanel()->isHidden());
    // sendEvent delivers the Leave event synchronously, so the panel's state can be checked on the
    // next line.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w.playerpage()->controlpanel(), &leave);
    QVERIFY(w.playerpage()->controlpanel()->isHidden());

    w.switchfullscreen();
    QVERIFY(!w.isfullscreenmode());
    for (QWidget *bar : bars)
        QVERIFY2(!bar->isHidden(), qPrintable(bar->objectName()));
    // A side advertisement that could not load stays away.
    QVERIFY(w.advertview()->isHidden());
}

// Clicks the middle tile of a song category and checks that the whole category becomes the
// playlist with that song current.
void tst_widget::tileclick()
{
    // A song on a category page queues its whole category, newest first.
    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.on_tongyaobutton_clicked();
    griditemarea *page = w.currentcategorypage();
    // The page's tiles arrive later; makeitems made three items per category.
    QTRY_VERIFY(page && page->tiles.size() == 3);
    // The click lands at (20, 20) inside the tile at index 1.
    QTest::mouseClick(page->tiles.at(1), Qt::LeftButton, {}, QPoint(20, 20));
    uivideo *list = w.playerpage();
    // The clicked song is the current row at once; its category fills in
    // around it when read.
    QCOMPARE(list->currentkey(), page->tiles.at(1)->url);
    QTRY_COMPARE(list->count(), 3);
    QCOMPARE(list->key(0), page->tiles.at(0)->url);
    QCOMPARE(list->key(2), page->tiles.at(2)->url);
    // Row 1 stays current after rows 0 and 2 fill in around it, keeping the page's order.
    QCOMPARE(list->current(), 1);
    // The start comes from the event loop, after the request returned.
    QTRY_COMPARE(w.shownmainpage(), mainpage::video);
}

void tst_widget::playerfocus_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("focused");
    QTest::newRow("empty playlist") << 0 << true;
    QTest::newRow("one row") << 1 << false;
    QTest::newRow("two rows") << 2 << true;
}

// Puts focus on the search field, releases the mouse over the main pages, and checks whether the
// player page took focus.
void tst_widget::playerfocus()
{
    // A click on the player page hands it the keys, unless the playlist
    // holds a single row.
    QFETCH(int, rows);
    QFETCH(bool, focused);

    Widget w;
    w.show();
    // Waits for an active window, because keyboard focus can only move within the active window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    uivideo *list = w.playerpage();
    // Called with an empty list and -1, it leaves no rows before the loop adds the row's count.
    list->setrows({}, -1);
    for (int i = 0; i < rows; ++i)
        list->listmodel()->append(QString::number(i), QString());
    w.switchpage(0, pagemode::player);
    auto *search = w.findChild<QWidget *>("searchedit");
    // Focus is parked elsewhere first, so a focused player afterwards can only come from the
    // release.
    search->setFocus();
    QTRY_VERIFY(search->hasFocus());
    // Only a release is sent, with no press, at (10, 10) of the main page stack.
    QTest::mouseRelease(w.mainpages(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(w.playerpage()->hasFocus(), focused);
}

void tst_widget::accordion_data()
{
    // Heads clicked in order; the group then open ("" for none); the pictures
    // of the heads 儿歌, 故事, 游戏, 音频 afterwards.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("opengroup");
    QTest::addColumn<QStringList>("pictures");

    // Song and audio heads share the closed picture 1.41. An open head shows its closed name with
    // the last digit raised by one, for example 1.41 to 1.42.
    const QStringList closed = {"1.41", "1.51", "1.61", "1.41"};
    QTest::newRow("start collapsed") << QStringList() << "" << closed;
    QTest::newRow("song opens") << QStringList{"yinyue"} << "yinyuegroup"
                                << QStringList{"1.42", "1.51", "1.61", "1.41"};
    // A second click on the head that is already open keeps its group open.
    QTest::newRow("open song head does nothing") << QStringList{"yinyue", "yinyue"} << "yinyuegroup"
                                                 << QStringList{"1.42", "1.51", "1.61", "1.41"};
    QTest::newRow("story replaces song") << QStringList{"yinyue", "gushi"} << "gushigroup"
                                         << QStringList{"1.41", "1.52", "1.61", "1.41"};
    QTest::newRow("game") << QStringList{"youxi"} << "youxigroup"
                          << QStringList{"1.41", "1.51", "1.62", "1.41"};
    QTest::newRow("audio replaces game") << QStringList{"youxi", "yinpin"} << "audiogroup"
                                         << QStringList{"1.41", "1.51", "1.61", "1.42"};
}

// Clicks heads in order, then checks which single group is visible and which picture each head
// shows.
void tst_widget::accordion()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, opengroup);
    QFETCH(QStringList, pictures);

    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // std::as_const iterates the fetched list without detaching it.
    for (const QString &head : std::as_const(clicks)) {
        auto *button = w.findChild<QPushButton *>(head);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    for (const char *name : {"yinyuegroup", "gushigroup", "youxigroup", "audiogroup"}) {
        auto *group = w.findChild<QWidget *>(name);
        QVERIFY(group);
        // Every group other than the expected one must be invisible; for "" all four must be.
        QCOMPARE(group->isVisible(), opengroup == name);
    }

    // The head order matches the order of the pictures column.
    const char *const heads[] = {"yinyue", "gushi", "youxi", "yinpin"};
    for (int i = 0; i < 4; ++i) {
        auto *head = w.findChild<QPushButton *>(heads[i]);
        QVERIFY(head);
        const QString file = ":/res/listicon/" + pictures.at(i) + ".png";
        // A wrong resource name fails here with the file named, before any icon is compared.
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QVERIFY2(iconimage(head->icon()) == iconimage(QIcon(file)),
                 qPrintable(head->objectName() + " should show " + file));
    }
}

void tst_widget::titledrag_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("moved");

    // The drag below goes from (300, 10) to (330, 25) on the title, so a moving drag shifts the
    // window by (30, 15).
    QTest::newRow("left drag moves") << Qt::LeftButton << QPoint(30, 15);
    QTest::newRow("right drag stays") << Qt::RightButton << QPoint(0, 0);
}

// Presses, moves and releases on the title bar with the row's button, then checks the window
// position.
void tst_widget::titledrag()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, moved);

    Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *title = w.findChild<promotetitle *>("title");
    QVERIFY(title);
    const QPoint start = w.pos();

    QTest::mousePress(title, button, {}, QPoint(300, 10));
    QTest::mouseMove(title, QPoint(330, 25));
    QTest::mouseRelease(title, button, {}, QPoint(330, 25));

    // Waited for, because the window's position updates after the release rather than at once.
    QTRY_COMPARE(w.pos(), start + moved);
}

// The test configures the platform, creates the application and resources, then runs the suite.
int main(int argc, char **argv)
{
    // Synthetic drags cannot drive a window manager's move, so the test keeps
    // away from any display server.
    // One screen of 1280 x 800 without window frames, as under the test
    // display.
    QTemporaryDir config;
    // The screen file lives in a temporary directory that is removed when main returns, after the
    // tests have run.
    QFile screens(config.filePath("screens.json"));
    // Fails with exit code 1 before any Qt application exists.
    if (!screens.open(QIODevice::WriteOnly))
        return 1;
    screens.write(R"({"windowFrameMargins": false, "screens": [{"name": "screen", "x": 0, "y": 0,
        "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.close();
    // QT_QPA_PLATFORM is read when QApplication is constructed, so it must be set before that.
    // encodeName gives the path in local 8-bit encoding for the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    // As in the program: the movie scheme is known before the application exists.
    registerflashscheme();
    QApplication app(argc, argv);
    // Initialised before any test, so the ":/res/..." paths used for icons resolve.
    sunnyleaf_initresources();
    tst_widget test;
    // Whatever testmain::run returns becomes the process exit code.
    return testmain::run(&test, argc, argv);
}

#include "tst_widget.moc"
