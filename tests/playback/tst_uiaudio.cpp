#include "playback/uiaudio.h"

#include "library/userlibrary.h"
#include "playback/albummodel.h"
#include "playback/albumview.h"
#include "res/resources.h"
#include "tests/catalogue/fakehost.h"
#include "tests/catalogue/testcatalogue.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QIcon>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The album page built from a small catalogue: order and layout of the
// track rows, replacing one album by the next, favourites, clicks, what
// happens when the id list or the catalogue is unusable, and an album row
// listing 30,000 ids.
class tst_uiaudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layout();
    void replacing();
    void favourites();
    void unusableitems_data();
    void unusableitems();
    void cataloguemissing();
    void playrequest();
    void offlineplaysthedownloadedtracks();
    void supersededread();
    void albumbomb();

private:
    // Shows an album and waits for its rows.
    bool showandwait(const QString &items, const QString &image);
    QRect rowrect(int row) const;
    // The page's pixels of row `row`'s favourite button, and an icon's on
    // the white of the page.
    QList<QRgb> collectpixels(int row) const;
    static QList<QRgb> pixels(const QImage &image);
    static QList<QRgb> onwhite(const QString &icon);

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
    return ContentItem{dir, itemkind::track, QStringLiteral("Track %1").arg(point), point, time,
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
        {41, itemkind::album, "Album One", 901, "2020-06-01", albumone, picone, {}},
        {42, itemkind::album, "Album Two", 902, "2020-06-02", albumtwo, pictwo, {}},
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
    page->resize(900, 500);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
}

void tst_uiaudio::cleanup()
{
    delete page;
    delete host;
    QVERIFY(QDir::setCurrent(folder.path()));
    for (const ContentItem &item : userlibrary::listcollect())
        userlibrary::removecollect(item.url);
}

bool tst_uiaudio::showandwait(const QString &items, const QString &image)
{
    QSignalSpy shown(page, &uiaudio::albumshown);
    page->showalbum(items, image);
    return shown.wait(20000) && shown.count() == 1;
}

QRect tst_uiaudio::rowrect(int row) const
{
    return page->view()->visualRect(page->rows()->index(row));
}

QList<QRgb> tst_uiaudio::collectpixels(int row) const
{
    // Asking for the row's place lays the rows out first.
    const QRect button = albumview::collectrect(rowrect(row));
    return pixels(page->view()->viewport()->grab().toImage().copy(button));
}

QList<QRgb> tst_uiaudio::pixels(const QImage &image)
{
    QList<QRgb> all;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            all.append(image.pixel(x, y) | 0xff000000u);
    return all;
}

QList<QRgb> tst_uiaudio::onwhite(const QString &icon)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, QIcon(icon).pixmap(16, 16));
    painter.end();
    return pixels(image);
}

