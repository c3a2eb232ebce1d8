/*
 * Drives griditemarea category pages against a catalogue that is written once into a temporary
 * working directory, with a fakehost standing in for the window that owns the pages and recording
 * what they ask of it. Each test builds pages through makepage, which fills them from
 * catalogue::summarise at 20 items a page. It then clicks page-bar buttons and waits on the turned
 * signal, whose first argument is the page number and whose second is whether the read succeeded.
 * The pagereader is shared, so cleanup restores its statement, deletes every page made and the
 * host, and drops a collect that a test may leave behind. The picture tests serve files from a
 * devhost and point SUNNYLEAF_IMAGE_HOST at it.
 */
#include "catalogue/griditem.h"
#include "catalogue/griditemarea.h"
#include "catalogue/catalogue.h"
#include "catalogue/pagereader.h"
#include "catalogue/threadoneimgloader.h"
#include "devhost.h"
#include "fakehost.h"
#include "library/userlibrary.h"
#include "res/resources.h"
#include "testcatalogue.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QGridLayout>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Category pages built from a small catalogue, turned through their buttons.
class tst_categorypage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstpage_data();
    void firstpage();
    void turning();
    void turnreusestiles();
    void burst();
    void slowburst();
    void turnoutofview();
    void putofftiles_data();
    void putofftiles();
    void twopages();
    void unreadable();
    void emptycategory();
    void renumbering();
    void tilesperrow_data();
    void tilesperrow();
    void wiring_data();
    void wiring();
    void marks();
    void pictures();
    void hostilerows();
    void clickoutside_data();
    void clickoutside();

private:
    griditemarea *makepage(int dir);
    QStringList buttontexts(const griditemarea *page) const;
    QPushButton *button(const griditemarea *page, const QString &text) const;
    // Clicks the button and waits until the page's rows are shown.
    bool turn(griditemarea *page, const QString &text);

    // Working directory for the whole run: the catalogue, the cache folder and the copies made by
    // unreadable all live here, found by relative path.
    QTemporaryDir folder;
    // Recreated for every test by init, so counters such as showpages start at zero in each test.
    fakehost *host = nullptr;
    // Every page built by a test, deleted in cleanup so that no page outlives the host it was
    // registered with.
    QList<griditemarea *> made;
};

void tst_categorypage::initTestCase()
{
    // Test mode keeps QStandardPaths locations away from the real user's, which matters because
    // createuserdb writes a user database.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(folder.isValid());
    QVERIFY(QDir::setCurrent(folder.path()));
    QList<ContentItem> items;
    items += makeitems(9, itemkind::song, 20);
    items += makeitems(10, itemkind::song, 21);
    items += makeitems(5, itemkind::song, 600);
    items += makeitems(12, itemkind::game, 30);
    // The test rows give each directory's item count: 20 in dir 9 fills one page exactly, 21 in
    // dir 10 spills one item onto a second, and 600 in dir 5 makes 30 pages. Dir 11 gets no items
    // and serves as the empty category.
    items += makeitems(232, itemkind::album, 25);
    items += makeitems(6, itemkind::story, 45);
    // Stories with two games among them on the second page.
    QList<ContentItem> mixed = makeitems(7, itemkind::story, 30);
    // With 30 items in dir 7, the second page holds 10 tiles, and turnreusestiles needs kinds that
    // differ there so that some tiles must be replaced rather than reused.
    mixed[21].cat = itemkind::game;
    mixed[24].cat = itemkind::game;
    items += mixed;
    QVERIFY(writecatalogue({}, items));
    userlibrary::createuserdb();
}

void tst_categorypage::init()
{
    host = new fakehost;
}

void tst_categorypage::cleanup()
{
    // slowburst swaps in a slow statement on the shared reader; restoring it here keeps a failed
    // run of that test from slowing every test after it.
    pagereader::shared()->setstatement(catalogue::pagestatement);
    qDeleteAll(made);
    made.clear();
    delete host;
    host = nullptr;
    // marks adds this collect and removes it itself, but a failing comparison returns early, so it
    // is also cleared here.
    userlibrary::removecollect(QStringLiteral("/swf/9/2.swf"));
}

// Builds a page for one directory and makes it the one the host shows, so a successful turn is
// counted in host->showpages.
griditemarea *tst_categorypage::makepage(int dir)
{
    // Filled as the start-up fills it.
    auto *page = new griditemarea(QString::number(dir));
    // summarise answers through the callback with the directory's summary, and fill builds the
    // page bar and, by default, the first page's tiles.
    catalogue::summarise({{QString::number(dir), {}}}, 20,
                         [page](int, const categorysummary &summary) { page->fill(summary); });
    made.append(page);
    host->pages.append(page);
    host->shown = page;
    // A fixed size gives the grid a stable width, so the tiles-per-row layout checked in
    // tilesperrow does not depend on the platform.
    page->resize(760, 600);
    return page;
}

