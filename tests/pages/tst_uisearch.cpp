#include "catalogue/griditem.h"
#include "catalogue/searchworker.h"
#include "library/userlibrary.h"
#include "pages/mypoplist.h"
#include "pages/searchbar.h"
#include "pages/uisearch.h"
#include "res/resources.h"
#include "tests/catalogue/fakehost.h"
#include "tests/catalogue/testcatalogue.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The search and favourites page, the suggestion popup and the search flow
// over a small catalogue.
class tst_uisearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void highlight_data();
    void highlight();
    void fillbykind();
    void favourites();
    void offlinetiles();
    void search_data();
    void search();
    void longcaption();
    void emptytext();
    void missingcatalogue();
    void suggestions();
    void choosesuggestion();
    void stalesuggestion();
    void audiocolumns();
    void bigresult();

private:
    QStringList names(const uisearch &page, int tab) const;

    QTemporaryDir folder;
    fakehost *host = nullptr;
    QWidget *window = nullptr;
    QLineEdit *edit = nullptr;
    uisearch *page = nullptr;
    searchbar *bar = nullptr;
};

namespace {

ContentItem item(int dir, itemkind cat, const QString &name, const QString &url)
{
    ContentItem it;
    it.dir = dir;
    it.cat = cat;
    it.name = name;
    it.point = 1;
    it.time = QStringLiteral("2020");
    it.url = url;
    it.pic = QStringLiteral("/pic") + url + QStringLiteral(".png");
    return it;
}

QList<ContentItem> fixture()
{
    QList<ContentItem> items;
    for (int i = 1; i <= 10; ++i)
        items += item(5, itemkind::song, QStringLiteral("Song %1").arg(i), QStringLiteral("/swf/5/%1.swf").arg(i));
    // The same item in a second category.
    items += item(9, itemkind::song, QStringLiteral("Song 1"), QStringLiteral("/swf/5/1.swf"));
    items += item(6, itemkind::story, QStringLiteral("Story of the moon"), QStringLiteral("/swf/6/1.swf"));
    items += item(12, itemkind::game, QStringLiteral("Moon game"), QStringLiteral("/swf/12/1.swf"));
    items += item(40, itemkind::track, QStringLiteral("Moon track"), QStringLiteral("/mp3/40/1.mp3"));
    items += item(41, itemkind::album, QStringLiteral("Moon album"), QStringLiteral("/album/41"));
    items += item(6, itemkind::story, QStringLiteral("it's a story"), QStringLiteral("/swf/6/2.swf"));
    items += item(6, itemkind::story, QStringLiteral("100% fun"), QStringLiteral("/swf/6/3.swf"));
    items += item(5, itemkind::song, QStringLiteral("If You're Happy and You Know It"), QStringLiteral("/swf/5/11.swf"));
    return items;
}

} // namespace

void tst_uisearch::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Thumbnail loads are refused at once on loopback.
    qputenv("SUNNYLEAF_IMAGE_HOST", "http://127.0.0.1:9");
    QVERIFY(folder.isValid());
    QVERIFY(QDir::setCurrent(folder.path()));
    QVERIFY(writecatalogue({}, fixture()));
    QVERIFY(QDir().mkdir("cache"));
}

void tst_uisearch::init()
{
    host = new fakehost;
    window = new QWidget;
    window->resize(600, 400);
    edit = new QLineEdit(window);
    edit->move(200, 30);
    page = new uisearch;
    bar = new searchbar(window, edit, page, window);
    // As the window wires its slot.
    connect(edit, &QLineEdit::textEdited, bar, &searchbar::textedited);
}

void tst_uisearch::cleanup()
{
    delete window;
    delete page;
    delete host;
}

QStringList tst_uisearch::names(const uisearch &shown, int tab) const
{
    QStringList found;
    for (griditem *tile : shown.tiles) {
        if (uisearch::tabofkind(tile->cat) == tab)
            found.append(tile->name);
    }
    return found;
}

void tst_uisearch::highlight_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("rich");

    QTest::newRow("twice") << "小猪和小狗" << "小" << "<font color=red>小</font>猪和<font color=red>小</font>狗";
    QTest::newRow("whole name") << "Moon" << "Moon" << "<font color=red>Moon</font>";
    QTest::newRow("other case found, not marked") << "Moon game" << "moon" << "Moon game";
    QTest::newRow("absent") << "Song" << "x" << "Song";
    QTest::newRow("markup in the name stays text") << "a<b & c" << "b" << "a&lt;<font color=red>b</font> &amp; c";
    QTest::newRow("term with markup") << "1<2" << "<" << "1<font color=red>&lt;</font>2";
    QTest::newRow("overlapping runs count once each") << "aaa" << "aa" << "<font color=red>aa</font>a";
    QTest::newRow("empty term") << "Song" << "" << "Song";
}

