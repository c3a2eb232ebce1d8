#include "playback/uiaudio.h"

#include "catalogue/griditem.h"
#include "library/userlibrary.h"
#include "res/resources.h"
#include "tests/catalogue/fakehost.h"
#include "tests/catalogue/testcatalogue.h"

#include <QApplication>
#include <QGridLayout>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The album page built from a small catalogue: layout and order of the track
// tiles, replacing one album by the next, favourite icons, and what happens
// when the id list or the catalogue is unusable.
class tst_uiaudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layout();
    void replacing();
    void favouriteicon();
    void unusableitems_data();
    void unusableitems();
    void cataloguemissing();
    void playrequest();

private:
    QGridLayout *grid() const;
    // Row and column of `tile` in the page's grid, (-1, -1) when not in it.
    QPoint cell(griditem *tile) const;
    static QImage iconimage(const QIcon &icon);

    QTemporaryDir folder;
    fakehost *host = nullptr;
    uiaudio *page = nullptr;
};

namespace {

// Album one lists five tracks whose times put them in the order 3, 1, 5, 2, 4;
// album two lists two others. Album rows carry their own points so that no id
// list selects them.
const QString albumone = QStringLiteral("/album.html?idlist='1,2,3,4,5'&from=1");
const QString picone = QStringLiteral("/pic/album/1.png");
const QString albumtwo = QStringLiteral("/album.html?idlist='6,7'&from=1");
const QString pictwo = QStringLiteral("/pic/album/2.png");
const QStringList newestfirst = {"/mp3/3.mp3", "/mp3/1.mp3", "/mp3/5.mp3", "/mp3/2.mp3", "/mp3/4.mp3"};

ContentItem track(int dir, int point, const QString &time)
{
    return ContentItem{dir, 0, QStringLiteral("Track %1").arg(point), point, time,
                       QStringLiteral("/mp3/%1.mp3").arg(point), QString(), QString()};
}

} // namespace

void tst_uiaudio::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(folder.isValid());
    QVERIFY(QDir::setCurrent(folder.path()));
    QVERIFY(QDir().mkdir("nocatalogue"));
    const QList<ContentItem> items = {
        {41, 4, "Album One", 901, "2020-06-01", albumone, picone, {}},
        {42, 4, "Album Two", 902, "2020-06-02", albumtwo, pictwo, {}},
        track(41, 1, "2020-01-04"),
        track(41, 2, "2020-01-02"),
        track(41, 3, "2020-01-05"),
        track(41, 4, "2020-01-01"),
        track(41, 5, "2020-01-03"),
        track(42, 6, "2020-02-01"),
        track(42, 7, "2020-02-02"),
    };
    QVERIFY(writecatalogue({}, items));
    userlibrary::createuserdb();
}

void tst_uiaudio::init()
{
    QVERIFY(QDir::setCurrent(folder.path()));
    host = new fakehost;
    page = new uiaudio;
    page->show();
}

void tst_uiaudio::cleanup()
{
    delete page;
    delete host;
    QVERIFY(QDir::setCurrent(folder.path()));
    for (const ContentItem &item : userlibrary::listcollect())
        userlibrary::removecollect(item.url);
}

QGridLayout *tst_uiaudio::grid() const
{
    return page->findChild<QGridLayout *>("gridLayout");
}

QPoint tst_uiaudio::cell(griditem *tile) const
{
    const int index = grid()->indexOf(tile);
    if (index < 0)
        return {-1, -1};
    int row = 0, column = 0, rowspan = 0, columnspan = 0;
    grid()->getItemPosition(index, &row, &column, &rowspan, &columnspan);
    return {row, column};
}

QImage tst_uiaudio::iconimage(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

void tst_uiaudio::layout()
{
    page->showalbum(albumone, picone);

    QCOMPARE(page->itemstext, albumone);
    QCOMPARE(page->imagekey, picone);
    QCOMPARE(page->albumurls, newestfirst);
    QCOMPARE(page->albumtiles.size(), 5);
    const QList<QPoint> cells = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}};
    for (int i = 0; i < 5; ++i) {
        griditem *tile = page->albumtiles.at(i);
        QCOMPARE(tile->url, newestfirst.at(i));
        QCOMPARE(cell(tile), cells.at(i));
        QVERIFY(tile->collectbutton);
        QVERIFY(tile->styleSheet().contains("#mp3item:hover{background:qlineargradient(x1:0,y1:0,x2:1,y2:0"));
        QCOMPARE(tile->property("albumdir").toInt(), 41);
        QCOMPARE(tile->property("albumname").toString(), QStringLiteral("Album One"));
    }
    QCOMPARE(grid()->count(), 5);
}