QStringList tst_categorypage::buttontexts(const griditemarea *page) const
{
    QStringList texts;
    for (const QPushButton *b : page->pagebuttons)
        texts.append(b->text());
    return texts;
}

QPushButton *tst_categorypage::button(const griditemarea *page, const QString &text) const
{
    for (QPushButton *b : page->pagebuttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

bool tst_categorypage::turn(griditemarea *page, const QString &text)
{
    // The spy is made before the click so that a turned signal emitted during the click itself is
    // not missed.
    QSignalSpy turned(page, &griditemarea::turned);
    QPushButton *b = button(page, text);
    // No such button on the bar counts as a failed turn, rather than dereferencing null.
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    // Succeeds only when turned arrives within the spy's default wait and its second argument
    // reports that the rows were read.
    return turned.wait() && turned.constLast().at(1).toBool();
}

void tst_categorypage::firstpage_data()
{
    QTest::addColumn<int>("dir");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("tiles");

    QTest::newRow("20 items") << 9 << QStringList{"上一页", "1", "下一页"} << 20;
    QTest::newRow("21 items") << 10 << QStringList{"上一页", "1", "2", "下一页"} << 20;
    QTest::newRow("30 pages") << 5 << QStringList{"上一页", "1", "2", "3", "4", "5", "6", "7", "8", "9", "下一页"} << 20;
    // An empty category still has the previous and next buttons but no numbered ones.
    QTest::newRow("empty") << 11 << QStringList{"上一页", "下一页"} << 0;
    // Albums get no page bar at all, even though 25 items would fill two pages.
    QTest::newRow("albums") << 232 << QStringList() << 20;
}

void tst_categorypage::firstpage()
{
    QFETCH(int, dir);
    QFETCH(QStringList, buttons);
    QFETCH(int, tiles);

    griditemarea *page = makepage(dir);
    QCOMPARE(buttontexts(page), buttons);
    QCOMPARE(page->tiles.size(), tiles);
    // Counting the grid's griditem children as well as the tiles list shows that no tile is left
    // over in the widget tree.
    QCOMPARE(page->gridwidget->findChildren<griditem *>().size(), tiles);
    // Only a bar with at least one numbered button has a "1" to check; the albums and empty rows
    // are skipped.
    if (!buttons.isEmpty() && buttons.size() > 2)
        QCOMPARE(button(page, "1")->styleSheet(), griditemarea::currentbuttonstyle);
}

void tst_categorypage::turning()
{
    griditemarea *page = makepage(10);

    QVERIFY(turn(page, "2"));
    QCOMPARE(page->currentpage, 2);
    // Page 2 of 21 items holds only item 21, so the grid shrinks from 20 tiles to 1.
    QCOMPARE(page->tiles.size(), 1);
    QCOMPARE(page->tiles.first()->name, QString("Item 10-21"));
    QCOMPARE(page->gridwidget->findChildren<griditem *>().size(), 1);
    QCOMPARE(button(page, "2")->styleSheet(), griditemarea::currentbuttonstyle);
    QCOMPARE(button(page, "1")->styleSheet(), griditemarea::normalbuttonstyle);
    // showpages counts successful turns reported to the host, so it tracks how many times the rows
    // actually changed.
    QCOMPARE(host->showpages, 1);

    // Past the last page there is nothing.
    QTest::mouseClick(button(page, "下一页"), Qt::LeftButton);
    // A click on the next button from the last page starts no read: the page number and the host
    // counter both stay put.
    QCOMPARE(page->currentpage, 2);
    QCOMPARE(host->showpages, 1);

    QVERIFY(turn(page, "上一页"));
    QCOMPARE(page->currentpage, 1);
    QCOMPARE(page->tiles.size(), 20);
    QCOMPARE(page->gridwidget->findChildren<griditem *>().size(), 20);
    // The same holds for the previous button on page 1.
    QTest::mouseClick(button(page, "上一页"), Qt::LeftButton);
    QCOMPARE(page->currentpage, 1);
    QCOMPARE(host->showpages, 2);
}

void tst_categorypage::turnreusestiles()
{
    // A cached picture for one item of the second page.
    QVERIFY(QDir().mkpath(QStringLiteral("cache")));
    // An empty file under the cache name of /pic/7/24.png is enough for the tile to use the cached
    // picture without any download.
    QFile cached(QStringLiteral("cache/") + cachefilename(QStringLiteral("/pic/7/24.png")));
    QVERIFY(cached.open(QIODevice::WriteOnly));
    cached.close();

    griditemarea *page = makepage(7);
    page->show();
    const QList<griditem *> first = page->tiles;
    QCOMPARE(first.size(), 20);
    // A selection and marks on first-page tiles must not carry over to the items that reuse those
    // widgets.
    first.at(2)->setselected(true);
    first.at(3)->setmarks(true, true);

    // Turns to page 2 and then back to 1, so reuse is checked in both directions.
    for (const int target : {2, 1}) {
        // QPointer becomes null when its griditem is deleted, which is how a replaced tile is told
        // apart from a reused one.
        QList<QPointer<griditem>> before;
        QList<itemkind> beforekinds;
        for (griditem *tile : std::as_const(page->tiles)) {
            before << tile;
            beforekinds << tile->cat;
        }
        QVERIFY(turn(page, QString::number(target)));
        QCOMPARE(page->currentpage, target);

        // The catalogue's page, in its order, as tiles built for it would show.
        const QList<ContentItem> items = catalogue::querypage(7, target, 20);
        // The expected tiles come from querypage itself, so the comparison holds whatever order
        // the catalogue returns.
        QCOMPARE(page->tiles.size(), items.size());
        QCOMPARE(page->gridwidget->findChildren<griditem *>().size(), items.size());
        for (int i = 0; i < items.size(); ++i) {
            griditem *tile = page->tiles.at(i);
            const ContentItem want = items.at(i);
            const ContentItem got = tile->item();
            QCOMPARE(got.name, want.name);
            QCOMPARE(got.url, want.url);
            QCOMPARE(got.pic, want.pic);
            QCOMPARE(got.cat, want.cat);
            QCOMPARE(got.dir, want.dir);
            QCOMPARE(got.point, want.point);
            QCOMPARE(got.time, want.time);
            // A griditem built from scratch for the same item gives the caption a reused tile must
            // match.
            griditem fresh(want);
            QCOMPARE(tile->caption->text(), fresh.caption->text());
            QVERIFY(!tile->isselected());
            QVERIFY(tile->styleSheet() != griditem::selectedstyle);
            QVERIFY(!tile->downmark->isVisibleTo(tile));
            QVERIFY(!tile->collectmark->isVisibleTo(tile));
            // The previous item's picture is gone; a cached one is there at once.
            const bool hascache = want.pic == QStringLiteral("/pic/7/24.png");
            QCOMPARE(tile->picture->styleSheet().contains(QStringLiteral("cache/")), hascache);
            // A tile of the same kind is the same widget, showing the new
            // item; one of another kind is replaced.
            if (i < before.size() && want.cat == beforekinds.at(i))
                QCOMPARE(tile, before.at(i).data());
            else if (i < before.size())
                QVERIFY(before.at(i).isNull());
        }
        // 30 items at 20 a page leave 10 on page 2.
        if (target == 2)
            QCOMPARE(page->tiles.size(), 10);
    }
    // Back on the first page, its first tiles are the ones built at the start.
    QCOMPARE(page->tiles.first(), first.first());
}

void tst_categorypage::burst()
{
    // Dir 5 has 30 pages, enough room for six clicks on the next button without reaching the end.
    griditemarea *page = makepage(5);
    const QList<griditem *> first = page->tiles;
    QSignalSpy turned(page, &griditemarea::turned);
    for (int i = 0; i < 6; ++i)
        QTest::mouseClick(button(page, "下一页"), Qt::LeftButton);
    // The bar follows every click at once; the tiles wait for their rows.
    QCOMPARE(page->currentpage, 7);
    // Nine numbered buttons centred on the current page, from 7-4=3 to 7+4=11.
    QCOMPARE(buttontexts(page).mid(1, 9), QStringList({"3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    for (QPushButton *b : std::as_const(page->pagebuttons))
        QCOMPARE(b->styleSheet(), b->text() == "7" ? griditemarea::currentbuttonstyle : griditemarea::normalbuttonstyle);
    // shownpage is the page whose tiles are in the grid, while currentpage follows the bar; the
    // two differ until the rows arrive.
    QCOMPARE(page->shownpage(), 1);
    QCOMPARE(page->tiles, first);

    QVERIFY(turned.wait());
    // Answers to the earlier clicks, delivered in order before the last one,
    // were all dropped.
    QCOMPARE(turned.size(), 1);
    QCOMPARE(turned.first().at(0).toInt(), 7);
    QCOMPARE(host->showpages, 1);
    QCOMPARE(page->shownpage(), 7);
    QVERIFY(!page->turning());
    // Page 7 starts at item (7-1)*20+1 = 121 and ends at 140.
    QCOMPARE(page->tiles.first()->name, QString("Item 5-121"));
    QCOMPARE(page->tiles.last()->name, QString("Item 5-140"));
}

void tst_categorypage::slowburst()
{
    // The first read takes minutes; the ones after it are quick.
    pagereader *reader = pagereader::shared();
    // The recursive count to four billion in the where clause makes this read take a very long
    // time, so the first turn is still running when the later clicks arrive.
    reader->setstatement(QStringLiteral(
        "select * from data where dir=? and (with recursive n(i) as (select 1 union all "
        "select i + 1 from n where i < 4000000000) select count(*) from n) > 0 order by time desc limit ?,?"));
    const int interrupted = reader->interruptions();
    griditemarea *page = makepage(5);
    // Waiting on started proves that the slow statement is executing before the normal statement
    // is put back for the reads that follow.
    QSignalSpy started(reader, &pagereader::started);
    QSignalSpy turned(page, &griditemarea::turned);
    QTest::mouseClick(button(page, "下一页"), Qt::LeftButton);
    QTRY_COMPARE(started.size(), 1);
    // Only reads started after this line use the quick statement; the one already running keeps
    // the slow one.
    reader->setstatement(catalogue::pagestatement);
    // The statement is running: the buttons still answer, and the newest
    // click stops it.
    for (int i = 0; i < 19; ++i)
        QTest::mouseClick(button(page, "下一页"), Qt::LeftButton);
    // One click plus 19 more from page 1 lands on page 21.
    QCOMPARE(page->currentpage, 21);
    QCOMPARE(button(page, "21")->styleSheet(), griditemarea::currentbuttonstyle);
    QVERIFY(turned.wait());
    QCOMPARE(turned.size(), 1);
    QCOMPARE(turned.first().at(0).toInt(), 21);
    // Within the wait only if the first statement was stopped; quick reads
    // overtaken during the burst count too.
    QVERIFY(reader->interruptions() > interrupted);
    // Page 21 starts at item 20*20+1 = 401.
    QCOMPARE(page->tiles.first()->name, QString("Item 5-401"));
    QCOMPARE(host->showpages, 1);
}

void tst_categorypage::turnoutofview()
{
    griditemarea *page = makepage(10);
    QSignalSpy turned(page, &griditemarea::turned);
    QTest::mouseClick(button(page, "2"), Qt::LeftButton);
    // The user went to another page before the rows came: they stay there.
    host->shownpage = mainpage::search;
    QVERIFY(turned.wait());
    QCOMPARE(host->shownpage, mainpage::search);
    QCOMPARE(host->showpages, 0);
    // The tiles are still replaced with page 2's row even though the page is out of view.
    QCOMPARE(page->tiles.size(), 1);
    QCOMPARE(page->tiles.first()->name, QString("Item 10-21"));
}

void tst_categorypage::putofftiles_data()
{
    QTest::addColumn<bool>("turnfirst");
    QTest::addColumn<QString>("firstname");
    QTest::newRow("first shown") << false << QStringLiteral("Item 10-1");
    QTest::newRow("turned before shown") << true << QStringLiteral("Item 10-21");
}

void tst_categorypage::putofftiles()
{
    // Filled out of view, as the start-up fills every page but the one shown.
    QFETCH(bool, turnfirst);
    QFETCH(QString, firstname);
    // The same steps as makepage, except that fill is called with false, so only the bar is built
    // and no tiles.
    auto *page = new griditemarea(QStringLiteral("10"));
    made.append(page);
    host->pages.append(page);
    host->shown = page;
    page->resize(760, 600);
    catalogue::summarise({{QStringLiteral("10"), {}}}, 20,
                         [page](int, const categorysummary &summary) { page->fill(summary, false); });
    QVERIFY(page->tiles.isEmpty());
    // 21 items in dir 10 give two numbered buttons even with no tiles built.
    QCOMPARE(buttontexts(page), QStringList({"上一页", "1", "2", "下一页"}));
    if (turnfirst) {
        // The rows of the page turned to win over the first page's.
        QVERIFY(turn(page, "2"));
        QCOMPARE(page->tiles.size(), 1);
    }
    // Shown: the tiles are there and in view before the next pass of the
    // event loop, for a key or click that comes at once.
    page->show();
    // No event loop pass comes between show and these checks, so the tiles must be built inside
    // show.
    QCOMPARE(page->tiles.size(), turnfirst ? 1 : 20);
    QCOMPARE(page->tiles.first()->name, firstname);
    QVERIFY(page->tiles.constLast()->isVisible());
    // A second maketiles on a page that already has its tiles does not add duplicates.
    page->maketiles();
    QCOMPARE(page->tiles.size(), turnfirst ? 1 : 20);
}

void tst_categorypage::twopages()
{
    // One page's newer click does not take the other page's answer away.
    griditemarea *songs = makepage(10);
    griditemarea *stories = makepage(6);
    QSignalSpy songsturned(songs, &griditemarea::turned);
    QSignalSpy storiesturned(stories, &griditemarea::turned);
    QTest::mouseClick(button(songs, "2"), Qt::LeftButton);
    QTest::mouseClick(button(stories, "3"), Qt::LeftButton);
    QTest::mouseClick(button(stories, "2"), Qt::LeftButton);
    QTRY_COMPARE(songsturned.size(), 1);
    QTRY_COMPARE(storiesturned.size(), 1);
    QCOMPARE(songs->tiles.first()->name, QString("Item 10-21"));
    QCOMPARE(stories->shownpage(), 2);
    QCOMPARE(stories->tiles.first()->name, QString("Item 6-21"));
}

void tst_categorypage::unreadable()
{
    griditemarea *page = makepage(5);
    // Page 9 starts at item 161; its bar and tiles are recorded to check that a failed read leaves
    // them unchanged.
    QVERIFY(turn(page, "9"));
    const QStringList bar = buttontexts(page);
    const QList<griditem *> ninth = page->tiles;

    // The catalogue is cut short, as an interrupted copy would be: a page
    // read runs into the missing part after reading some rows.
    QVERIFY(QFile::copy(QStringLiteral("Data.db"), QStringLiteral("Data.db.whole")));
    QFile cut(QStringLiteral("Data.db.cut"));
    QVERIFY(QFile::copy(QStringLiteral("Data.db"), cut.fileName()));
    // Halving the file keeps its start readable while later rows are lost, so the read fails
    // partway through rather than at open.
    QVERIFY(cut.resize(cut.size() / 2));
    QVERIFY(QFile::remove(QStringLiteral("Data.db")));
    QVERIFY(QFile::rename(cut.fileName(), QStringLiteral("Data.db")));

    QSignalSpy turned(page, &griditemarea::turned);
    QTest::mouseClick(button(page, "13"), Qt::LeftButton);
    QVERIFY(turned.wait());
    // A failed read still emits turned, with false, and reports the page that stays shown.
    QCOMPARE(turned.first().at(1).toBool(), false);
    // The page it was on stays, with its bar and tiles.
    QCOMPARE(turned.first().at(0).toInt(), 9);
    QCOMPARE(page->currentpage, 9);
    QCOMPARE(page->shownpage(), 9);
    QVERIFY(!page->turning());
    QCOMPARE(buttontexts(page), bar);
    for (QPushButton *b : std::as_const(page->pagebuttons))
        QCOMPARE(b->styleSheet(), b->text() == "9" ? griditemarea::currentbuttonstyle : griditemarea::normalbuttonstyle);
    QCOMPARE(page->tiles, ninth);
    QCOMPARE(page->tiles.first()->name, QString("Item 5-161"));
    QCOMPARE(host->showpages, 1);

    // Once the file is whole again the same click turns the page.
    QVERIFY(QFile::remove(QStringLiteral("Data.db")));
    QVERIFY(QFile::rename(QStringLiteral("Data.db.whole"), QStringLiteral("Data.db")));
    QVERIFY(turn(page, "13"));
    // Page 13 starts at item 12*20+1 = 241.
    QCOMPARE(page->tiles.first()->name, QString("Item 5-241"));
}

void tst_categorypage::emptycategory()
{
    griditemarea *page = makepage(11);
    // With no numbered pages, both buttons do nothing and no turn reaches the host.
    QTest::mouseClick(button(page, "下一页"), Qt::LeftButton);
    QTest::mouseClick(button(page, "上一页"), Qt::LeftButton);
    QCOMPARE(page->currentpage, 1);
    QVERIFY(page->tiles.isEmpty());
    QCOMPARE(host->showpages, 0);
}

void tst_categorypage::renumbering()
{
    griditemarea *page = makepage(5);
    QVERIFY(turn(page, "9"));
    // On page 9 the window runs from 9-4=5 to 9+4=13.
    QCOMPARE(buttontexts(page).mid(1, 9), QStringList({"5", "6", "7", "8", "9", "10", "11", "12", "13"}));
    QVERIFY(turn(page, "12"));
    QCOMPARE(page->currentpage, 12);
    // Turning to 12 shifts the window to 8..16.
    QCOMPARE(buttontexts(page).mid(1, 9), QStringList({"8", "9", "10", "11", "12", "13", "14", "15", "16"}));
    for (QPushButton *b : std::as_const(page->pagebuttons))
        QCOMPARE(b->styleSheet(), b->text() == "12" ? griditemarea::currentbuttonstyle : griditemarea::normalbuttonstyle);
    QCOMPARE(page->tiles.first()->name, QString("Item 5-221"));

    QVERIFY(turn(page, "8"));
    // From 4 the window would start at 0, so it is held at 1..9.
    QVERIFY(turn(page, "4"));
    QCOMPARE(page->currentpage, 4);
    QCOMPARE(buttontexts(page).mid(1, 9), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

void tst_categorypage::tilesperrow_data()
{
    QTest::addColumn<int>("dir");
    QTest::addColumn<QString>("turnto");
    QTest::addColumn<int>("perrow");

    QTest::newRow("songs, first page") << 5 << "" << 4;
    QTest::newRow("songs, later page") << 5 << "2" << 4;
    QTest::newRow("games, first page") << 12 << "" << 5;
    QTest::newRow("games, later page") << 12 << "2" << 5;
    QTest::newRow("stories, later page") << 6 << "3" << 4;
    QTest::newRow("albums") << 232 << "" << 4;
}

void tst_categorypage::tilesperrow()
{
    QFETCH(int, dir);
    QFETCH(QString, turnto);
    QFETCH(int, perrow);

    griditemarea *page = makepage(dir);
    if (!turnto.isEmpty())
        QVERIFY(turn(page, turnto));
    // More tiles than one row holds, so the check covers a wrap; stories page 3 has 45-40=5 tiles
    // against 4 a row.
    QVERIFY(page->tiles.size() > perrow);
    for (int i = 0; i < page->tiles.size(); ++i) {
        int row = 0, column = 0, rowspan = 0, columnspan = 0;
        page->gridlayout->getItemPosition(page->gridlayout->indexOf(page->tiles.at(i)), &row, &column, &rowspan,
                                          &columnspan);
        // For example, with 4 a row the seventh tile, i=6, goes to row 1, column 2.
        QCOMPARE(row, i / perrow);
        QCOMPARE(column, i % perrow);
    }
}

void tst_categorypage::wiring_data()
{
    QTest::addColumn<int>("dir");
    QTest::addColumn<QString>("turnto");
    QTest::addColumn<int>("adplays");
    QTest::addColumn<int>("plays");
    QTest::addColumn<int>("albums");

    // The host records each way a tile click can go: through the ad countdown (adplays), straight
    // to playing (plays), or opening an album.
    QTest::newRow("first page asks through the countdown") << 6 << "" << 1 << 0 << 0;
    QTest::newRow("later page plays at once") << 6 << "2" << 0 << 1 << 0;
    QTest::newRow("album opens the album page") << 232 << "" << 0 << 0 << 1;
}

void tst_categorypage::wiring()
{
    QFETCH(int, dir);
    QFETCH(QString, turnto);
    QFETCH(int, adplays);
    QFETCH(int, plays);
    QFETCH(int, albums);

    griditemarea *page = makepage(dir);
    page->show();
    if (!turnto.isEmpty())
        QVERIFY(turn(page, turnto));
    // The press at (20, 20) lands inside the tile rather than on its edge.
    QTest::mouseClick(page->tiles.first(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(host->adplays.size(), adplays);
    QCOMPARE(host->plays.size(), plays);
    // Each album opening appends two entries, url then picture, so the count is halved.
    QCOMPARE(host->albums.size() / 2, albums);
    if (albums) {
        QCOMPARE(host->albums.at(0), page->tiles.first()->url);
        QCOMPARE(host->albums.at(1), page->tiles.first()->pic);
    }
}

void tst_categorypage::marks()
{
    griditemarea *page = makepage(9);
    // Item 9-2 gets both a collect and a download and 9-5 only a download, so each mark is checked
    // both with and without the other.
    QVERIFY(userlibrary::addcollect(9, itemkind::song, "Item 9-2", 9002, "t", "/swf/9/2.swf", "/pic/9/2.png"));
    QVERIFY(userlibrary::adddownload(9, itemkind::song, "Item 9-5", 9005, "t", "/swf/9/5.swf", "/pic/9/5.png", "x.swf"));
    QVERIFY(userlibrary::adddownload(9, itemkind::song, "Item 9-2", 9002, "t", "/swf/9/2.swf", "/pic/9/2.png", "y.swf"));
    page->refreshtiles(true);
    for (griditem *tile : std::as_const(page->tiles)) {
        QCOMPARE(tile->collectmark->isVisibleTo(tile), tile->url == "/swf/9/2.swf");
        QCOMPARE(tile->downmark->isVisibleTo(tile), tile->url == "/swf/9/5.swf" || tile->url == "/swf/9/2.swf");
    }
    QVERIFY(userlibrary::removedownload("/swf/9/5.swf"));
    QVERIFY(userlibrary::removedownload("/swf/9/2.swf"));
    // Without marks the tiles keep theirs.
    userlibrary::removecollect("/swf/9/2.swf");
    // Refreshing with false leaves the marks as they were even though the library no longer has
    // them.
    page->refreshtiles(false);
    QVERIFY(page->tiles.at(1)->collectmark->isVisibleTo(page->tiles.at(1)));
}

void tst_categorypage::pictures()
{
    // Every tile of a shown page gets its picture, though the loads start a
    // few at a time.
    QTemporaryDir hosts;
    // The devhost serves the image folder under the temporary directory, so each tile's picture
    // path must exist there.
    QVERIFY(QDir(hosts.path()).mkpath("image/pic/9"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    for (int i = 1; i <= 20; ++i)
        QVERIFY(picture.save(hosts.filePath(QStringLiteral("image/pic/9/%1.png").arg(i))));
    devhost images;
    images.setlogfile(hosts.filePath("devhost.log"));
    QVERIFY2(images.start(hosts.path()), qPrintable(images.errorstring()));
    // The tiles build picture URLs from this variable, which is unset again at the end so that
    // later tests do not reach the server.
    qputenv("SUNNYLEAF_IMAGE_HOST", images.baseurl(devhost::image).toUtf8());
    // Emptying the cache makes every tile download its picture instead of finding an old copy.
    QDir("cache").removeRecursively();
    QVERIFY(QDir().mkpath("cache"));

    griditemarea *page = makepage(9);
    page->refreshtiles(false);
    QCOMPARE(page->tiles.size(), 20);
    for (griditem *tile : std::as_const(page->tiles))
        QTRY_VERIFY(tile->picture->styleSheet().contains(QStringLiteral("cache/") + cachefilename(tile->pic)));
    qunsetenv("SUNNYLEAF_IMAGE_HOST");
}

namespace {

// Warnings about refused rows, gathered while countrefusals is installed.
QStringList refusals;

void countrefusals(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Only matching warnings are kept; other messages are not passed on to any handler while this
    // one is installed.
    if (type == QtWarningMsg && text.contains(QLatin1String("refused catalogue row")))
        refusals.append(text);
}

} // namespace

void tst_categorypage::hostilerows()
{
    // Every picture a row could name is there, on the image host and on
    // another port, so a request that is made shows in the log.
    QTemporaryDir hosts;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // The same pictures sit under both the image host and the portal host, so a request to either
    // would succeed and show in the log.
    for (const char *where : {"image", "portal"}) {
        QVERIFY(QDir(hosts.path()).mkpath(QStringLiteral("%1/pic/78").arg(where)));
        for (int i = 1; i <= 10; ++i)
            QVERIFY(picture.save(hosts.filePath(QStringLiteral("%1/pic/78/%2.png").arg(where).arg(i))));
    }
    devhost images;
    QStringList log;
    connect(&images, &devhost::logged, this, [&log](const QString &line) { log.append(line); });
    images.setlogfile(hosts.filePath("devhost.log"));
    QVERIFY2(images.start(hosts.path()), qPrintable(images.errorstring()));
    qputenv("SUNNYLEAF_IMAGE_HOST", images.baseurl(devhost::image).toUtf8());
    // The portal port on the loopback address, used below to write rows that point at a host other
    // than the image host.
    const QString other = QStringLiteral("127.0.0.1:%1").arg(images.port(devhost::portal));

    // Rows 2 and up to 10 are refused, by their url or by their picture.
    QList<ContentItem> items = makeitems(78, itemkind::song, 10);
    items[1].url = "@" + other + "/x.swf";
    items[3].pic = "@" + other + "/pic/78/4.png";
    items[4].url = "file:///etc/passwd";
    items[5].pic = "//" + other + "/pic/78/6.png";
    items[6].pic = "/pic/78/%2e%2e/%2e%2e/%2e%2e/etc/passwd";
    items[7].url = "/swf/78\\..\\..\\8.swf";
    items[8].pic = "http://" + other + "/pic/78/9.png";
    // A 64 KiB path is refused by its length alone.
    items[9].url = "/" + QString(64 * 1024, u'a');
    const QSet<int> hostile{2, 4, 5, 6, 7, 8, 9, 10};
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostile"));
        db.setDatabaseName(QStringLiteral("Data.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const ContentItem &item : std::as_const(items)) {
            // Rows go straight into the data table with the eight columns the insert lists, past
            // whatever makeitems would have produced.
            QVERIFY(q.prepare(QStringLiteral("insert into data values (?, ?, ?, ?, ?, ?, ?, '')")));
            for (const QVariant &v : {QVariant(item.dir), QVariant(storedkind(item.cat)), QVariant(item.name), QVariant(item.point),
                                      QVariant(item.time), QVariant(item.url), QVariant(item.pic)})
                q.addBindValue(v);
            QVERIFY(q.exec());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hostile"));
    QDir("cache").removeRecursively();
    QVERIFY(QDir().mkpath("cache"));

    refusals.clear();
    const QtMessageHandler previous = qInstallMessageHandler(countrefusals);
    griditemarea *page = makepage(78);
    page->show();
    // Refreshing asks for every tile again, and the refusal count below shows each row is still
    // reported only once.
    page->refreshtiles(true);
    QCOMPARE(page->tiles.size(), 10);
    const QString fallback = QStringLiteral("background-image: url(:res/toolbutton/origin.png);");
    for (griditem *tile : std::as_const(page->tiles)) {
        const int number = tile->point - 78000;
        auto *mark = tile->findChild<QLabel *>(QStringLiteral("unavailable"));
        QCOMPARE(!tile->isavailable(), hostile.contains(number));
        QCOMPARE(mark && mark->isVisible(), hostile.contains(number));
        if (hostile.contains(number)) {
            QCOMPARE(mark->text(), QStringLiteral("暂不可用"));
            // A refused row shows the bundled fallback picture instead of requesting its own.
            QTRY_COMPARE(tile->picture->styleSheet(), fallback);
        } else {
            QTRY_VERIFY(tile->picture->styleSheet().contains(QStringLiteral("cache/") + cachefilename(tile->pic)));
        }
    }
    // One line for each refused row, however often its tile was asked.
    QCOMPARE(refusals.size(), hostile.size());
    qInstallMessageHandler(previous);

    // Only the two good pictures were asked for, and only of the image host.
    QTRY_COMPARE(log.size(), 2);
    for (const QString &line : std::as_const(log))
        QVERIFY2(line.contains(QRegularExpression(" image GET /pic/78/[13]\\.png 200 ")), qPrintable(line));

    // A click on a refused tile only tells the user.
    for (griditem *tile : std::as_const(page->tiles)) {
        if (tile->isavailable())
            continue;
        // Each refused tile is pressed with both buttons, and each press reaches
        // host->unavailable: 2 × 8 = 16 entries.
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mousePress(tile, Qt::RightButton, {}, QPoint(20, 20));
        QVERIFY(!tile->menu);
        QVERIFY(!tile->isselected());
    }
    QCOMPARE(host->unavailable.size(), 2 * hostile.size());
    // Nothing was added to host->list and nothing was played by these presses.
    QCOMPARE(host->list.count(), 0);
    QVERIFY(host->adplays.isEmpty() && host->plays.isEmpty());
    qunsetenv("SUNNYLEAF_IMAGE_HOST");
}

void tst_categorypage::clickoutside_data()
{
    QTest::addColumn<bool>("albumpage");
    QTest::addColumn<QString>("style");

    QTest::newRow("category page drops the look") << false << griditem::unselectedstyle;
    QTest::newRow("album page shown: nothing") << true << griditem::selectedstyle;
}

void tst_categorypage::clickoutside()
{
    QFETCH(bool, albumpage);
    QFETCH(QString, style);

    griditemarea *page = makepage(9);
    if (albumpage)
        host->keys.insert("eryuehead", int(host->pages.indexOf(page)));
    page->show();
    // The click below needs the viewport at its real height, which it has only once the window is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(page));
    griditem *tile = page->tiles.at(3);
    tile->setselected(true);
    // Below the grid, beside the buttons.
    QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, QPoint(5, page->viewport()->height() - 5));
    QCOMPARE(tile->styleSheet(), style);
    // In both cases the click outside only changes the tile's look; its select box stays checked.
    QVERIFY(tile->selectbox->isChecked());
}

int main(int argc, char **argv)
{
    // The platform must be chosen before QApplication is created, so that the tests run without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Loads the bundled resources, such as the fallback picture under :res/toolbutton that
    // hostilerows expects.
    sunnyleaf_initresources();
    tst_categorypage test;
    return testmain::run(&test, argc, argv);
}

#include "tst_categorypage.moc"