void tst_uisearch::highlight()
{
    QFETCH(QString, name);
    QFETCH(QString, term);
    QFETCH(QString, rich);
    QCOMPARE(highlightname(name, term), rich);
}

void tst_uisearch::fillbykind()
{
    uisearch shown;
    const QStringList before = {"儿歌", "故事", "游戏", "音频"};
    for (int tab = 0; tab < 4; ++tab)
        QCOMPARE(shown.tabs()->tabText(tab), before.at(tab));
    QCOMPARE(shown.tabs()->minimumWidth(), 740);
    for (const char *name : {"tab_1", "tab_2", "tab_3", "tab_4", "gridLayout_1", "gridLayout_4", "tabWidget"})
        QVERIFY2(shown.findChild<QObject *>(name), name);

    // Counts per kind and the cell of the last tile of each tab show the
    // tiles per row: 4 songs, 4 stories, 5 games, 2 tracks.
    QList<ContentItem> items;
    const int counts[] = {6, 5, 7, 3};
    const itemkind kinds[] = {itemkind::song, itemkind::story, itemkind::game, itemkind::track};
    for (int tab = 0; tab < 4; ++tab) {
        for (int i = 0; i < counts[tab]; ++i)
            items += item(5, kinds[tab], QStringLiteral("ab%1ab").arg(i), QStringLiteral("/u/%1/%2").arg(tab).arg(i));
    }
    items += item(41, itemkind::album, QStringLiteral("album ab"), QStringLiteral("/album"));
    items += item(50, itemkind::listrow, QStringLiteral("list row ab"), QStringLiteral("/row"));
    shown.searchtext = QStringLiteral("ab");
    shown.resize(780, 500);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QSignalSpy filled(&shown, &uisearch::filled);
    shown.fill(items);
    QTRY_COMPARE(filled.count(), 1);

    QCOMPARE(shown.tiles.size(), 6 + 5 + 7 + 3);
    const QStringList after = {"儿歌(6)", "故事(5)", "游戏(7)", "音频(3)"};
    const QList<QPoint> lastcell = {{1, 1}, {1, 0}, {1, 1}, {1, 0}}; // (row, column)
    for (int tab = 0; tab < 4; ++tab) {
        QCOMPARE(shown.tabs()->tabText(tab), after.at(tab));
        QCOMPARE(shown.count(tab), counts[tab]);
        // The last tile sits in the column of the first row's tile of that
        // column, and in the row of that row's first tile.
        const int perrow = uisearch::tilesperrow(tab);
        griditem *last = shown.tileat(tab, counts[tab] - 1);
        QVERIFY(last);
        QCOMPARE(last->parentWidget(), shown.canvas(tab));
        const QPoint cell = lastcell.at(tab);
        QCOMPARE(last->x(), shown.tileat(tab, cell.y())->x());
        QCOMPARE(last->y(), shown.tileat(tab, cell.x() * perrow)->y());
        QVERIFY(last->y() >= shown.tileat(tab, 0)->geometry().bottom());
        // Neighbours in a row do not overlap, and the tab's view shows them
        // all without a scroll bar.
        for (int column = 1; column < std::min(perrow, counts[tab]); ++column)
            QVERIFY(shown.tileat(tab, column)->x() > shown.tileat(tab, column - 1)->geometry().right());
        shown.tabs()->setCurrentIndex(tab);
        QTRY_VERIFY(shown.canvas(tab)->rect().contains(last->geometry()));
        QVERIFY(shown.scrollbar(tab)->isHidden());
        // Centred but for the audio tab, which spans it.
        const int left = shown.tileat(tab, 0)->x();
        const int right = shown.canvas(tab)->width() - 1 - shown.tileat(tab, perrow - 1)->geometry().right();
        QVERIFY2(tab == 3 ? left == 0 && right == 0 : std::abs(left - right) <= 1,
                 qPrintable(QString("%1 %2").arg(left).arg(right)));
        QCOMPARE(shown.canvas(tab)->parentWidget(), shown.findChild<QWidget *>(QStringLiteral("tab_%1").arg(tab + 1)));
    }
    for (griditem *tile : std::as_const(shown.tiles)) {
        QVERIFY(tile->cat != itemkind::album && tile->cat != itemkind::listrow);
        QVERIFY(tile->name.startsWith("ab"));
        QCOMPARE(tile->caption->textFormat(), Qt::RichText);
        QVERIFY(tile->caption->text().startsWith("<font color=red>ab</font>"));
        QVERIFY(tile->caption->text().endsWith("<font color=red>ab</font>"));
        if (tile->cat == itemkind::game)
            QCOMPARE(tile->picture->styleSheet(), QString("background-image: url(:res/toolbutton/gameorigin.png);"));
        else if (tile->cat != itemkind::track)
            QCOMPARE(tile->picture->styleSheet(), QString("background-image: url(:res/toolbutton/origin.png);"));
        else
            QVERIFY(!tile->picture);
    }

    // A play request of a tile goes through the advertisement countdown.
    emit shown.tiles.constFirst()->playmessage(0);
    QCOMPARE(host->adplays, QList<int>{0});

    shown.clear();
    QVERIFY(shown.tiles.isEmpty());
    for (int tab = 0; tab < 4; ++tab) {
        QCOMPARE(shown.count(tab), 0);
        QCOMPARE(shown.scrollbar(tab)->maximum(), 0);
    }
}

