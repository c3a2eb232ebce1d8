/*
 * Checks the catalogue tile widget against a fake host. Each test builds tiles of one kind in a
 * shared parent's grid layout. It then drives them with mouse clicks or triggered menu actions,
 * and checks what reaches the host's playlist, page, panel and download queue and the user
 * library. initTestCase runs once: it enters a temporary folder that has a cache subfolder and
 * creates the user database. init gives every test function a new host and parent. cleanup deletes
 * both and empties favourites and downloads, so rows never see each other's stored items.
 */
#include "catalogue/caption.h"
#include "catalogue/griditem.h"
#include "catalogue/griditemarea.h"
#include "catalogue/mymenu.h"
#include "catalogue/threadoneimgloader.h"
#include "fakehost.h"
#include "library/userlibrary.h"
#include "platform/processwide.h"
#include "res/resources.h"
#include "tests/testmain.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Tiles: what a click puts into the playlist, the context menu by kind and
// page, and the favourite and download actions.
class tst_griditem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void captions_data();
    void captions();
    void captiontext_data();
    void captiontext();
    void leftclick_data();
    void leftclick();
    void gameclick();
    void rightclickselection_data();
    void rightclickselection();
    void menu_data();
    void menu();
    void favourites_data();
    void favourites();
    void trackfavourite();
    void downloads_data();
    void downloads();
    void droppeddownloads();
    void rowbutton();
    void picture_data();
    void picture();

private:
    // A grid of tiles of one kind, as a page shows them.
    QList<griditem *> grid(int dir, itemkind cat, int count);
    // Right-clicks the tile at (10, 10) and returns the texts of the actions on whatever menu the
    // tile then holds, in order; the list stays empty when the click made no menu.
    QStringList menutexts(griditem *tile);

    // Made the current directory for the whole run, so relative paths such as "cache/..." in
    // picture resolve inside it.
    QTemporaryDir folder;
    // Recreated by init; tests set its page, playlists and queue, then read back its list, refresh
    // count and panel closes.
    fakehost *host = nullptr;
    // Top-level widget whose grid layout holds every tile grid() makes; deleting it in cleanup
    // also deletes those tiles.
    QWidget *parent = nullptr;
};

void tst_griditem::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so the run leaves the user's real data
    // alone.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(folder.isValid());
    QVERIFY(QDir::setCurrent(folder.path()));
    // The temporary folder is new, so this mkdir must succeed; picture reads and writes its cached
    // images here.
    QVERIFY(QDir().mkdir("cache"));
    // Called once; cleanup empties the tables instead of recreating them.
    userlibrary::createuserdb();
}

void tst_griditem::init()
{
    host = new fakehost;
    parent = new QWidget;
    // The layout is parented to the widget, so parent->layout() in grid() returns it.
    new QGridLayout(parent);
}

void tst_griditem::cleanup()
{
    delete parent;
    delete host;
    // Removing every favourite and download by url keeps counts such as listcollect().size() in
    // favourites exact for the next row.
    for (const ContentItem &item : userlibrary::listcollect())
        userlibrary::removecollect(item.url);
    for (const ContentItem &item : userlibrary::listdownloads())
        userlibrary::removedownload(item.url);
}

// Tile i (counted from 1) gets the name "Tile i", number i, url /swf/dir/i.swf and picture
// /pic/dir/i.png, in row 0, column i. For example, grid(9, song, 3) yields /swf/9/1.swf to
// /swf/9/3.swf, the urls the data tables compare against.
QList<griditem *> tst_griditem::grid(int dir, itemkind cat, int count)
{
    QList<griditem *> tiles;
    auto *layout = static_cast<QGridLayout *>(parent->layout());
    for (int i = 1; i <= count; ++i) {
        auto *tile = new griditem(dir, cat, QStringLiteral("Tile %1").arg(i), i, "2020",
                                  QStringLiteral("/swf/%1/%2.swf").arg(dir).arg(i),
                                  QStringLiteral("/pic/%1/%2.png").arg(dir).arg(i), parent);
        layout->addWidget(tile, 0, i);
        tiles.append(tile);
    }
    // Showing the parent lets mouse clicks reach the tiles and lets their menus become visible.
    parent->show();
    return tiles;
}