void tst_uiaudio::layout()
{
    QVERIFY(showandwait(albumone, picone));

    QCOMPARE(page->itemstext, albumone);
    QCOMPARE(page->imagekey, picone);
    QCOMPARE(page->albumurls, newestfirst);
    QCOMPARE(page->rows()->rowCount(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(page->rows()->item(i).url, newestfirst.at(i));
    QCOMPARE(page->album.dir, 41);
    QCOMPARE(page->album.name, QStringLiteral("Album One"));

    // Two to a line, 350 x 50 each: lines of 2, 2, 1, in the middle of the page.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rowrect(i).size(), QSize(350, 50));
    QCOMPARE(rowrect(1).top(), rowrect(0).top());
    QVERIFY(rowrect(1).left() > rowrect(0).right());
    QVERIFY(rowrect(2).top() > rowrect(0).bottom());
    QCOMPARE(rowrect(2).left(), rowrect(0).left());
    QCOMPARE(rowrect(3).top(), rowrect(2).top());
    QVERIFY(rowrect(4).top() > rowrect(2).bottom());
    const QPoint left = page->view()->viewport()->mapTo(page, rowrect(0).topLeft());
    const QPoint right = page->view()->viewport()->mapTo(page, rowrect(1).topRight());
    // (Within the scroll bar's width and the band's spare pixels.)
    QVERIFY2(qAbs(left.x() - (page->width() - right.x())) <= 30,
             qPrintable(QStringLiteral("%1 %2").arg(left.x()).arg(right.x())));
    // Painted rows, not a widget per row.
    QVERIFY(page->findChildren<QWidget *>().size() < 20);
}

void tst_uiaudio::replacing()
{
    QVERIFY(showandwait(albumone, picone));
    QVERIFY(showandwait(albumtwo, pictwo));

    QCOMPARE(page->albumurls, (QStringList{"/mp3/7.mp3", "/mp3/6.mp3"}));
    QCOMPARE(page->rows()->rowCount(), 2);
    // The new album starts at the top left again.
    QCOMPARE(rowrect(0).topLeft(), QPoint(3, 3));
    QCOMPARE(rowrect(1).top(), 3);
    QCOMPARE(page->album.dir, 42);
    QCOMPARE(page->album.name, QStringLiteral("Album Two"));
}

void tst_uiaudio::favourites()
{
    const QList<QRgb> plain = onwhite(":res/panelbutton/mp3collect.png");
    const QList<QRgb> collected = onwhite(":res/panelbutton/mp3collect2.png");
    QVERIFY(plain != collected);
    QVERIFY(userlibrary::addcollect(41, itemkind::track, "Track 5", 5, "2020-01-03", "/mp3/5.mp3", ""));

    QVERIFY(showandwait(albumone, picone));

    // Shown as the favourite buttons showed them.
    for (int i = 0; i < 5; ++i) {
        const bool kept = page->rows()->item(i).url == "/mp3/5.mp3";
        QCOMPARE(page->rows()->collected(i), kept);
        QCOMPARE(collectpixels(i), kept ? collected : plain);
    }

    // A click on a row's button keeps the track, a second one lets it go;
    // neither plays anything.
    QSignalSpy played(page, &uiaudio::playmessage);
    const QPoint button = albumview::collectrect(rowrect(0)).center();
    QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {}, button);
    QVERIFY(userlibrary::iscollected("/mp3/3.mp3"));
    QVERIFY(page->rows()->collected(0));
    QTRY_COMPARE(collectpixels(0), collected);
    QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {}, button);
    QVERIFY(!userlibrary::iscollected("/mp3/3.mp3"));
    QVERIFY(!page->rows()->collected(0));
    QCOMPARE(played.count(), 0);
    QCOMPARE(host->list.count(), 0);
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
    QVERIFY(showandwait(albumone, picone));

    QVERIFY(showandwait(items, picone));

    QVERIFY(page->albumurls.isEmpty());
    QCOMPARE(page->rows()->rowCount(), 0);
}

void tst_uiaudio::cataloguemissing()
{
    QVERIFY(showandwait(albumone, picone));
    QVERIFY(QDir::setCurrent(folder.filePath("nocatalogue")));

    QVERIFY(showandwait(albumtwo, pictwo));

    QCOMPARE(page->albumurls, newestfirst);
    QCOMPARE(page->rows()->rowCount(), 5);
    QCOMPARE(page->album.name, QStringLiteral("Album One"));
    // Opening read-only must not leave an empty catalogue behind.
    QVERIFY(!QFile::exists("Data.db"));
}

void tst_uiaudio::playrequest()
{
    QVERIFY(showandwait(albumone, picone));
    QSignalSpy played(page, &uiaudio::playmessage);

    QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {}, rowrect(2).topLeft() + QPoint(20, 20));

    QCOMPARE(played.count(), 1);
    QCOMPARE(played.first().first().toInt(), 0);
    QStringList keys;
    for (int i = 0; i < host->list.count(); ++i)
        keys.append(host->list.item(i)->whatsThis());
    QCOMPARE(keys, newestfirst);
    QCOMPARE(host->list.item(2)->text(), QStringLiteral("Track 5"));
    QCOMPARE(host->list.currentRow(), 2);
}