void tst_uisearch::favourites()
{
    uisearch shown;
    QSignalSpy filled(&shown, &uisearch::filled);
    shown.fillfavourites({});
    QTRY_COMPARE(filled.count(), 1);
    QCOMPARE(shown.tabs()->tabText(0), QString("儿歌(0)"));
    QCOMPARE(shown.tabs()->tabText(3), QString("音频(0)"));

    const QList<ContentItem> records = {item(5, itemkind::song, "Song <1>", "/s1"), item(41, itemkind::album, "Album", "/a"),
                                        item(40, itemkind::track, "Track", "/t1"), item(12, itemkind::game, "Game", "/g1")};
    shown.fillfavourites(records);
    QTRY_COMPARE(filled.count(), 2);
    QCOMPARE(names(shown, 0), QStringList{"Song <1>"});
    QCOMPARE(names(shown, 2), QStringList{"Game"});
    QCOMPARE(names(shown, 3), QStringList{"Track"});
    QCOMPARE(shown.tiles.size(), 3);
    QCOMPARE(shown.tabs()->tabText(3), QString("音频(1)"));
    // A refill of the favourites keeps the tab the user is on.
    QCOMPARE(shown.tabs()->currentIndex(), 0);
    shown.tabs()->setCurrentIndex(2);
    shown.fillfavourites(records);
    QCOMPARE(shown.tabs()->currentIndex(), 2);
    QTRY_COMPARE(filled.count(), 3);
    shown.clear();
    shown.fillfavourites(records);
    QTRY_COMPARE(filled.count(), 4);
    // Plain captions, and the track's button shows that it is a favourite.
    QCOMPARE(shown.tiles.at(0)->caption->textFormat(), Qt::PlainText);
    QCOMPARE(shown.tiles.at(0)->caption->text(), QStringLiteral("Song <1>"));
    auto *button = qobject_cast<QPushButton *>(shown.tiles.at(1)->collectbutton);
    QVERIFY(button);
    const QSize size(16, 16);
    QCOMPARE(button->icon().pixmap(size).toImage(),
             QIcon(":res/panelbutton/mp3collect2.png").pixmap(size).toImage());

    // A refill after clear replaces every tile.
    shown.clear();
    shown.fillfavourites({item(6, itemkind::story, "Story", "/st")});
    QTRY_COMPARE(filled.count(), 5);
    QCOMPARE(shown.tiles.size(), 1);
    QCOMPARE(shown.tabs()->tabText(0), QString("儿歌(0)"));
    QCOMPARE(shown.tabs()->tabText(1), QString("故事(1)"));
}

