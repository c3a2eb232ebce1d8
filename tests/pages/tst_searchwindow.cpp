/*
 * Tests the main window's handling of search and favourites against a small catalogue written into
 * a temporary working folder. initTestCase builds that folder, points every host at loopback and
 * mutes warnings about window masks. favourites() adds and removes records through userlibrary and
 * checks which main page is shown, with the tile names and tab counts. search() drives the search
 * edit, its suggestion popup, Enter and the search button, then checks the results page and its
 * scroll area. main picks the offscreen platform before the QApplication exists.
 */
#include "app/widget.h"
#include "catalogue/griditem.h"
#include "library/userlibrary.h"
#include "pages/mypoplist.h"
#include "pages/uisearch.h"
#include "res/resources.h"
#include "tests/catalogue/testcatalogue.h"
#include "web/flashcontrol.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The window's side of search and favourites: its slots, the page switches,
// the favourites refill and the empty picture.
class tst_searchwindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void favourites();
    void search();

private:
    QTemporaryDir home;
};

namespace {

// Keeps the handler that was installed before quietmasks, so quietmasks can pass other messages on
// and cleanupTestCase can put it back.
QtMessageHandler defaulthandler = nullptr;

// Drops only messages that mention window masks; every other message goes to the previous handler
// unchanged.
void quietmasks(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support setting window masks")))
        return;
    defaulthandler(type, context, message);
}

// The directory rows use dirs 5, 6, 12 and 232, the same dirs as the makeitems calls in
// initTestCase, so each item belongs to a listed row.
const QList<directoryrow> directory = {
    {5, itemkind::song, "sunnyleafhead"}, {6, itemkind::story, "tonghuahead"}, {12, itemkind::game, "yizhihead"}, {232, itemkind::album, "daquanhead"},
};

// Keeps the order of page->tiles, so the favourites checks test tile order as well as membership.
QStringList tilenames(const uisearch *page)
{
    QStringList names;
    for (griditem *tile : page->tiles)
        names.append(tile->name);
    return names;
}

} // namespace

void tst_searchwindow::initTestCase()
{
    defaulthandler = qInstallMessageHandler(quietmasks);
    // Test mode sends QStandardPaths lookups to test locations, so the user library does not touch
    // the real user's files.
    QStandardPaths::setTestModeEnabled(true);
    for (const char *name : {"SUNNYLEAF_PORTAL_HOST", "SUNNYLEAF_RESOURCE_HOST", "SUNNYLEAF_IMAGE_HOST",
                             "SUNNYLEAF_UPDATE_HOST"})
        qputenv(name, "http://127.0.0.1:9");
    // The working folder must be valid before it becomes the current directory, because the
    // catalogue and "cache" are written by relative path.
    QVERIFY(home.isValid());
    QVERIFY(QDir::setCurrent(home.path()));
    // Gives 3 songs, 2 stories, 2 games and 1 album. The track below and the renamed first song
    // are the only names containing "小", so search() expects 2 suggestions and "儿歌(1)" with
    // "音频(1)".
    QList<ContentItem> items = makeitems(5, itemkind::song, 3) + makeitems(6, itemkind::story, 2) + makeitems(12, itemkind::game, 2) + makeitems(232, itemkind::album, 1);
    ContentItem track = makeitems(40, itemkind::track, 1).constFirst();
    track.name = QStringLiteral("小星星 track");
    items += track;
    items[0].name = QStringLiteral("小猪的歌");
    QVERIFY(writecatalogue(directory, items));
    // mkdir fails if the folder already exists, so this also checks that the temporary folder
    // started empty.
    QVERIFY(QDir().mkdir("cache"));
}

void tst_searchwindow::cleanupTestCase()
{
    qInstallMessageHandler(defaulthandler);
}

