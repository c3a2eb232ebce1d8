/*
 * Checks the paging and category helper functions without a running application. Each data table
 * lists inputs and expected results. The cases cover page counts for item totals and the page
 * numbers the buttons show. They also cover the page a button leads to, a category's playlist
 * group and album flag, and how many tiles fill a row.
 */
#include "catalogue/categoryfacts.h"
#include "catalogue/paging.h"

#include <QTest>

class tst_paging : public QObject
{
    Q_OBJECT

private slots:
    void pagecount_data();
    void pagecount();
    void buttonnumbers_data();
    void buttonnumbers();
    void pagetarget_data();
    void pagetarget();
    void categoryfacts_data();
    void categoryfacts();
    void tilesperrow_data();
    void tilesperrow();
};

void tst_paging::pagecount_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("pages");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    // These rows imply twenty items per page: 20 items fit one page, 21 need two, and 600 make 30.
    QTest::newRow("exactly one page") << 20 << 1;
    QTest::newRow("one more") << 21 << 2;
    QTest::newRow("thirty pages") << 600 << 30;
}

void tst_paging::pagecount()
{
    QFETCH(int, items);
    QFETCH(int, pages);
    QCOMPARE(paging::pagecount(items), pages);
}

namespace {
// Inclusive on both ends; empty when first is greater than last.
QList<int> range(int first, int last)
{
    QList<int> numbers;
    for (int i = first; i <= last; ++i)
        numbers.append(i);
    return numbers;
}
} // namespace

void tst_paging::buttonnumbers_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("expected");

    // Nine buttons with target 12 in the middle, four on each side: 8 to 16.
    QTest::newRow("30 pages, to 12") << 12 << 30 << range(1, 9) << range(8, 16);
    // The window stops at the last page, so target 29 on 30 pages shows 22 to 30.
    QTest::newRow("30 pages, next from 28") << 29 << 30 << range(20, 28) << range(22, 30);
    // The window cannot go below page 1, so target 3 shows 1 to 9.
    QTest::newRow("30 pages, to 3") << 3 << 30 << range(8, 16) << range(1, 9);
    QTest::newRow("30 pages, to 5") << 5 << 30 << range(1, 9) << range(1, 9);
    // With 12 pages, target 10 in the middle would pass page 12, so the window ends there: 4 to
    // 12.
    QTest::newRow("12 pages, to 10") << 10 << 12 << range(1, 9) << range(4, 12);
    // With nine pages or fewer, every page already has a button and the shown list stays.
    QTest::newRow("9 pages keep") << 8 << 9 << range(1, 9) << range(1, 9);
    QTest::newRow("3 pages keep") << 3 << 3 << range(1, 3) << range(1, 3);
}

void tst_paging::buttonnumbers()
{
    QFETCH(int, target);
    QFETCH(int, pages);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, expected);
    QCOMPARE(paging::buttonnumbers(target, pages, shown), expected);
}

void tst_paging::pagetarget_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("target");

    // Previous and next are special button codes; any other value is a page number.
    const int previous = paging::previouspage;
    const int next = paging::nextpage;
    // Previous and next stop at the first and last page.
    QTest::newRow("previous on first") << previous << 1 << 5 << 1;
    QTest::newRow("previous") << previous << 3 << 5 << 2;
    QTest::newRow("next") << next << 3 << 5 << 4;
    QTest::newRow("next on last") << next << 5 << 5 << 5;
    QTest::newRow("number") << 4 << 1 << 5 << 4;
    // A page number past the end is clamped to the last page: 9 of 5 gives 5.
    QTest::newRow("number past the last") << 9 << 1 << 5 << 5;
    // With zero pages, both previous and next stay on page 1.
    QTest::newRow("empty category, next") << next << 1 << 0 << 1;
    QTest::newRow("empty category, previous") << previous << 1 << 0 << 1;
}

void tst_paging::pagetarget()
{
    QFETCH(int, button);
    QFETCH(int, current);
    QFETCH(int, pages);
    QFETCH(int, target);
    QCOMPARE(paging::pagetarget(button, current, pages), target);
}

void tst_paging::categoryfacts_data()
{
    QTest::addColumn<int>("dir");
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("album");

    const int songs = int(categoryfacts::playlistgroup::songs);
    const int stories = int(categoryfacts::playlistgroup::stories);
    const int none = int(categoryfacts::playlistgroup::none);
    QTest::newRow("song category") << 9 << songs << false;
    QTest::newRow("last song category") << 36 << songs << false;
    QTest::newRow("story category") << 15 << stories << false;
    QTest::newRow("game category") << 12 << none << false;
    QTest::newRow("album category") << 233 << none << true;
    QTest::newRow("unknown category") << 99 << none << false;
}

void tst_paging::categoryfacts()
{
    QFETCH(int, dir);
    QFETCH(int, group);
    QFETCH(bool, album);
    QCOMPARE(int(categoryfacts::groupof(dir)), group);
    QCOMPARE(categoryfacts::isalbum(dir), album);
    // paging::isalbumdir agrees with categoryfacts::isalbum on every row.
    QCOMPARE(paging::isalbumdir(dir), album);
}

void tst_paging::tilesperrow_data()
{
    QTest::addColumn<bool>("firstpage");
    QTest::addColumn<int>("dir");
    QTest::addColumn<itemkind>("cat");
    QTest::addColumn<int>("perrow");

    QTest::newRow("first page, songs") << true << 5 << itemkind::song << 4;
    // On the first page, game categories 12 and 35 give five tiles, while songs and albums give
    // four.
    QTest::newRow("first page, game category 12") << true << 12 << itemkind::game << 5;
    QTest::newRow("first page, game category 35") << true << 35 << itemkind::game << 5;
    QTest::newRow("first page, albums") << true << 232 << itemkind::album << 4;
    // The first page goes by number, so a game category without one of the
    // five numbers gets four.
    QTest::newRow("first page, other game category") << true << 40 << itemkind::game << 4;
    // Later pages go by kind: games and albums give five tiles, tracks and stories four.
    QTest::newRow("later page, tracks") << false << 40 << itemkind::track << 4;
    QTest::newRow("later page, stories") << false << 6 << itemkind::story << 4;
    QTest::newRow("later page, games") << false << 12 << itemkind::game << 5;
    QTest::newRow("later page, albums") << false << 232 << itemkind::album << 5;
}

void tst_paging::tilesperrow()
{
    QFETCH(bool, firstpage);
    QFETCH(int, dir);
    QFETCH(itemkind, cat);
    QFETCH(int, perrow);
    QCOMPARE(paging::tilesperrow(firstpage, dir, cat), perrow);
}

QTEST_APPLESS_MAIN(tst_paging)
#include "tst_paging.moc"