void tst_uisearch::offlinetiles()
{
    userlibrary::createuserdb();
    QVERIFY(userlibrary::adddownload(5, itemkind::song, "Here", 1, "2020", "/here", "/p",
                                     QDir::current().absoluteFilePath("here.swf")));
    host->hostsdown = true;
    uisearch shown;
    QSignalSpy filled(&shown, &uisearch::filled);
    shown.fillfavourites({item(5, itemkind::song, "Here", "/here"), item(5, itemkind::song, "Away", "/away"),
                          item(40, itemkind::track, "Track", "/t1")});
    QTRY_COMPARE(filled.count(), 1);
    const auto faded = [&] {
        QMap<QString, bool> marks;
        for (const griditem *tile : std::as_const(shown.tiles))
            marks.insert(tile->name, tile->needsnetwork());
        return marks;
    };
    QCOMPARE(faded(), (QMap<QString, bool>{{"Here", false}, {"Away", true}, {"Track", true}}));

    // A press on one that needs the network only says so.
    griditem *away = nullptr;
    for (griditem *tile : std::as_const(shown.tiles))
        away = tile->name == "Away" ? tile : away;
    QTest::mouseClick(away, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(host->needsnetwork, QStringList{"Away"});
    QVERIFY(host->adplays.isEmpty());

    // The hosts back: nothing is faded and the press plays.
    host->hostsdown = false;
    shown.networkchanged(false);
    QCOMPARE(faded(), (QMap<QString, bool>{{"Here", false}, {"Away", false}, {"Track", false}}));
    QTest::mouseClick(away, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(host->adplays.size(), 1);
    QVERIFY(userlibrary::removedownload("/here"));
}

void tst_uisearch::search_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QList<QStringList>>("tabs");
    // The tab the results open on: the first with hits.
    QTest::addColumn<int>("opened");

    QTest::newRow("same url in two categories once")
        << "Song 1" << QList<QStringList>{{"Song 1", "Song 10"}, {}, {}, {}} << 0;
    QTest::newRow("every kind but albums")
        << "oon" << QList<QStringList>{{}, {"Story of the moon"}, {"Moon game"}, {"Moon track"}} << 1;
    QTest::newRow("latin letters in any case") << "MOON game" << QList<QStringList>{{}, {}, {"Moon game"}, {}} << 2;
    QTest::newRow("apostrophe") << "it's" << QList<QStringList>{{}, {"it's a story"}, {}, {}} << 1;
    QTest::newRow("percent") << "100%" << QList<QStringList>{{}, {"100% fun"}, {}, {}} << 1;
    QTest::newRow("only tracks") << "track" << QList<QStringList>{{}, {}, {}, {"Moon track"}} << 3;
    QTest::newRow("nothing") << "zzz" << QList<QStringList>{{}, {}, {}, {}} << 0;
}

void tst_uisearch::search()
{
    QFETCH(QString, term);
    QFETCH(QList<QStringList>, tabs);
    QFETCH(int, opened);

    // Where the last search left the page does not count.
    page->tabs()->setCurrentIndex(opened == 3 ? 2 : 3);
    QSignalSpy shownpage(bar, &searchbar::showpage);
    edit->setText(term);
    bar->search();
    QVERIFY(shownpage.wait());
    QTRY_VERIFY(!page->filling());
    QCOMPARE(page->searchtext, term);
    for (int tab = 0; tab < 4; ++tab) {
        QStringList found = names(*page, tab);
        found.sort();
        QCOMPARE(found, tabs.at(tab));
        QCOMPARE(page->tabs()->tabText(tab), QStringList({"儿歌", "故事", "游戏", "音频"}).at(tab) + "("
                                                 + QString::number(tabs.at(tab).size()) + ")");
    }
    QCOMPARE(page->tabs()->currentIndex(), opened);
}

void tst_uisearch::longcaption()
{
    // A result's name too long for its tile is cut with "…", the term still
    // marked, and the whole name is the tile's tooltip.
    QSignalSpy shownpage(bar, &searchbar::showpage);
    edit->setText("Happy");
    bar->search();
    QVERIFY(shownpage.wait());
    QTRY_VERIFY(!page->filling());
    QCOMPARE(page->tiles.size(), 1);
    const griditem *tile = page->tiles.first();
    QCOMPARE(tile->caption->textFormat(), Qt::RichText);
    QVERIFY2(tile->caption->text().startsWith("If You&#x27;re <font color=red>Happy</font>")
                 || tile->caption->text().startsWith("If You're <font color=red>Happy</font>"),
             qPrintable(tile->caption->text()));
    QVERIFY(tile->caption->text().endsWith(QChar(0x2026)));
    QCOMPARE(tile->toolTip(), QStringLiteral("If You're Happy and You Know It"));
}

void tst_uisearch::emptytext()
{
    QSignalSpy shownpage(bar, &searchbar::showpage);
    edit->clear();
    bar->search();
    QCOMPARE(bar->searcher()->latest(), quint64(0));
    QVERIFY(page->searchtext.isEmpty());

    // A search that follows still works, and is the one answered.
    edit->setText("Moon game");
    bar->search();
    QVERIFY(shownpage.wait());
    QCOMPARE(shownpage.count(), 1);
}

void tst_uisearch::missingcatalogue()
{
    QSignalSpy shownpage(bar, &searchbar::showpage);
    edit->setText("Song");
    bar->search();
    QVERIFY(shownpage.wait());
    QTRY_VERIFY(!page->filling());
    const QStringList before = names(*page, 0);
    QCOMPARE(before.size(), 10);

    QVERIFY(QFile::rename("Data.db", "Data.db.away"));
    edit->setText("Moon");
    bar->search();
    QVERIFY(shownpage.wait());
    QVERIFY(QFile::rename("Data.db.away", "Data.db"));
    // The page is shown with the previous results; no empty catalogue appeared.
    QCOMPARE(names(*page, 0), before);
    QCOMPARE(page->tabs()->tabText(0), QString("儿歌(10)"));
}

void tst_uisearch::suggestions()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QSignalSpy shown(bar, &searchbar::suggestionsshown);

    QTest::keyClick(edit, Qt::Key_S);
    mypoplist *pop = bar->popup();
    QVERIFY(pop);
    QCOMPARE(pop->objectName(), QString("mypoplist"));
    QCOMPARE(pop->parentWidget(), window);
    QVERIFY(pop->hidetimer()->isActive());
    QCOMPARE(pop->hidetimer()->interval(), 5000);
    QVERIFY(shown.wait());
    QCOMPARE(shown.constLast().at(0).toString(), QString("s"));
    // Seven at most, one per url, in the popup under the edit.
    QCOMPARE(pop->list()->count(), 7);
    QVERIFY(pop->isVisible());
    QCOMPARE(pop->geometry(), QRect(edit->pos() + QPoint(8, 45), QSize(130, 7 * 33)));
    QVERIFY(edit->hasFocus());

    // Deleting the letter removes the popup.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QVERIFY(edit->text().isEmpty());
    QVERIFY(!bar->popup());

    // No names: the popup exists but stays hidden.
    QTest::keyClicks(edit, "qq");
    QTRY_COMPARE(shown.constLast().at(0).toString(), QString("qq"));
    QCOMPARE(shown.constLast().at(1).toInt(), 0);
    QVERIFY(bar->popup());
    QVERIFY(!bar->popup()->isVisible());
}

