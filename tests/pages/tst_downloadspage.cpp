/*
 * Tests the downloads page and its rows end to end: filling the page at start-up from the library
 * and from kept parts, queueing from grid tiles, transfers run by a threadmanager against a
 * loopback devhost, and the row buttons. initTestCase runs once: it writes six files for the host
 * to serve, starts the host, points the client at it through SUNNYLEAF_RESOURCE_HOST, moves the
 * working folder into a temporary one and swaps the desktop opener for one the test controls. Each
 * test then gets a fresh page, tile parent and pagehost from init. cleanup stops the scheduler,
 * empties the library, the kept parts and the download folder, and checks that all ten download
 * slots came back. The same executable, started with --download-child, becomes the client that
 * continuesafterkill kills partway through a transfer.
 */
#include "../catalogue/fakehost.h"
#include "catalogue/griditem.h"
#include "catalogue/mymenu.h"
#include "chrome/popupdialog.h"
#include "devhost.h"
#include "library/downloadfiles.h"
#include "library/downloadparts.h"
#include "library/downloadtask.h"
#include "library/threadmanager.h"
#include "library/userlibrary.h"
#include "pages/downloaditem.h"
#include "pages/uidown.h"
#include "platform/processwide.h"
#include "platform/showinfolder.h"
#include "res/resources.h"
#include "tests/hostlog.h"
#include "ui_downloaditem.h"
#include "ui_uidown.h"
#include "tests/testmain.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

// The tiles' host with the real downloads page as its queue.
class pagehost : public fakehost
{
public:
    // Null until init sets it; downloads() hands it to the tiles, so what they queue lands as rows
    // on the real page.
    uidown *page = nullptr;
    downloadqueue *downloads() override { return page; }
};

} // namespace

// The downloads page and its rows: the start-up fill, queueing from tiles,
// transfers through the scheduler against a loopback host, and the row's
// buttons.
class tst_downloadspage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void startupfill();
    void queuefromtiles_data();
    void queuefromtiles();
    void transfers();
    void closewaiting();
    void closefinished_data();
    void closefinished();
    void droptasks();
    void dropbeforestart();
    void playrow();
    void openfile();
    void failuresgathered();
    void pausebutton();
    void wholealbum();
    void continuesafterkill();

private:
    // Only cat, name and url vary; dir 9, point 3, time and picture are the same for every item
    // the tests build.
    static ContentItem item(itemkind cat, const QString &name, const QString &url);
    // A finished download on disk and in the library.
    static QString finisheddownload(const ContentItem &item, const QByteArray &bytes);
    // Adds `count` song tiles to the grid layout made in init and shows their parent; tile i
    // points at /swf/9/i.swf, the file initTestCase wrote for it.
    QList<griditem *> grid(int count);
    // Returns the first visible popupdialog among the top-level widgets, or null when none is
    // showing.
    static popupdialog *openquestion();
    // Counts the visible popupdialogs, so a test can check that failures share one message rather
    // than opening several.
    static int openpopups();
    // True when the host's log, gathered into `log`, has a GET for `path`.
    bool requested(const QString &path) const;

    // The working folder during the tests: relative paths such as "download/..." and "cache"
    // resolve inside it.
    QTemporaryDir work;
    // The tree the devhost serves; the resource files live under resource/.
    QTemporaryDir hosts;
    devhost host;
    // Each line the host reports through devhost::logged; init clears it.
    QStringList log;
    std::unique_ptr<pagehost> tiles;
    uidown *page = nullptr;
    threadmanager *scheduler = nullptr;
    QWidget *tileparent = nullptr;
    // Local paths the replacement opener was asked to open, in order.
    QStringList opened;
    // Whether the stand-in desktop opens what it is given.
    bool canopen = true;
};

ContentItem tst_downloadspage::item(itemkind cat, const QString &name, const QString &url)
{
    ContentItem it;
    it.dir = 9;
    it.cat = cat;
    it.name = name;
    it.point = 3;
    it.time = QStringLiteral("2020");
    it.url = url;
    it.pic = QStringLiteral("/pic/9.png");
    return it;
}

QString tst_downloadspage::finisheddownload(const ContentItem &it, const QByteArray &bytes)
{
    // Relative to the working folder and always ending in .swf, whatever the kind; the folder is
    // created first so the open below can succeed.
    const QString relative = downloadfiles::folderof(it.cat) + it.name + QStringLiteral(".swf");
    QDir().mkpath(downloadfiles::folderof(it.cat));
    QFile file(relative);
    // An empty result means the file could not be written; callers that care check for it.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    // The library gets the absolute path, built from the current folder that initTestCase set.
    const QString path = QDir::currentPath() + QLatin1Char('/') + relative;
    userlibrary::adddownload(it.dir, it.cat, it.name, it.point, it.time, it.url, it.pic, path);
    return path;
}