QStringList tst_griditem::menutexts(griditem *tile)
{
    QTest::mouseClick(tile, Qt::RightButton, {}, QPoint(10, 10));
    QStringList texts;
    // Albums and list rows get no menu, so the pointer stays null and the list stays empty, as
    // menu_data expects.
    if (tile->menu) {
        for (QAction *action : tile->menu->actions())
            texts.append(action->text());
    }
    return texts;
}

void tst_griditem::captions_data()
{
    QTest::addColumn<itemkind>("cat");
    QTest::newRow("song") << itemkind::song;
    QTest::newRow("story") << itemkind::story;
    QTest::newRow("game") << itemkind::game;
    QTest::newRow("album") << itemkind::album;
    QTest::newRow("track") << itemkind::track;
    QTest::newRow("row") << itemkind::listrow;
}

void tst_griditem::captions()
{
    // Every form cuts a name it cannot hold at its caption's width, with
    // "…", and the tile tells the whole name; a name that fits is left alone.
    QFETCH(itemkind, cat);
    // A long name that mixes Latin and CJK text, too wide for every form's caption, so each row
    // takes the cutting path.
    const QString name = QStringLiteral("If You're Happy and You Know It, 一个非常非常非常长的名字");
    auto *tile = new griditem(5, cat, name, 1, "t", "/u", "/p", parent);
    auto *fits = new griditem(5, cat, QStringLiteral("小星星"), 2, "t", "/v", "/q", parent);
    static_cast<QGridLayout *>(parent->layout())->addWidget(tile, 0, 0);
    static_cast<QGridLayout *>(parent->layout())->addWidget(fits, 0, 1);
    parent->show();
    // Waiting for exposure lets the layout settle, so the caption has its final width before its
    // text is read.
    QVERIFY(QTest::qWaitForWindowExposed(parent));

    QLabel *caption = tile->caption;
    QVERIFY(caption);
    // Plain-text format keeps markup in names from being rendered; the marked tile below checks
    // the same.
    QCOMPARE(caption->textFormat(), Qt::PlainText);
    const auto shown = [caption] { return caption->text(); };
    // 0x2026 is the horizontal ellipsis "…".
    QVERIFY2(shown().endsWith(QChar(0x2026)), qPrintable(shown()));
    QVERIFY(name.startsWith(shown().chopped(1)));
    // The cut text, ellipsis included, must fit inside the caption's contents rectangle.
    QVERIFY(caption->fontMetrics().horizontalAdvance(shown()) <= caption->contentsRect().width());
    QCOMPARE(tile->toolTip(), name);
    QCOMPARE(fits->caption->text(), QStringLiteral("小星星"));
    QVERIFY(fits->toolTip().isEmpty());

    // A caption whose font grows after the tile was made (a style sheet,
    // a polish) is cut again: it never runs past its edge.
    const QString before = shown();
    QFont bigger = caption->font();
    // Doubling the pixel size relative to the current line height makes the old cut text too wide
    // for the caption.
    bigger.setPixelSize(caption->fontMetrics().height() * 2);
    caption->setFont(bigger);
    // QTRY_VERIFY polls, because the new cut may happen on a later event rather than inside
    // setFont.
    QTRY_VERIFY(shown().size() < before.size());
    QVERIFY(caption->fontMetrics().horizontalAdvance(shown()) <= caption->contentsRect().width());
    QVERIFY(shown().endsWith(QChar(0x2026)));

    // A name with markup shows as written.
    griditem marked(5, cat, QStringLiteral("<b>粗</b>"), 3, "t", "/w", "/r");
    QCOMPARE(marked.caption->textFormat(), Qt::PlainText);
    QCOMPARE(marked.caption->text(), QStringLiteral("<b>粗</b>"));

    // For kinds where ismovie is true, a new tile also starts with its select box, download mark
    // and favourite mark hidden.
    if (ismovie(cat)) {
        QVERIFY(tile->selectbox && tile->selectbox->isHidden());
        QVERIFY(tile->downmark->isHidden() && tile->collectmark->isHidden());
    }
}