void tst_uisearch::choosesuggestion()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QSignalSpy shown(bar, &searchbar::suggestionsshown);
    QTest::keyClicks(edit, "Moon g");
    QTRY_COMPARE(shown.count(), 1);
    mypoplist *pop = bar->popup();
    QCOMPARE(pop->list()->count(), 1);

    QListWidgetItem *row = pop->list()->item(0);
    const QRect rect = pop->list()->visualItemRect(row);
    QTest::mouseClick(pop->list()->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(edit->text(), QString("Moon game"));
    // The same popup: filling the edit is not an edit of the user.
    QCOMPARE(bar->popup(), pop);
    QCOMPARE(bar->suggester()->latest(), quint64(6));
}

void tst_uisearch::stalesuggestion()
{
    // For the text "%M%" the statement counts to a trillion, so only an
    // interrupt ever ends it; every other text answers at once.
    bar->suggester()->setstatement(QStringLiteral(
        "with recursive p(t) as (select ?), "
        "c(x) as (select 1 union all select x+1 from c "
        "where x < (select case when t = '%M%' then 1000000000000 else 1 end from p)) "
        "select name from data, p where name like p.t and cat!='NULL' and (select count(*) from c) > 0 "
        "group by url limit 7"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Signalled from the worker thread: collected on this one.
    QList<quint64> started;
    QObject context;
    connect(bar->suggester(), &searchworker::started, &context, [&](quint64 id) { started.append(id); });
    QSignalSpy shown(bar, &searchbar::suggestionsshown);

    QTest::keyClicks(edit, "M");
    QTRY_COMPARE(started.size(), 1);
    QTest::keyClicks(edit, "oon t");
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QString("Moon t"));
    QCOMPARE(bar->popup()->list()->count(), 1);
    QCOMPARE(bar->popup()->list()->item(0)->text(), QString("Moon track"));
    // The never-ending statement for "M" can only have ended by interrupt.
    QVERIFY(bar->suggester()->interruptions() >= 1);

    // Deleting the text while a slow answer runs removes the popup and stops
    // the statement; nothing more is shown.
    const int interrupted = bar->suggester()->interruptions();
    edit->clear();
    QTest::keyClicks(edit, "M");
    QTRY_VERIFY(!started.isEmpty() && started.constLast() == bar->suggester()->latest());
    QTest::keyClick(edit, Qt::Key_Backspace);
    QVERIFY(!bar->popup());
    QTRY_COMPARE(bar->suggester()->interruptions(), interrupted + 1);
    QCOMPARE(shown.count(), 1);
}

void tst_uisearch::audiocolumns()
{
    // Track rows span the tab: the second column ends at its right edge.
    uisearch shown;
    shown.resize(780, 500);
    shown.tabs()->setCurrentIndex(3);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QList<ContentItem> tracks;
    for (int i = 0; i < 3; ++i)
        tracks += item(40, itemkind::track, QStringLiteral("Track %1").arg(i), QStringLiteral("/t/%1").arg(i));
    shown.fill(tracks);
    QTRY_VERIFY(!shown.filling());
    QWidget *board = shown.canvas(3);
    QVERIFY(board->width() >= 700);
    QCOMPARE(shown.tileat(3, 0)->x(), 0);
    QTRY_COMPARE(shown.tileat(3, 1)->geometry().right(), board->rect().right());
    QCOMPARE(shown.tileat(3, 2)->x(), 0);
    QVERIFY(shown.tileat(3, 2)->y() > shown.tileat(3, 0)->geometry().bottom());
}

void tst_uisearch::bigresult()
{
    // As the window holds the page: in a resizable scroll area.
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(780, 500);
    auto *shown = new uisearch;
    area.setWidget(shown);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    // More songs than the tallest widget could hold at 126 px a row of four.
    const int songs = 600000;
    searchhits items;
    for (int i = 0; i < songs; ++i)
        QVERIFY(items.append(item(5, itemkind::song, QStringLiteral("Song %1").arg(i), QStringLiteral("/s/%1").arg(i))));
    for (int i = 0; i < 10; ++i)
        QVERIFY(items.append(item(12, itemkind::game, QStringLiteral("Game %1").arg(i), QStringLiteral("/g/%1").arg(i))));
    // Tiles that exist, counting the ones dropped but not yet deleted.
    const auto widgets = [shown] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown->findChildren<griditem *>().size();
    };
    // A 500 px view shows four rows of songs; with a row either side and the
    // other tabs' first screens, far below a thousand.
    const int bound = 200;
    const auto covered = [shown] {
        // The songs' tiles span the whole view, whatever the position.
        QWidget *view = shown->canvas(0);
        QRect span;
        for (griditem *tile : std::as_const(shown->tiles)) {
            if (tile->parentWidget() == view)
                span |= tile->geometry();
        }
        return span.contains(QRect(span.left(), 0, span.width(), view->height())) && span.left() >= 0
            && span.right() < view->width();
    };

    QSignalSpy first(shown, &uisearch::firsttiles);
    QSignalSpy filled(shown, &uisearch::filled);
    shown->fill(items);
    QCOMPARE(first.count(), 1);
    QCOMPARE(shown->tabs()->tabText(0), QString("儿歌(600000)"));
    QCOMPARE(shown->tabs()->tabText(2), QString("游戏(10)"));
    QTRY_COMPARE(filled.count(), 1);
    QVERIFY(!shown->filling());
    QVERIFY2(widgets() < bound, qPrintable(QString::number(widgets())));
    QCOMPARE(shown->tiles.size(), widgets());
    QCOMPARE(shown->tiles.constFirst()->name, QString("Song 0"));
    // The page scrolls itself: the area around it has nothing to scroll.
    QCOMPARE(area.verticalScrollBar()->maximum(), 0);
    QCOMPARE(area.horizontalScrollBar()->maximum(), 0);
    QVERIFY(shown->height() <= area.viewport()->height());

    // Only tiles that were painted fetch their picture: about a screen.
    QTRY_VERIFY(shown->loadsstarted() > 0);
    const int firstscreen = shown->loadsstarted();
    QVERIFY2(firstscreen < 100, qPrintable(QString::number(firstscreen)));

    // Every row is reachable: the bar counts all 150,000 rows, less the
    // rows in view, and at its end the last song is made and wholly in view.
    QScrollBar *bar = shown->scrollbar(0);
    QVERIFY(bar->isVisible());
    QVERIFY(bar->pageStep() >= 2);
    QCOMPARE(bar->maximum() + bar->pageStep(), songs / 4);
    bar->setValue(bar->maximum());
    QTRY_VERIFY(shown->tileat(0, songs - 1));
    QTRY_VERIFY(!shown->filling());
    griditem *last = shown->tileat(0, songs - 1);
    QCOMPARE(last->name, QString("Song %1").arg(songs - 1));
    QVERIFY(shown->canvas(0)->rect().contains(last->geometry()));
    QTRY_VERIFY(!last->visibleRegion().isEmpty());
    QVERIFY(!shown->tileat(0, 0));
    QTRY_VERIFY(shown->loadsstarted() > firstscreen);
    QVERIFY(shown->loadsstarted() < firstscreen + 100);
    QVERIFY2(widgets() < bound, qPrintable(QString::number(widgets())));

    // Through the middle a few rows at a time: the view stays covered and
    // the widgets bounded.
    const int middle = bar->maximum() / 2;
    for (int value = middle; value < middle + 40; value += 3) {
        bar->setValue(value);
        QTRY_VERIFY(!shown->filling());
        QVERIFY(covered());
        QCOMPARE(shown->tileat(0, qsizetype(value) * 4)->y(), 0);
        QVERIFY(widgets() < bound);
    }

    // The wheel over a tile or the bar turns a row a notch, half notches
    // adding up; the keys page, step and jump to either end.
    bar->setValue(middle);
    const auto turn = [shown](int delta, bool onbar = false) {
        QTRY_VERIFY(!shown->filling());
        QScrollBar *bar = shown->scrollbar(0);
        QWidget *over = onbar ? static_cast<QWidget *>(bar) : shown->tileat(0, qsizetype(bar->value()) * 4 + 1);
        QVERIFY(over);
        const QPointF at = QPointF(over->rect().center());
        QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As a real wheel: a spontaneous event, passed on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(over, &wheel);
    };
    turn(-120);
    QCOMPARE(bar->value(), middle + 1);
    turn(-60);
    QCOMPARE(bar->value(), middle + 1);
    turn(-60);
    QCOMPARE(bar->value(), middle + 2);
    turn(240);
    QCOMPARE(bar->value(), middle);
    turn(-120, true);
    QCOMPARE(bar->value(), middle + 1);
    turn(120, true);
    QCOMPARE(bar->value(), middle);
    QTRY_VERIFY(!shown->filling());
    QTest::mouseClick(shown->tileat(0, qsizetype(middle) * 4 + 2), Qt::LeftButton);
    QTRY_VERIFY(shown->canvas(0)->hasFocus());
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus, Qt::Key_PageDown);
    QCOMPARE(bar->value(), middle + bar->pageStep());
    QTest::keyClick(focus, Qt::Key_Up);
    QCOMPARE(bar->value(), middle + bar->pageStep() - 1);
    QTest::keyClick(focus, Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    QTRY_VERIFY(shown->tileat(0, songs - 1));
    QTest::keyClick(focus, Qt::Key_PageUp);
    QCOMPARE(bar->value(), bar->maximum() - bar->pageStep());
    QTest::keyClick(focus, Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
    QTRY_VERIFY(!shown->filling());
    QVERIFY(covered());
    QCOMPARE(shown->tiles.constFirst()->name, QString("Song 0"));
    QVERIFY(widgets() < bound);

    // The games tab loads its own tiles once it is opened, and its bar
    // stays hidden: ten games fit.
    const int beforetab = shown->loadsstarted();
    shown->tabs()->setCurrentIndex(2);
    QTRY_COMPARE(shown->loadsstarted(), beforetab + 10);
    QCOMPARE(shown->tileat(2, 9)->name, QString("Game 9"));
    QVERIFY(!shown->scrollbar(2)->isVisible());
    // Back on the songs, the position is kept.
    bar->setValue(1000);
    shown->tabs()->setCurrentIndex(0);
    QCOMPARE(bar->value(), 1000);
    QTRY_VERIFY(shown->tileat(0, 4000));
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "sunnyleaf.net.warning=false");
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    tst_uisearch test;
    return testmain::run(&test, argc, argv);
}

#include "tst_uisearch.moc"