QList<griditem *> tst_downloadspage::grid(int count)
{
    QList<griditem *> out;
    // The static_cast holds only because init gives tileparent a QGridLayout.
    auto *layout = static_cast<QGridLayout *>(tileparent->layout());
    for (int i = 1; i <= count; ++i) {
        auto *tile = new griditem(9, itemkind::song, QStringLiteral("歌%1").arg(i), i, "2020", QStringLiteral("/swf/9/%1.swf").arg(i),
                                  QStringLiteral("/pic/9/%1.png").arg(i), tileparent);
        layout->addWidget(tile, 0, i);
        out.append(tile);
    }
    tileparent->show();
    return out;
}

popupdialog *tst_downloadspage::openquestion()
{
    // The search stops at the first match, so with two questions open the answer depends on
    // top-level order.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<popupdialog *>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

int tst_downloadspage::openpopups()
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    return int(std::count_if(tops.cbegin(), tops.cend(), [](QWidget *top) {
        return qobject_cast<popupdialog *>(top) && top->isVisible();
    }));
}

bool tst_downloadspage::requested(const QString &path) const
{
    return loggedget(log, path);
}

void tst_downloadspage::initTestCase()
{
    // Qt's test mode sends the standard writable locations to test folders instead of the user's
    // own.
    QStandardPaths::setTestModeEnabled(true);
    sunnyleaf_initresources();
    QVERIFY(work.isValid() && hosts.isValid());
    QVERIFY(QDir(hosts.path()).mkpath("resource/swf/9"));
    // File i is 1234567 + i bytes of 'a' + i: file 1 is 1234568 bytes of 'b', which the transfers
    // test expects to show as "1.234M".
    for (int i = 1; i <= 6; ++i) {
        QFile file(hosts.filePath(QStringLiteral("resource/swf/9/%1.swf").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1234567 + i, char('a' + i)));
    }
    host.setlogfile(work.filePath("devhost.log"));
    connect(&host, &devhost::logged, this, [this](const QString &line) { log.append(line); });
    QVERIFY2(host.start(hosts.path()), qPrintable(host.errorstring()));
    // qputenv changes this process's environment, so the child in continuesafterkill, started with
    // systemEnvironment, reaches the same host.
    qputenv("SUNNYLEAF_RESOURCE_HOST", host.baseurl(devhost::resource).toUtf8());
    // Everything after this writes inside the temporary folder; the library database is created
    // there too.
    QVERIFY(QDir::setCurrent(work.path()));
    QVERIFY(QDir().mkdir("cache"));
    userlibrary::createuserdb();
    // The opener records the local path and reports success only while canopen is true, which is
    // how openfile stands in for a desktop that opens nothing.
    setexternalopener([this](const QUrl &url) {
        opened.append(url.toLocalFile());
        return canopen;
    });
}

void tst_downloadspage::init()
{
    // A slot held over from an earlier test fails here, before this test starts.
    QCOMPARE(downloadslots.available(), 10);
    // queuefromtiles reads this event with wait(0), so it must start cleared.
    downloadwakeevent.reset();
    host.clearfaults();
    log.clear();
    opened.clear();
    canopen = true;
    tiles = std::make_unique<pagehost>();
    page = new uidown;
    tiles->page = page;
    tileparent = new QWidget;
    // The grid layout that grid() casts back to.
    new QGridLayout(tileparent);
}

void tst_downloadspage::cleanup()
{
    // The scheduler was built on this page's board, so it is finished and deleted before the page
    // is.
    if (scheduler) {
        scheduler->finish();
        delete scheduler;
        scheduler = nullptr;
    }
    delete page;
    page = nullptr;
    delete tileparent;
    tiles.reset();
    // Library entries are removed by url; the files themselves go with the download folder below.
    for (const ContentItem &it : userlibrary::listdownloads())
        userlibrary::removedownload(it.url);
    // Rows left on the page come back at the next fill: none is carried
    // from one test to the next.
    for (const downloadparts::entry &e : downloadparts::list())
        downloadparts::remove(e.item.url);
    QDir("download").removeRecursively();
    // Every slot taken during the test must be back by now, including those freed asynchronously.
    QCOMPARE(downloadslots.available(), 10);
}