void tst_griditem::captiontext_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("term");
    // How much of the name the width leaves before "…"; -1: all of it.
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("text");

    QTest::newRow("fits, plain") << "小星星" << "" << -1 << "小星星";
    QTest::newRow("fits, marked") << "小猪和小狗" << "小" << -1
                                  << "<font color=red>小</font>猪和<font color=red>小</font>狗";
    QTest::newRow("cut, plain") << "If You're Happy and You Know It" << "" << 9 << "If You're…";
    // Worked example: the width leaves six characters, "小猪和小狗的"; the term "小狗" is wrapped in a red
    // font tag and "…" follows.
    QTest::newRow("cut after the term") << "小猪和小狗的故事" << "小狗" << 6 << "小猪和<font color=red>小狗</font>的…";
    // Cut after four characters, only the shown part of the term, "小", is highlighted.
    QTest::newRow("cut inside the term") << "小猪和小狗的故事" << "小狗" << 4 << "小猪和<font color=red>小</font>…";
    QTest::newRow("cut before the term") << "小猪和小狗的故事" << "故事" << 3 << "小猪和…";
    // The "<" of the name is escaped to "&lt;", while the highlight around "b" stays markup.
    QTest::newRow("cut, markup escaped") << "a<b>c and more" << "b" << 3 << "a&lt;<font color=red>b</font>…";
}

void tst_griditem::captiontext()
{
    QFETCH(QString, name);
    QFETCH(QString, term);
    QFETCH(int, kept);
    QFETCH(QString, text);
    const QFontMetrics metrics(QApplication::font());
    // Just too narrow for one more character before the ellipsis.
    const int width = kept < 0 ? metrics.horizontalAdvance(name)
                               : metrics.horizontalAdvance(name.left(kept + 1) + QChar(0x2026)) - 1;
    bool cut = false;
    QCOMPARE(::captiontext(name, term, metrics, width, &cut), text);
    // The cut flag must be set exactly for the rows that expect a cut.
    QCOMPARE(cut, kept >= 0);
}

void tst_griditem::leftclick_data()
{
    QTest::addColumn<int>("dir");
    QTest::addColumn<itemkind>("cat");
    QTest::addColumn<mainpage>("page");
    // 1-based index of the tile clicked in a grid of three.
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QStringList>("rows");
    // Expected current row of the host list after the click; -1 when no row is current.
    QTest::addColumn<int>("current");

    const QStringList neighbours{"/swf/77/1.swf", "/swf/77/2.swf", "/swf/77/3.swf"};
    // The host playlist of category 9, in its own order, which differs from tile order.
    const QStringList category{"/swf/9/9.swf", "/swf/9/2.swf", "/swf/9/1.swf"};
    // Tile 2 is /swf/9/2.swf; category 9's list is loaded and row 1, where that url sits, becomes
    // current.
    QTest::newRow("song on a category page: whole category") << 9 << itemkind::song << mainpage::categorystack << 2 << category << 1;
    // /swf/9/3.swf is not in category 9's list, so the list is loaded with no current row.
    QTest::newRow("song not in its category list") << 9 << itemkind::song << mainpage::categorystack << 3 << category << -1;
    // Category 77 has no host playlist, so the list ends empty.
    QTest::newRow("song without a category list") << 77 << itemkind::song << mainpage::categorystack << 1 << QStringList() << -1;
    QTest::newRow("story of a song list") << 9 << itemkind::story << mainpage::categorystack << 1 << QStringList() << -1;
    // Off the category pages, the playlist is the grid's three tiles and the clicked tile's row is
    // current: tile 2 gives row 1.
    QTest::newRow("song in search results: neighbours") << 77 << itemkind::song << mainpage::search << 2 << neighbours << 1;
    QTest::newRow("story on favourites: neighbours") << 77 << itemkind::story << mainpage::collect << 3 << neighbours << 2;
    QTest::newRow("audio track: neighbours") << 77 << itemkind::track << mainpage::categorystack << 1 << neighbours << 0;
}