void tst_uiaudio::offlineplaysthedownloadedtracks()
{
    // Tracks 1 and 2 are downloaded; shown newest first: 3, 1, 5, 2, 4.
    for (int point : {1, 2}) {
        const ContentItem t = track(41, point, QString());
        QVERIFY(userlibrary::adddownload(t.dir, t.cat, t.name, t.point, t.time, t.url, t.pic,
                                         QStringLiteral("/dl/%1.mp3").arg(point)));
    }
    QVERIFY(showandwait(albumone, picone));
    QSignalSpy played(page, &uiaudio::playmessage);
    host->hostsdown = true;
    page->setoffline(true);
    QList<bool> faded;
    for (int row = 0; row < page->rows()->rowCount(); ++row)
        faded << page->rows()->needsnetwork(row);
    QCOMPARE(faded, (QList<bool>{true, false, true, false, true}));
    // Drawn paler: the same play mark looks different on the two rows.
    // Asking for the rows' places lays them out first.
    const QRect faderow = albumview::playrect(rowrect(0));
    const QRect plainrow = albumview::playrect(rowrect(1));
    const QImage drawn = page->view()->viewport()->grab().toImage();
    QVERIFY(pixels(drawn.copy(faderow)) != pixels(drawn.copy(plainrow)));

    // One that needs the network only says so.
    QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {}, rowrect(0).topLeft() + QPoint(20, 20));
    QCOMPARE(host->needsnetwork, QStringList{"Track 3"});
    QCOMPARE(played.count(), 0);
    // One that is here plays, with what else of the album is here.
    QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {}, rowrect(3).topLeft() + QPoint(20, 20));
    QCOMPARE(played.count(), 1);
    QStringList keys;
    for (int i = 0; i < host->list.count(); ++i)
        keys.append(host->list.item(i)->whatsThis());
    QCOMPARE(keys, (QStringList{"/mp3/1.mp3", "/mp3/2.mp3"}));
    QCOMPARE(host->list.currentRow(), 1);

    // Back online: the whole album again.
    host->hostsdown = false;
    page->setoffline(false);
    for (int row = 0; row < page->rows()->rowCount(); ++row)
        QVERIFY(!page->rows()->needsnetwork(row));
    QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {}, rowrect(0).topLeft() + QPoint(20, 20));
    QCOMPARE(host->list.count(), 5);
    for (int point : {1, 2})
        QVERIFY(userlibrary::removedownload(QStringLiteral("/mp3/%1.mp3").arg(point)));
}

void tst_uiaudio::supersededread()
{
    // A second album asked for before the first one's rows are in: only the
    // second one is shown, whichever read ends first.
    QSignalSpy shown(page, &uiaudio::albumshown);
    page->showalbum(albumone, picone);
    page->showalbum(albumtwo, pictwo);
    QVERIFY(shown.wait(20000));
    QTRY_VERIFY(page->findChildren<QFutureWatcherBase *>().isEmpty());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(page->albumurls, (QStringList{"/mp3/7.mp3", "/mp3/6.mp3"}));
}

void tst_uiaudio::albumbomb()
{
    // One album row listing 30,000 tracks: the page shows the first 2000
    // ids of the list, read off the GUI thread, as painted rows.
    QVERIFY(QDir().mkpath(folder.filePath("bomb")));
    QVERIFY(QDir::setCurrent(folder.filePath("bomb")));
    constexpr int listed = 30000;
    QStringList ids;
    QList<ContentItem> items;
    for (int point = 1; point <= listed; ++point) {
        ids.append(QString::number(point));
        items.append(track(50, point, QStringLiteral("2021-01-01 %1").arg(point, 6, 10, QLatin1Char('0'))));
    }
    const QString bomb = QStringLiteral("/album.html?idlist='") + ids.join(u',') + QStringLiteral("'");
    items.append({50, itemkind::album, "Bomb", 99999, "2021-06-01", bomb, "/pic/bomb.png", {}});
    QVERIFY(writecatalogue({}, items));

    QSignalSpy shown(page, &uiaudio::albumshown);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("only the first 2000 are shown")));
    page->showalbum(bomb, "/pic/bomb.png");
    // Asked for, not read yet: the rows come later, to the event loop.
    QCOMPARE(page->rows()->rowCount(), 0);
    QVERIFY(shown.wait(60000));

    QCOMPARE(page->rows()->rowCount(), catalogue::albumidlimit);
    QCOMPARE(page->albumurls.size(), catalogue::albumidlimit);
    QCOMPARE(page->rows()->item(0).point, catalogue::albumidlimit);
    QCOMPARE(page->rows()->item(catalogue::albumidlimit - 1).point, 1);
    QCOMPARE(page->album.name, QStringLiteral("Bomb"));
    QVERIFY(page->findChildren<QWidget *>().size() < 20);
    // The last row can be reached and shown like the first.
    page->view()->scrollToBottom();
    QVERIFY(page->view()->viewport()->rect().intersects(rowrect(catalogue::albumidlimit - 1)));
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    tst_uiaudio test;
    return testmain::run(&test, argc, argv);
}

#include "tst_uiaudio.moc"