void tst_downloadspage::form()
{
    // The layout, the header, then the rows: the order the window's
    // navigation counts on.
    QCOMPARE(page->children().size(), 2);
    // Two children before any row: the layout and then the header panel.
    QCOMPARE(page->children().at(0), page->ui->verticalLayout);
    QCOMPARE(page->children().at(1), page->ui->downpanel);
    QCOMPARE(page->ui->label->text(), QStringLiteral("文件名"));
    QCOMPARE(page->ui->label_2->text(), QStringLiteral("文件大小"));
    QCOMPARE(page->ui->label_3->text(), QStringLiteral("下载进度"));
    // Each queued row becomes a further child of the page, after the two above.
    page->queuetask(item(itemkind::song, "一", "/swf/9/1.swf"));
    page->queuetask(item(itemkind::story, "二", "/swf/9/2.swf"));
    QCOMPARE(page->children().size(), 4);
    auto *first = qobject_cast<downloaditem *>(page->children().at(2));
    auto *second = qobject_cast<downloaditem *>(page->children().at(3));
    QVERIFY(first && second);
    QCOMPARE(first->url(), QStringLiteral("/swf/9/1.swf"));
    // Rows stay above the trailing spacer, in the order they came.
    QCOMPARE(page->ui->verticalLayout->indexOf(first), 1);
    QCOMPARE(page->ui->verticalLayout->indexOf(second), 2);
    QVERIFY(page->ui->verticalLayout->itemAt(3)->spacerItem());
    QCOMPARE(first->objectName(), QStringLiteral("downloaditem"));
    QCOMPARE(first->ui->check->text(), QStringLiteral("一"));
    QCOMPARE(first->ui->progressbar->value(), 0);
    // A freshly queued row waits until the scheduler hands it over.
    QCOMPARE(first->state(), int(downloadtask::waiting));
    // Reached by Tab, never taken by a click.
    QCOMPARE(first->ui->close->focusPolicy(), Qt::TabFocus);
    QCOMPARE(first->ui->close->accessibleName(), QStringLiteral("删除"));
    // A catalogue name is text, never markup that could pull in a picture.
    QCOMPARE(first->ui->check->textFormat(), Qt::PlainText);
}

void tst_downloadspage::startupfill()
{
    const ContentItem kept = item(itemkind::song, "留着", "/swf/9/1.swf");
    const ContentItem gone = item(itemkind::story, "没了", "/swf/9/2.swf");
    // 12345678 bytes are expected to show as "12.345M": millions with three decimals, cut off
    // rather than rounded, since 12.345678 would round up.
    QVERIFY(!finisheddownload(kept, QByteArray(12345678, 'k')).isEmpty());
    const QString gonepath = finisheddownload(gone, "x");
    // The library still lists "没了" but its file is gone, so the fill meets an entry with nothing
    // on disk.
    QVERIFY(QFile::remove(gonepath));
    // What a run that ended while downloading left behind goes; finished
    // files stay.
    QFile leftover("download/儿歌/半截.tmp");
    // The song folder already exists because finisheddownload for `kept` created it; without that
    // this open would fail.
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    page->loaddownloads();
    QVERIFY(!QFileInfo::exists("download/儿歌/半截.tmp"));
    QVERIFY(QFileInfo::exists("download/儿歌/留着.swf"));
    const QList<downloaditem *> rows = page->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0)->ui->check->text(), QStringLiteral("留着"));
    QCOMPARE(rows.at(0)->ui->volume->text(), QStringLiteral("12.345M"));
    QCOMPARE(rows.at(0)->ui->progressbar->value(), 100);
    // A file removed elsewhere: no size, and the row cannot delete it.
    QCOMPARE(rows.at(1)->ui->volume->text(), QString());
    QCOMPARE(rows.at(1)->ui->progressbar->value(), 100);
    // The file is already gone, so nothing is deleted, no question opens and the row stays.
    rows.at(1)->ui->close->click();
    QVERIFY(!openquestion());
    QCOMPARE(page->rows().size(), 2);

    // Never started, even when the scheduler wakes.
    scheduler = new threadmanager(page->board());
    scheduler->start();
    QSemaphore idle;
    // The hook releases the semaphore on each idle pass; tryAcquire waits up to five seconds for
    // one after the wake.
    scheduler->setidlehook([&idle] { idle.release(); });
    downloadwakeevent.set();
    QVERIFY(idle.tryAcquire(1, 5000));
    for (downloaditem *row : rows) {
        // Rows restored as finished report the started state yet have no running task.
        QCOMPARE(row->state(), int(downloadtask::started));
        QVERIFY(!row->task()->running());
    }
    // Proves the scheduler's pass requested nothing for the finished song.
    QVERIFY(!requested("/swf/9/1.swf"));
}