void tst_griditem::leftclick()
{
    QFETCH(int, dir);
    QFETCH(itemkind, cat);
    QFETCH(mainpage, page);
    QFETCH(int, clicked);
    QFETCH(QStringList, rows);
    QFETCH(int, current);

    host->shownpage = page;
    host->playlists.insert(9, {{"Nine", "/swf/9/9.swf"}, {"Two", "/swf/9/2.swf"}, {"One", "/swf/9/1.swf"}});
    // The leftover row shows that a click replaces the list instead of appending to it.
    host->list.addItem("left over");
    const auto tiles = grid(dir, cat, 3);
    QSignalSpy played(tiles.at(clicked - 1), &griditem::playmessage);

    QTest::mouseClick(tiles.at(clicked - 1), Qt::LeftButton, {}, QPoint(10, 10));

    QStringList keys;
    for (int i = 0; i < host->list.count(); ++i)
        keys.append(host->list.item(i)->whatsThis());
    QCOMPARE(keys, rows);
    QCOMPARE(host->list.currentRow(), current);
    QCOMPARE(played.count(), 1);
    QCOMPARE(played.first().first().toInt(), 0);
    // Tracks are left out of the selection check.
    if (cat != itemkind::track) {
        QVERIFY(tiles.at(clicked - 1)->isselected());
        QCOMPARE(tiles.at(clicked - 1)->styleSheet(), griditem::selectedstyle);
    }
}

void tst_griditem::gameclick()
{
    const auto tiles = grid(12, itemkind::game, 3);
    host->list.addItem("left over");
    QSignalSpy played(tiles.at(1), &griditem::playmessage);
    QTest::mouseClick(tiles.at(1), Qt::LeftButton, {}, QPoint(10, 10));
    // A game click replaces the list with that one tile, makes it current and closes the host
    // panel once.
    QCOMPARE(host->list.count(), 1);
    QCOMPARE(host->list.item(0)->text(), QString("Tile 2"));
    QCOMPARE(host->list.item(0)->whatsThis(), QString("/swf/12/2.swf"));
    QCOMPARE(host->list.currentRow(), 0);
    QCOMPARE(host->panelcloses, 1);
    QCOMPARE(played.count(), 1);
}

void tst_griditem::rightclickselection_data()
{
    QTest::addColumn<itemkind>("cat");
    QTest::addColumn<bool>("clickedselected");
    QTest::addColumn<QList<bool>>("after");

    // Tiles 1 and 3 selected beforehand; tile 3 (or 2) clicked.
    QTest::newRow("song, unselected tile") << itemkind::song << false << QList<bool>{false, true, false};
    // Clicking already selected tile 3 keeps tiles 1 and 3 selected.
    QTest::newRow("song, selected tile keeps the rest") << itemkind::song << true << QList<bool>{true, false, true};
    // For games, only the clicked tile stays selected, even though it was selected before.
    QTest::newRow("game always alone") << itemkind::game << true << QList<bool>{false, false, true};
}

void tst_griditem::rightclickselection()
{
    QFETCH(itemkind, cat);
    QFETCH(bool, clickedselected);
    QFETCH(QList<bool>, after);

    const auto tiles = grid(9, cat, 3);
    tiles.at(0)->setselected(true);
    tiles.at(2)->setselected(true);
    griditem *clicked = clickedselected ? tiles.at(2) : tiles.at(1);
    QTest::mouseClick(clicked, Qt::RightButton, {}, QPoint(10, 10));
    QList<bool> selected;
    for (griditem *tile : tiles)
        selected.append(tile->isselected());
    QCOMPARE(selected, after);
    QVERIFY(clicked->menu);
    // The menu appears after the click returns, so its visibility is polled.
    QTRY_VERIFY(clicked->menu->isVisible());
}