void tst_uiaudio::replacing()
{
    page->showalbum(albumone, picone);
    QList<QPointer<griditem>> old;
    for (griditem *tile : std::as_const(page->albumtiles))
        old.append(tile);

    page->showalbum(albumtwo, pictwo);

    for (const QPointer<griditem> &tile : std::as_const(old))
        QVERIFY(tile.isNull());
    QCOMPARE(page->albumurls, (QStringList{"/mp3/7.mp3", "/mp3/6.mp3"}));
    QCOMPARE(page->albumtiles.size(), 2);
    QCOMPARE(grid()->count(), 2);
    // The new album starts at the top left again.
    QCOMPARE(cell(page->albumtiles.at(0)), QPoint(0, 0));
    QCOMPARE(cell(page->albumtiles.at(1)), QPoint(0, 1));
    QCOMPARE(page->albumtiles.at(0)->property("albumdir").toInt(), 42);
    QCOMPARE(page->albumtiles.at(0)->property("albumname").toString(), QStringLiteral("Album Two"));
}

void tst_uiaudio::favouriteicon()
{
    const QImage plain = iconimage(QIcon(":res/panelbutton/mp3collect.png"));
    const QImage collected = iconimage(QIcon(":res/panelbutton/mp3collect2.png"));
    QVERIFY(!plain.isNull());
    QVERIFY(plain != collected);
    QVERIFY(userlibrary::addcollect(41, 0, "Track 5", 5, "2020-01-03", "/mp3/5.mp3", ""));

    page->showalbum(albumone, picone);

    for (griditem *tile : std::as_const(page->albumtiles)) {
        auto *button = qobject_cast<QPushButton *>(tile->collectbutton);
        QVERIFY(button);
        QCOMPARE(iconimage(button->icon()), tile->url == "/mp3/5.mp3" ? collected : plain);
    }
}

void tst_uiaudio::unusableitems_data()
{
    QTest::addColumn<QString>("items");
    QTest::newRow("no id list") << QStringLiteral("/album.html?from=1");
    QTest::newRow("no closing quote") << QStringLiteral("/album.html?idlist='1,2,3");
    QTest::newRow("empty") << QString();
}

void tst_uiaudio::unusableitems()
{
    QFETCH(QString, items);
    page->showalbum(albumone, picone);
    QPointer<griditem> first = page->albumtiles.first();

    page->showalbum(items, picone);

    QVERIFY(first.isNull());
    QVERIFY(page->albumurls.isEmpty());
    QVERIFY(page->albumtiles.isEmpty());
    QCOMPARE(grid()->count(), 0);
}

void tst_uiaudio::cataloguemissing()
{
    page->showalbum(albumone, picone);
    const QList<griditem *> tiles = page->albumtiles;
    QPointer<griditem> first = tiles.first();
    QVERIFY(QDir::setCurrent(folder.filePath("nocatalogue")));

    page->showalbum(albumtwo, pictwo);

    QVERIFY(!first.isNull());
    QCOMPARE(page->albumtiles, tiles);
    QCOMPARE(page->albumurls, newestfirst);
    QCOMPARE(grid()->count(), 5);
    // Opening read-only must not leave an empty catalogue behind.
    QVERIFY(!QFile::exists("Data.db"));
}

void tst_uiaudio::playrequest()
{
    page->showalbum(albumone, picone);
    // A tile of the album shown before must not end up in the playlist.
    page->showalbum(albumone, picone);
    QSignalSpy played(page, &uiaudio::playmessage);
    griditem *clicked = page->albumtiles.at(2);

    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(10, 10));

    QCOMPARE(played.count(), 1);
    QCOMPARE(played.first().first().toInt(), 0);
    QStringList keys;
    for (int i = 0; i < host->list.count(); ++i)
        keys.append(host->list.item(i)->whatsThis());
    QCOMPARE(keys, newestfirst);
    QCOMPARE(host->list.currentRow(), 2);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    tst_uiaudio test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uiaudio.moc"