void tst_downloadspage::queuefromtiles_data()
{
    // Rows already on the page before the click; their urls.
    QTest::addColumn<QStringList>("onpage");
    // Urls recorded in the library as finished before the click.
    QTest::addColumn<QStringList>("finished");
    // The urls expected on the page afterwards, in order.
    QTest::addColumn<QStringList>("rows");
    // Whether the window switches to the downloads page and the wake event gets set.
    QTest::addColumn<bool>("switched");
    // Tiles 1, 2 and 4 are selected.
    QTest::newRow("all new") << QStringList() << QStringList()
                             << QStringList{"/swf/9/1.swf", "/swf/9/2.swf", "/swf/9/4.swf"} << true;
    QTest::newRow("finished one skipped") << QStringList() << QStringList{"/swf/9/2.swf"}
                                          << QStringList{"/swf/9/1.swf", "/swf/9/4.swf"} << true;
    // Tiles 1, 2 and 4 are selected and 2 is already queued: tile 1 is added after it, then
    // queueing stops at 2, so 4 never comes and the page is not switched.
    QTest::newRow("stops at a row on the page") << QStringList{"/swf/9/2.swf"} << QStringList()
                                                << QStringList{"/swf/9/2.swf", "/swf/9/1.swf"} << false;
    // The first selected tile is already queued, so nothing is added and nothing is switched or
    // woken.
    QTest::newRow("first already on the page") << QStringList{"/swf/9/1.swf"} << QStringList()
                                               << QStringList{"/swf/9/1.swf"} << false;
}

void tst_downloadspage::queuefromtiles()
{
    QFETCH(QStringList, onpage);
    QFETCH(QStringList, finished);
    QFETCH(QStringList, rows);
    QFETCH(bool, switched);
    for (const QString &url : onpage)
        page->queuetask(item(itemkind::song, "已在", url));
    for (const QString &url : finished)
        userlibrary::adddownload(9, itemkind::song, "x", 0, "t", url, "/p", "download/x.swf");
    const QList<griditem *> all = grid(4);
    all.at(0)->setselected(true);
    all.at(1)->setselected(true);
    all.at(3)->setselected(true);
    // A right click builds the tile's menu; the test then triggers its second action, which queues
    // the selected tiles.
    QTest::mouseClick(all.at(1), Qt::RightButton, {}, QPoint(10, 10));
    QVERIFY(all.at(1)->menu);
    all.at(1)->menu->actions().at(1)->trigger();
    QStringList urls;
    for (downloaditem *row : page->rows()) {
        urls.append(row->url());
        QCOMPARE(row->state(), int(downloadtask::waiting));
    }
    QCOMPARE(urls, rows);
    QCOMPARE(tiles->shownpage, switched ? mainpage::down : mainpage::categorystack);
    // wait(0) reads the event without blocking: it must be set exactly when the page was switched.
    QCOMPARE(downloadwakeevent.wait(0), switched);
}

void tst_downloadspage::transfers()
{
    // The host answers 404 for file 3 only; files 1 and 2 transfer normally.
    QVERIFY(host.addfault("resource:/swf/9/3.swf=404"));
    scheduler = new threadmanager(page->board());
    scheduler->start();
    page->queuetask(item(itemkind::song, "儿歌一", "/swf/9/1.swf"));
    page->queuetask(item(itemkind::story, "故事二", "/swf/9/2.swf"));
    page->queuetask(item(itemkind::story, "不在", "/swf/9/3.swf"));
    const QList<downloaditem *> rows = page->rows();
    QSignalSpy one(rows.at(0), &downloaditem::recorded);
    QSignalSpy two(rows.at(1), &downloaditem::recorded);
    // A QPointer, because a failed row is deleted and the check below waits for it to become null.
    QPointer<downloaditem> missing = rows.at(2);
    downloadwakeevent.set();
    QVERIFY(one.wait(10000));
    QTRY_COMPARE(two.size(), 1);
    QTRY_VERIFY(!missing);
    // The row that failed is gone, and the user is told which and why.
    QVERIFY(page->failurenotice() && page->failurenotice()->isVisible());
    // The notice names the item and gives the reason in brackets after it.
    QCOMPARE(page->failurenotice()->findChild<QLabel *>("content")->text(), QStringLiteral("下载失败：不在（服务器上没有这个文件）"));
    QCOMPARE(page->rows().size(), 2);
    // File 1 is 1234568 bytes, shown cut off to three decimals.
    QCOMPARE(rows.at(0)->ui->volume->text(), QStringLiteral("1.234M"));
    QCOMPARE(rows.at(0)->ui->progressbar->value(), rows.at(0)->ui->progressbar->maximum());
    QVERIFY(QFileInfo("download/儿歌/儿歌一.swf").isFile());
    QVERIFY(QFileInfo("download/故事/故事二.swf").isFile());
    // A failed transfer leaves no partial file behind.
    QVERIFY(!QFileInfo::exists("download/故事/不在.tmp"));
    QVERIFY(userlibrary::isdownloaded("/swf/9/1.swf") && userlibrary::isdownloaded("/swf/9/2.swf"));
    QVERIFY(!userlibrary::isdownloaded("/swf/9/3.swf"));
    // Slots come back asynchronously after each transfer ends, hence the polling compare.
    QTRY_COMPARE(downloadslots.available(), 10);
}