void tst_griditem::menu_data()
{
    QTest::addColumn<itemkind>("cat");
    QTest::addColumn<mainpage>("page");
    QTest::addColumn<QStringList>("texts");

    // A song on a category page offers "下载全部" and "收藏". On the favourites page "取消收藏" takes the
    // place of "收藏" and "下载全部" is absent.
    QTest::newRow("song") << itemkind::song << mainpage::categorystack << QStringList{"播放", "下载", "下载全部", "删除下载文件", "收藏"};
    QTest::newRow("story on favourites") << itemkind::story << mainpage::collect << QStringList{"播放", "下载", "删除下载文件", "取消收藏"};
    QTest::newRow("game") << itemkind::game << mainpage::categorystack << QStringList{"开始游戏", "收藏"};
    QTest::newRow("game on favourites") << itemkind::game << mainpage::collect << QStringList{"开始游戏", "取消收藏"};
    // A track offers "取消收藏" even on the search page.
    QTest::newRow("audio track") << itemkind::track << mainpage::search << QStringList{"播放", "取消收藏"};
    QTest::newRow("album") << itemkind::album << mainpage::categorystack << QStringList();
    QTest::newRow("row") << itemkind::listrow << mainpage::categorystack << QStringList();
}

void tst_griditem::menu()
{
    QFETCH(itemkind, cat);
    QFETCH(mainpage, page);
    QFETCH(QStringList, texts);

    host->shownpage = page;
    const auto tiles = grid(9, cat, 2);
    QCOMPARE(menutexts(tiles.at(1)), texts);

    // A second right click replaces the menu; "播放" queues the tile alone.
    if (!texts.isEmpty()) {
        // The QPointer turns null once the first menu is deleted, showing that the second click
        // replaced it rather than adding another.
        QPointer<mymenu> first = tiles.at(1)->menu;
        menutexts(tiles.at(1));
        QVERIFY(first.isNull());
        QSignalSpy played(tiles.at(1), &griditem::playmessage);
        // The first action is "播放", or "开始游戏" for games; both queue just this tile.
        tiles.at(1)->menu->actions().first()->trigger();
        QCOMPARE(host->list.count(), 1);
        QCOMPARE(host->list.item(0)->whatsThis(), tiles.at(1)->url);
        QCOMPARE(host->list.currentRow(), 0);
        QCOMPARE(played.count(), 1);
    }
}

void tst_griditem::favourites_data()
{
    QTest::addColumn<mainpage>("page");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");

    QTest::newRow("add on a category page") << mainpage::categorystack << "收藏" << false << true;
    // The url is already a favourite, and adding it again still leaves a single stored row.
    QTest::newRow("add twice stores once") << mainpage::categorystack << "收藏" << true << true;
    QTest::newRow("remove on favourites") << mainpage::collect << "取消收藏" << true << false;
}

void tst_griditem::favourites()
{
    QFETCH(mainpage, page);
    QFETCH(QString, action);
    QFETCH(bool, before);
    QFETCH(bool, after);

    host->shownpage = page;
    griditem *tile = grid(9, itemkind::song, 1).first();
    // Stores the same url beforehand, so the row starts with the tile already a favourite.
    if (before)
        QVERIFY(userlibrary::addcollect(9, itemkind::song, tile->name, 1, "2020", tile->url, tile->pic));
    QTest::mouseClick(tile, Qt::RightButton, {}, QPoint(10, 10));
    QAction *chosen = nullptr;
    for (QAction *a : tile->menu->actions()) {
        if (a->text() == action)
            chosen = a;
    }
    QVERIFY(chosen);
    chosen->trigger();
    QCOMPARE(userlibrary::iscollected(tile->url), after);
    QCOMPARE(userlibrary::listcollect().size(), after ? 1 : 0);
    // Each favourite action refreshes the host exactly once.
    QCOMPARE(host->refreshes, 1);
    if (after) {
        // The stored row copies the tile's name, picture and category.
        const ContentItem stored = userlibrary::listcollect().first();
        QCOMPARE(stored.name, tile->name);
        QCOMPARE(stored.pic, tile->pic);
        QCOMPARE(stored.dir, 9);
    }
}