void tst_searchwindow::favourites()
{
    Widget w;
    // The favourites page must be the widget of its scroll area, or the page switches would show
    // something else.
    QCOMPARE(w.favouritesarea()->widget(), static_cast<QWidget *>(w.favouritespage()));
    QCOMPARE(w.favouritespage()->objectName(), QString("uisearch"));
    // Built empty at start: four titles with count 0, and the empty picture.
    QTRY_VERIFY(!w.favouritespage()->filling());
    QCOMPARE(w.favouritespage()->tabs()->tabText(0), QString("儿歌(0)"));
    w.on_shoucangbutton_clicked();
    // With no records, the favourites button shows the empty picture instead of the page.
    QCOMPARE(w.shownmainpage(), mainpage::nocollect);

    const QList<ContentItem> songs = makeitems(5, itemkind::song, 2);
    for (const ContentItem &it : songs)
        QVERIFY(userlibrary::addcollect(it.dir, it.cat, it.name, it.point, it.time, it.url, it.pic));
    const ContentItem album = makeitems(232, itemkind::album, 1).constFirst();
    QVERIFY(userlibrary::addcollect(album.dir, album.cat, album.name, album.point, album.time, album.url, album.pic));
    const ContentItem track = makeitems(40, itemkind::track, 1).constFirst();
    QVERIFY(userlibrary::addcollect(track.dir, track.cat, track.name, track.point, track.time, track.url, track.pic));

    w.on_shoucangbutton_clicked();
    QCOMPARE(w.shownmainpage(), mainpage::collect);
    QTRY_VERIFY(!w.favouritespage()->filling());
    // Four records were added, but the album gets no tile. The expected order is the two songs and
    // then the track.
    QCOMPARE(tilenames(w.favouritespage()), QStringList({songs.at(0).name, songs.at(1).name, track.name}));
    QCOMPARE(w.favouritespage()->tabs()->tabText(0), QString("儿歌(2)"));
    QCOMPARE(w.favouritespage()->tabs()->tabText(3), QString("音频(1)"));

    // "收藏" is ignored on this page; "取消收藏" removes and refills.
    w.favouritespage()->tiles.at(0)->stateseta();
    // stateseta leaves the library unchanged, so all 4 records remain.
    QCOMPARE(userlibrary::listcollect().size(), 4);
    QTRY_VERIFY(!w.favouritespage()->filling());
    w.favouritespage()->tiles.at(0)->statesetc();
    QCOMPARE(w.shownmainpage(), mainpage::collect);
    QTRY_VERIFY(!w.favouritespage()->filling());
    QCOMPARE(tilenames(w.favouritespage()), QStringList({songs.at(1).name, track.name}));

    // The track's own button toggles it off and the page follows.
    auto *button = qobject_cast<QPushButton *>(w.favouritespage()->tiles.at(1)->collectbutton);
    QVERIFY(button);
    // The track is now tile 1, because removing the first song shifted it up.
    button->click();
    QTRY_VERIFY(!w.favouritespage()->filling());
    QCOMPARE(tilenames(w.favouritespage()), QStringList{songs.at(1).name});

    // The album alone is a favourite the page has no tab for: the page with
    // empty tabs, not the picture.
    QVERIFY(userlibrary::removecollect(songs.at(1).url));
    w.refreshpage();
    QCOMPARE(w.shownmainpage(), mainpage::collect);
    QTRY_VERIFY(!w.favouritespage()->filling());
    QVERIFY(w.favouritespage()->tiles.isEmpty());
    QVERIFY(userlibrary::addcollect(songs.at(1).dir, songs.at(1).cat, songs.at(1).name, songs.at(1).point,
                                    songs.at(1).time, songs.at(1).url, songs.at(1).pic));
    // Swapping the album for the song leaves exactly one record with a tile, at index 0, for the
    // final removal below.
    QVERIFY(userlibrary::removecollect(album.url));
    w.refreshpage();
    QTRY_VERIFY(!w.favouritespage()->filling());

    // The last favourite goes from its own menu: the empty picture.
    w.favouritespage()->tiles.at(0)->statesetc();
    // Removing the last record switches the window straight to the empty picture.
    QCOMPARE(w.shownmainpage(), mainpage::nocollect);
    QVERIFY(userlibrary::listcollect().isEmpty());
}

void tst_searchwindow::search()
{
    Widget w;
    w.show();
    // The popup and the key focus below need a shown, exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *edit = w.findChild<QLineEdit *>("searchedit");
    QVERIFY(edit);
    QCOMPARE(w.searchresultsarea()->widget(), static_cast<QWidget *>(w.searchresultspage()));

    // Typing shows the popup under the edit; clearing removes it.
    edit->setFocus();
    // QTest types latin letters only: a key event carrying the character.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("小"));
    QApplication::sendEvent(edit, &press);
    QCOMPARE(edit->text(), QString("小"));
    auto popup = [&w] { return w.findChild<mypoplist *>("mypoplist"); };
    QVERIFY(popup());
    QTRY_VERIFY(popup()->isVisible());
    // The two rows are the song "小猪的歌" and the track "小星星 track".
    QCOMPARE(popup()->list()->count(), 2);
    QTest::mouseClick(popup()->list()->viewport(), Qt::LeftButton, {},
                      popup()->list()->visualItemRect(popup()->list()->item(1)).center());
    QCOMPARE(edit->text(), popup()->list()->item(1)->text());
    edit->clear();
    QTest::keyClicks(edit, "x");
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Once the edit is empty, findChild no longer finds the popup, so the popup has been deleted
    // rather than hidden.
    QVERIFY(!popup());

    // Enter searches and shows page 3, also with no hits.
    edit->setText("小");
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(w.shownmainpage(), mainpage::search);
    QTRY_VERIFY(!w.searchresultspage()->filling());
    QCOMPARE(w.searchresultspage()->tabs()->tabText(0), QString("儿歌(1)"));
    QCOMPARE(w.searchresultspage()->tabs()->tabText(3), QString("音频(1)"));
    // With more hits than a screen holds the page scrolls itself and fits
    // the window's area: the area shows neither of its bars (it hides a bar
    // on a later turn of the event loop).
    w.searchresultspage()->fill(makeitems(7, itemkind::song, 200));
    QTRY_VERIFY(!w.searchresultspage()->filling());
    QVERIFY(w.searchresultspage()->scrollbar(0)->isVisible());
    QScrollArea *area = w.searchresultsarea();
    QTRY_VERIFY(!area->horizontalScrollBar()->isVisible());
    QTRY_VERIFY(!area->verticalScrollBar()->isVisible());
    QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    // The page exactly fills the viewport, which is why both of the area's maxima stay 0.
    QCOMPARE(area->widget()->size(), area->viewport()->size());

    // Switching to another page first makes the search button bring the search page back itself.
    w.on_jinpinbutton_clicked();
    edit->setText("nothing like it");
    w.on_searchbutton_clicked();
    QTRY_COMPARE(w.shownmainpage(), mainpage::search);
    QTRY_VERIFY(!w.searchresultspage()->filling());
    QVERIFY(w.searchresultspage()->tiles.isEmpty());
    // A search with no hits still shows the search page, with no tiles and every count at 0.
    QCOMPARE(w.searchresultspage()->tabs()->tabText(0), QString("儿歌(0)"));
}

int main(int argc, char **argv)
{
    // The platform is read when QApplication is built, so it must be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "sunnyleaf.net.warning=false");
    registerflashscheme();
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    tst_searchwindow test;
    return testmain::run(&test, argc, argv);
}

#include "tst_searchwindow.moc"