void tst_downloadspage::closewaiting()
{
    page->queuetask(item(itemkind::song, "等着", "/swf/9/5.swf"));
    QPointer<downloaditem> row = page->rows().first();
    row->ui->close->click();
    // Closing a waiting row asks nothing: it leaves the row list at once, and the page is back to
    // its layout and header.
    QVERIFY(page->rows().isEmpty());
    QCOMPARE(page->children().size(), 2);
    // The widget itself is deleted later, so its pointer is polled.
    QTRY_VERIFY(!row);
    // The scheduler finds nothing to start.
    scheduler = new threadmanager(page->board());
    QSemaphore idle;
    scheduler->setidlehook([&idle] { idle.release(); });
    scheduler->start();
    downloadwakeevent.set();
    // One idle pass after the wake shows that the scheduler found nothing to start.
    QVERIFY(idle.tryAcquire(1, 5000));
    QVERIFY(!requested("/swf/9/5.swf"));
}

void tst_downloadspage::closefinished_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("ok") << true;
    QTest::newRow("cancel") << false;
}

void tst_downloadspage::closefinished()
{
    QFETCH(bool, confirm);
    const ContentItem it = item(itemkind::story, "读完", "/swf/9/6.swf");
    const QString path = finisheddownload(it, "movie");
    page->loaddownloads();
    QPointer<downloaditem> row = page->rows().first();
    row->ui->close->click();
    popupdialog *question = openquestion();
    QVERIFY(question);
    // Asked once, however often the button is pressed.
    row->ui->close->click();
    // The second click reuses the open question rather than opening another.
    QCOMPARE(row->question(), question);
    if (confirm)
        question->accept();
    else
        question->reject();
    // The dialog closes asynchronously after accept or reject.
    QTRY_VERIFY(!openquestion());
    if (confirm) {
        // Confirming removes the file, the library entry and the row.
        QTRY_VERIFY(!row);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!userlibrary::isdownloaded(it.url));
        QVERIFY(page->rows().isEmpty());
    } else {
        QVERIFY(row);
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(userlibrary::isdownloaded(it.url));
        // Asked again next time.
        row->ui->close->click();
        QVERIFY(openquestion());
        // Rejected so that no dialog outlives the test.
        openquestion()->reject();
    }
}

void tst_downloadspage::droptasks()
{
    // The tiles' "删除下载文件" on a row that is receiving: the transfer
    // stops, its slot comes back and nothing stays.
    QVERIFY(host.addfault("resource:/swf/9/4.swf=drip:100"));
    scheduler = new threadmanager(page->board());
    scheduler->start();
    page->queuetask(item(itemkind::song, "慢", "/swf/9/4.swf"));
    QPointer<downloaditem> row = page->rows().first();
    downloadwakeevent.set();
    QTRY_COMPARE(row->state(), int(downloadtask::receiving));
    // One of the ten slots is held while the row receives.
    QCOMPARE(downloadslots.available(), 9);
    // Rows are dropped by url.
    page->droptasks("/swf/9/4.swf");
    QTRY_VERIFY(!row);
    QCOMPARE(downloadslots.available(), 10);
    // What the user stopped is not a failure to be told of.
    QVERIFY(!page->failurenotice());
    QVERIFY(!QFileInfo::exists("download/儿歌/慢.tmp"));
    QVERIFY(!userlibrary::isdownloaded("/swf/9/4.swf"));
}

void tst_downloadspage::dropbeforestart()
{
    // Dropped between the scheduler's hand-over and the start: marked
    // waiting again on its way out, it is never handed over a second time
    // and gives back the one slot it took.
    page->queuetask(item(itemkind::song, "交出", "/swf/9/5.swf"));
    QPointer<downloaditem> row = page->rows().first();
    // The test does what the scheduler does at hand-over: it takes a slot, then lets the task take
    // over.
    downloadslots.acquire();
    QVERIFY(row->task()->takeover());
    page->droptasks("/swf/9/5.swf");
    scheduler = new threadmanager(page->board());
    QSemaphore idle;
    scheduler->setidlehook([&idle] { idle.release(); });
    scheduler->start();
    downloadwakeevent.set();
    QVERIFY(idle.tryAcquire(1, 5000));
    QTRY_VERIFY(!row);
    // The drop gave back the slot the test took, and the scheduler's pass never handed the row
    // over again.
    QCOMPARE(downloadslots.available(), 10);
    QVERIFY(!requested("/swf/9/5.swf"));
}