void tst_griditem::trackfavourite()
{
    // The audio row's heart toggles the favourite; "取消收藏" in its menu acts
    // only on the favourites page.
    griditem *tile = grid(233, itemkind::track, 1).first();
    auto *heart = qobject_cast<QPushButton *>(tile->collectbutton);
    QVERIFY(heart);
    QTest::mouseClick(heart, Qt::LeftButton);
    QVERIFY(userlibrary::iscollected(tile->url));
    QTest::mouseClick(tile, Qt::RightButton, {}, QPoint(5, 5));
    // Action 1 of the track menu is "取消收藏" (see menu_data); here the url stays a favourite after
    // it.
    tile->menu->actions().at(1)->trigger();
    QVERIFY(userlibrary::iscollected(tile->url));
    QTest::mouseClick(heart, Qt::LeftButton);
    QVERIFY(!userlibrary::iscollected(tile->url));
    // Across both heart clicks and the menu action, the host counts exactly one refresh.
    QCOMPARE(host->refreshes, 1);
}

void tst_griditem::downloads_data()
{
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QStringList>("finished");
    QTest::addColumn<QStringList>("expected");
    // Page the host shows afterwards: the downloads page when something new was queued.
    QTest::addColumn<mainpage>("page");

    // Tiles 1, 2 and 4 of four are selected; the menu opens on tile 2.
    const QString one = "/swf/9/1.swf", two = "/swf/9/2.swf", four = "/swf/9/4.swf";
    // All three selected urls are appended in tile order, and the host switches to the downloads
    // page.
    QTest::newRow("selected tiles queue") << QStringList() << QStringList() << QStringList{one, two, four} << mainpage::down;
    // Tile 2 is already a finished download, so only tiles 1 and 4 are queued.
    QTest::newRow("finished ones are left out") << QStringList() << QStringList{two} << QStringList{one, four} << mainpage::down;
    // The queue starts with tile 2; tile 1 is appended, tile 2 is already there, tile 4 is left
    // out, and the page stays.
    QTest::newRow("a queued one stops the rest, no switch") << QStringList{two} << QStringList() << QStringList{two, one} << mainpage::categorystack;
    // The queue already holds tile 1, so nothing is added and the page stays.
    QTest::newRow("nothing new: page stays") << QStringList{one} << QStringList() << QStringList{one} << mainpage::categorystack;
}

void tst_griditem::downloads()
{
    QFETCH(QStringList, queued);
    QFETCH(QStringList, finished);
    QFETCH(QStringList, expected);
    QFETCH(mainpage, page);

    // Gives the host a queue that records tasks, offers and dropped files.
    host->withqueue = true;
    host->queue.tasks = queued;
    for (const QString &url : finished)
        userlibrary::adddownload(9, itemkind::song, "x", 0, "t", url, "/p", "download/x.swf");
    const auto tiles = grid(9, itemkind::song, 4);
    tiles.at(0)->setselected(true);
    tiles.at(1)->setselected(true);
    tiles.at(3)->setselected(true);
    QTest::mouseClick(tiles.at(1), Qt::RightButton, {}, QPoint(10, 10));
    // Action 1 of the song menu is "下载".
    tiles.at(1)->menu->actions().at(1)->trigger();
    QCOMPARE(host->queue.tasks, expected);
    QCOMPARE(host->shownpage, page);
    // "下载全部" offers the tile's whole category, read by the queue (no
    // catalogue here: nothing read), and queues nothing by itself.
    host->shownpage = mainpage::categorystack;
    QTest::mouseClick(tiles.at(1), Qt::RightButton, {}, QPoint(10, 10));
    tiles.at(1)->menu->actions().at(2)->trigger();
    QCOMPARE(tiles.at(1)->menu->actions().at(2)->text(), QStringLiteral("下载全部"));
    // The queue received exactly one offer, with the value -1.
    QCOMPARE(host->queue.offers, QList<int>{-1});
    QCOMPARE(host->queue.tasks, expected);
}