void tst_downloadspage::playrow()
{
    finisheddownload(item(itemkind::song, "播放我", "/swf/9/1.swf"), "movie");
    page->loaddownloads();
    QSignalSpy wanted(page, &uidown::playerwanted);
    tiles->list.addItem("old");
    // Clicking play replaces the tiles' list with this one item, makes it current and starts the
    // ad at row 0.
    page->rows().first()->ui->play->click();
    QCOMPARE(wanted.size(), 1);
    QCOMPARE(tiles->list.count(), 1);
    QCOMPARE(tiles->list.item(0)->text(), QStringLiteral("播放我"));
    QCOMPARE(tiles->list.item(0)->whatsThis(), QStringLiteral("/swf/9/1.swf"));
    QCOMPARE(tiles->list.currentRow(), 0);
    QCOMPARE(tiles->adplays, QList<int>{0});
}

void tst_downloadspage::openfile()
{
    // No session bus in this test: the folder is opened instead.
    finisheddownload(item(itemkind::story, "找我", "/swf/9/1.swf"), "movie");
    page->loaddownloads();
    page->queuetask(item(itemkind::song, "还没", "/swf/9/2.swf"));
    page->rows().at(0)->ui->openfile->click();
    page->rows().at(1)->ui->openfile->click();
    QTRY_COMPARE(opened.size(), 2);
    // The finished story opens its story folder; the song still waiting still has its song folder
    // opened.
    QCOMPARE(opened.at(0), QDir::currentPath() + "/download/故事");
    QCOMPARE(opened.at(1), QDir::currentPath() + "/download/儿歌");
    // No notice while the opener reports success.
    QVERIFY(!page->foldernotice());

    // Nothing on the desktop opens folders: the message says where the
    // folder is, in a line the user can copy; a second click reuses it.
    canopen = false;
    // The expected warning is declared before the click; if it never comes, the test fails.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("nothing opens " + QDir::currentPath() + "/download/故事"));
    page->rows().at(0)->ui->openfile->click();
    QTRY_VERIFY(page->foldernotice() && page->foldernotice()->isVisible());
    popupdialog *notice = page->foldernotice();
    // The notice does not block the window, and its read-only line holds the folder path for
    // copying.
    QVERIFY(!notice->isModal());
    QVERIFY(notice->detail());
    QCOMPARE(notice->detail()->text(), QDir::currentPath() + "/download/故事");
    QVERIFY(notice->detail()->isReadOnly());
    QTest::ignoreMessage(QtWarningMsg, qPrintable("nothing opens " + QDir::currentPath() + "/download/儿歌"));
    page->rows().at(1)->ui->openfile->click();
    // The same notice is reused and its line now shows the song folder.
    QTRY_COMPARE(notice->detail()->text(), QDir::currentPath() + "/download/儿歌");
    QCOMPARE(page->foldernotice(), notice);
}

void tst_downloadspage::failuresgathered()
{
    // Four downloads fail at once: one message, not modal, that gathers
    // them; once it is closed, the next failure opens a message of its own.
    for (int i = 1; i <= 5; ++i)
        QVERIFY(host.addfault(QStringLiteral("resource:/swf/9/%1.swf=404").arg(i)));
    scheduler = new threadmanager(page->board());
    scheduler->start();
    for (int i = 1; i <= 4; ++i)
        page->queuetask(item(itemkind::song, QStringLiteral("缺%1").arg(i), QStringLiteral("/swf/9/%1.swf").arg(i)));
    downloadwakeevent.set();
    QTRY_VERIFY(page->rows().isEmpty());
    popupdialog *notice = page->failurenotice();
    QVERIFY(notice && notice->isVisible());
    QVERIFY(!notice->isModal());
    QCOMPARE(openpopups(), 1);
    // Three names joined by 、 then the total: for example "下载失败：缺1、缺2、缺3等4个（服务器上没有这个文件）". The
    // names are matched by \d because they may come in any order.
    QVERIFY2(QRegularExpression("^下载失败：(缺\\d、){2}缺\\d等4个（服务器上没有这个文件）$")
                 .match(notice->findChild<QLabel *>("content")->text())
                 .hasMatch(),
             qPrintable(notice->findChild<QLabel *>("content")->text()));

    // Closing the notice clears the page's pointer to it, so the next failure starts a new one.
    notice->findChild<QPushButton *>("yes")->click();
    QTRY_VERIFY(!page->failurenotice());
    page->queuetask(item(itemkind::story, "又缺", "/swf/9/5.swf"));
    downloadwakeevent.set();
    QTRY_VERIFY(page->failurenotice() && page->failurenotice()->isVisible());
    QCOMPARE(page->failurenotice()->findChild<QLabel *>("content")->text(), QStringLiteral("下载失败：又缺（服务器上没有这个文件）"));
    // The new notice holds only its own failure, and it is still the one popup.
    QCOMPARE(openpopups(), 1);
}