void tst_griditem::droppeddownloads()
{
    host->withqueue = true;
    const auto tiles = grid(9, itemkind::song, 3);
    // Marks every tile as downloaded, so each tile's download mark shows.
    for (griditem *tile : tiles)
        tile->setmarks(true, false);
    // Tile 3 is selected, but the unselected tile 1 is right-clicked, so tile 1 becomes the only
    // selection and only its file is dropped.
    tiles.at(2)->setselected(true);
    QTest::mouseClick(tiles.at(0), Qt::RightButton, {}, QPoint(10, 10));
    const QList<QAction *> actions = tiles.at(0)->menu->actions();
    const auto drop = std::find_if(actions.begin(), actions.end(),
                                   [](QAction *a) { return a->text() == QStringLiteral("删除下载文件"); });
    QVERIFY(drop != actions.end());
    (*drop)->trigger();
    QCOMPARE(host->queue.dropped, QStringList{"/swf/9/1.swf"});
    QVERIFY(tiles.at(0)->downmark->isHidden());
    // Tile 2 was not part of the selection and keeps its mark.
    QVERIFY(!tiles.at(1)->downmark->isHidden());
    QCOMPARE(host->refreshes, 1);
}

void tst_griditem::rowbutton()
{
    griditem *tile = grid(9, itemkind::listrow, 1).first();
    QSignalSpy gone(tile, &griditem::deleteit);
    QSignalSpy played(tile, &griditem::playmessage);
    // The row's own button is found by its object name "pushButton".
    QTest::mouseClick(tile->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    QCOMPARE(gone.count(), 1);
    // The signal carries the tile itself.
    QCOMPARE(gone.first().first().value<griditem *>(), tile);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(5, 5));
    // A left click on a list row neither plays nor fills the playlist.
    QCOMPARE(played.count(), 0);
    QCOMPARE(host->list.count(), 0);
}

void tst_griditem::picture_data()
{
    QTest::addColumn<itemkind>("cat");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QString>("style");

    // The cached file's name is the tile's picture path /pic/8/1.png with each "/" written as "#",
    // under cache.
    QTest::newRow("song, cached") << itemkind::song << true
                                  << "background-image: url(\"cache/#pic#8#1.png\");\nbackground-repeat:no-repeat;";
    // With no cached file, the tile uses a resource image, and games have their own image.
    QTest::newRow("song, fallback") << itemkind::song << false << "background-image: url(:res/toolbutton/origin.png);";
    QTest::newRow("game, fallback") << itemkind::game << false << "background-image: url(:res/toolbutton/gameorigin.png);";
    // Albums style the tile itself through the #griditema selector, using border-image.
    QTest::newRow("album, cached") << itemkind::album << true
                                   << "#griditema{border-image: url(\"cache/#pic#8#1.png\");\nbackground-repeat:no-repeat;}";
    QTest::newRow("album, fallback") << itemkind::album << false << "#griditema{border-image: url(:res/toolbutton/origin.png);}";
}

void tst_griditem::picture()
{
    QFETCH(itemkind, cat);
    QFETCH(bool, cached);
    QFETCH(QString, style);

    // Removes any file left by an earlier row, so the fallback rows start without it.
    QFile::remove("cache/#pic#8#1.png");
    if (cached) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save("cache/#pic#8#1.png", "PNG"));
    }
    griditem tile(8, cat, "Pictured", 1, "t", "/swf/8/1.swf", "/pic/8/1.png");
    tile.setimg();
    // Albums carry the style on the tile; every other kind carries it on its picture child.
    QCOMPARE(cat == itemkind::album ? tile.styleSheet() : tile.picture->styleSheet(), style);
}

int main(int argc, char **argv)
{
    // The offscreen platform lets windows be shown without a display, and it must be set before
    // QApplication is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Registers the resources, so the ":res/..." paths in the styles exist.
    sunnyleaf_initresources();
    tst_griditem test;
    return testmain::run(&test, argc, argv);
}

#include "tst_griditem.moc"