void tst_downloadspage::pausebutton()
{
    // A drip keeps the transfer going long enough to pause it from the row.
    QVERIFY(host.addfault("resource:/swf/9/4.swf=drip:20"));
    scheduler = new threadmanager(page->board());
    scheduler->start();
    page->queuetask(item(itemkind::song, "暂停的歌", "/swf/9/4.swf"));
    downloadwakeevent.set();
    downloaditem *row = page->rows().first();
    QCOMPARE(row->ui->pause->text(), QStringLiteral("暂停"));
    QVERIFY(row->ui->pause->isVisibleTo(row));
    QTRY_VERIFY(row->state() == downloadtask::receiving);
    QCOMPARE(downloadslots.available(), 9);
    row->ui->pause->click();
    // Pausing is asynchronous: the button turns to 继续 once the transfer has stopped.
    QTRY_COMPARE(row->ui->pause->text(), QStringLiteral("继续"));
    // The slot is back for the others; the part stays.
    QCOMPARE(downloadslots.available(), 10);
    QCOMPARE(row->state(), int(downloadtask::paused));
    QVERIFY(QFileInfo(row->task()->partpath()).isFile());

    // Without the drip the resumed transfer finishes quickly.
    host.clearfaults();
    QSignalSpy recorded(row, &downloaditem::recorded);
    row->ui->pause->click();
    // Resuming changes the button text at once.
    QCOMPARE(row->ui->pause->text(), QStringLiteral("暂停"));
    QVERIFY(recorded.wait(10000));
    // A finished row has no pause button.
    QVERIFY(!row->ui->pause->isVisibleTo(row));
    QCOMPARE(row->ui->progressbar->value(), 100);
    QFile written(userlibrary::finddownload("/swf/9/4.swf").path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // File 4 is 1234571 bytes of 'e': the part kept over the pause and the rest fetched afterwards
    // must join into exactly that.
    QCOMPARE(written.readAll(), QByteArray(1234567 + 4, char('a' + 4)));
}

void tst_downloadspage::wholealbum()
{
    // "下载全部" of five tracks: two downloaded, one on the page already.
    QVERIFY(QDir(hosts.path()).mkpath("resource/mp3"));
    QList<ContentItem> album;
    for (int i = 1; i <= 5; ++i) {
        QFile file(hosts.filePath(QStringLiteral("resource/mp3/%1.mp3").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Track i is 5000 + i bytes of the digit i.
        file.write(QByteArray(5000 + i, char('0' + i)));
        album.append(item(itemkind::track, QStringLiteral("音频%1").arg(i), QStringLiteral("/mp3/%1.mp3").arg(i)));
    }
    finisheddownload(album.at(1), "two");
    finisheddownload(album.at(3), "four");
    // Tracks 2 and 4 are finished and track 5 is already a row; only 1 and 3 are new.
    page->queuetask(album.at(4));
    scheduler = new threadmanager(page->board());
    scheduler->start();

    QSignalSpy offered(page, &uidown::offered);
    QSignalSpy queued(page, &uidown::queuedall);
    page->offerall([album] { return std::optional<QList<ContentItem>>(album); });
    QVERIFY(offered.wait(5000));
    popupdialog *question = page->offerquestion();
    QVERIFY(question && question->isVisible());
    // 5 tracks, 2 downloaded and skipped, 1 already queued: 2 to download, and the count of the
    // queued one is not shown.
    QCOMPARE(question->findChild<QLabel *>("content")->text(), QStringLiteral("将下载2个内容（已下载2个将跳过），确定吗？"));
    question->accept();
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued.at(0).at(0).toInt(), 2);
    // Kept at once, made into rows on the following passes.
    QCOMPARE(downloadparts::list().size(), 3);
    QTRY_COMPARE(page->incomingcount(), 0);
    QStringList urls;
    for (downloaditem *row : page->rows())
        urls.append(row->url());
    // The row that already existed comes first, then the new tracks in album order.
    QCOMPARE(urls, (QStringList{"/mp3/5.mp3", "/mp3/1.mp3", "/mp3/3.mp3"}));
    // Tracks come from where the player asks for them, into their folder.
    for (int i : {1, 3, 5})
        QTRY_VERIFY_WITH_TIMEOUT(userlibrary::isdownloaded(QStringLiteral("/mp3/%1.mp3").arg(i)), 10000);
    // Tracks are requested under /mp3file/, and a finished track is never requested.
    QVERIFY(requested("/mp3file/mp3/1.mp3"));
    QVERIFY(!requested("/mp3file/mp3/2.mp3"));
    QCOMPARE(userlibrary::finddownload("/mp3/3.mp3").path, QDir::currentPath() + "/download/音频/音频3.mp3");
    // Each entry goes once its track has finished downloading.
    QTRY_VERIFY(downloadparts::list().isEmpty());

    // Offered again: nothing left to fetch, said as much.
    page->offerall([album] { return std::optional<QList<ContentItem>>(album); });
    QVERIFY(offered.wait(5000));
    QCOMPARE(page->offerquestion()->findChild<QLabel *>("content")->text(),
             QStringLiteral("没有需要下载的内容（已下载5个）。"));
    page->offerquestion()->accept();
    // Accepting this message queues nothing, so queuedall is not emitted again.
    QCOMPARE(queued.size(), 1);
}

void tst_downloadspage::continuesafterkill()
{
    // A client downloading (a slow host) is killed with SIGKILL; the next
    // start brings the row back and fetches only the rest.
    const QString url = QStringLiteral("/swf/9/6.swf");
    // File 6 is 1234573 bytes of 'g'.
    const QByteArray whole(1234567 + 6, char('a' + 6));
    // A slow drip, so the child is still mid-transfer when it is killed.
    QVERIFY(host.addfault("resource:/swf/9/6.swf=drip:2"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child needs no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The same test binary, dispatched by main to downloadchild with the working folder and the
    // url.
    child.start(QCoreApplication::applicationFilePath(), {"--download-child", work.path(), url});
    QVERIFY(child.waitForStarted());
    // Yields the one kept entry whose total matches the whole file, or a default entry, whose part
    // path is empty.
    auto facts = [&] {
        const QList<downloadparts::entry> kept = downloadparts::list();
        return kept.size() == 1 && kept.at(0).facts.total == whole.size() ? kept.at(0) : downloadparts::entry();
    };
    // Waits up to fifteen seconds for the child to have written at least 20 bytes of the part.
    QTRY_VERIFY_WITH_TIMEOUT(!facts().part.isEmpty() && QFileInfo(facts().part).size() >= 20, 15000);
    child.kill();
    QVERIFY(child.waitForFinished(5000));
    // A SIGKILL counts as a crash exit to QProcess.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QString part = facts().part;
    const qint64 have = QFileInfo(part).size();
    QVERIFY(have > 0);

    host.clearfaults();
    // Only requests made after the restart should count.
    log.clear();
    page->loaddownloads();
    // The fill brings the killed download back as a waiting row and sets the wake event.
    QCOMPARE(page->rows().size(), 1);
    downloaditem *row = page->rows().first();
    QCOMPARE(row->url(), url);
    QCOMPARE(row->state(), int(downloadtask::waiting));
    QVERIFY(downloadwakeevent.wait(0));
    downloadwakeevent.set();
    QSignalSpy recorded(row, &downloaditem::recorded);
    scheduler = new threadmanager(page->board());
    scheduler->start();
    QVERIFY(recorded.wait(15000));
    QFile written(userlibrary::finddownload(url).path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), whole);
    // The part is gone once the finished file is recorded.
    QVERIFY(!QFileInfo::exists(part));
    // One request after the start, for the rest (the killed one's line
    // may come late, with its fault).
    QStringList gets;
    for (const QString &line : std::as_const(log)) {
        // Lines carrying "fault=" are the killed child's request, logged while its fault was still
        // set.
        if (line.contains(" GET " + url + " ") && !line.contains("fault="))
            gets.append(line);
    }
    QCOMPARE(gets.size(), 1);
    // The one request got 206 for exactly the missing bytes: with 1000 bytes kept, 1233573 would
    // remain.
    QVERIFY2(gets.at(0).contains(QStringLiteral(" 206 %1").arg(whole.size() - have)), qPrintable(gets.at(0)));
}

// The client side of continuesafterkill: a downloads page in `folder` that
// queues `url` and runs until it is killed.
static int downloadchild(const QString &folder, const QString &url)
{
    // The child works in the test's temporary folder, so the download folder and part it leaves
    // behind are the ones the test then reads.
    QDir::setCurrent(folder);
    uidown page;
    threadmanager scheduler(page.board());
    scheduler.start();
    ContentItem it;
    it.dir = 9;
    it.cat = itemkind::song;
    it.name = QStringLiteral("被杀");
    it.url = url;
    page.queuetask(it);
    downloadwakeevent.set();
    // Runs until the test kills it; it is never meant to return normally.
    return QApplication::exec();
}

int main(int argc, char **argv)
{
    // The fallback is what this test checks; the file manager has a test of
    // its own.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    // Exactly three arguments after the program name select the child; any other command line runs
    // the tests.
    if (argc == 4 && QByteArray(argv[1]) == "--download-child")
        return downloadchild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    tst_downloadspage test;
    return testmain::run(&test, argc, argv);
}

#include "tst_downloadspage.moc"
