// The client with every host refusing connections: it starts, says it is
// offline, shows what is downloaded in the featured page's place and plays a
// downloaded item at once, without the advertisement page; then the hosts
// come back, and go again.

#include "app/widget.h"
#include "chrome/popupdialog.h"
#include "catalogue/griditem.h"
#include "catalogue/griditemarea.h"
#include "devhost.h"
#include "library/userlibrary.h"
#include "net/reachability.h"
#include "pages/uilocal.h"
#include "pages/uisearch.h"
#include "platform/processwide.h"
#include "playback/playercontroller.h"
#include "playback/uivideo.h"
#include "res/resources.h"
#include "tests/catalogue/testcatalogue.h"
#include "tests/web/moviefixtures.h"
#include "tests/web/webtestmain.h"
#include "web/browserview.h"
#include "web/flashcontrol.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPoint>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int loadtimeout = 30000;

const QString kept = QStringLiteral("/swf/9/1.swf");
const QString notkept = QStringLiteral("/swf/9/2.swf");

ContentItem song(const QString &name, const QString &url)
{
    ContentItem item;
    item.dir = 9;
    item.cat = itemkind::song;
    item.name = name;
    item.point = 9000 + int(url.size()) + int(name.size());
    item.time = QStringLiteral("2020-01-01 00000") + QString::number(name.size());
    item.url = url;
    item.pic = QStringLiteral("/pic/9/1.png");
    return item;
}

bool writefile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The messages the window shows, by their text (the dialog is a child of it).
QStringList shownmessages(const Widget *w)
{
    QStringList texts;
    for (popupdialog *dialog : w->findChildren<popupdialog *>()) {
        if (dialog->isVisible())
            texts << dialog->findChild<QLabel *>(QStringLiteral("content"))->text();
    }
    return texts;
}

void closemessages(const Widget *w)
{
    for (popupdialog *dialog : w->findChildren<popupdialog *>())
        dialog->accept();
}

griditem *tileof(Widget *w, const QString &url)
{
    griditemarea *page = w->currentcategorypage();
    for (griditem *tile : page ? page->tiles : QList<griditem *>()) {
        if (tile->url == url)
            return tile;
    }
    return nullptr;
}

} // namespace

class tst_offline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void offlinestartandback();

private:
    QTemporaryDir home;
    QTemporaryDir root;
    devhost hosts;
    devhost::portlist ports{};
    QString startdir;
    QString keptpath;
};

void tst_offline::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY2(!flashcontrol::ruffledirectory().isEmpty(), "run npm ci first: Ruffle is missing");
    QVERIFY(home.isValid() && root.isValid());
    for (const char *folder : {"portal", "resource", "image", "update"})
        QVERIFY(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
    QVERIFY(writefile(root.filePath(QStringLiteral("update/soft.html")),
                      "<html><head><title>featured</title></head><body>featured</body></html>"));
    QVERIFY(writefile(root.filePath(QStringLiteral("resource") + notkept), moviefixtures::plain(30)));

    // The hosts' addresses, then nobody listening there: every request is
    // refused, as with the hosts stopped.
    hosts.setlogfile(root.filePath(QStringLiteral("devhost.log")));
    QVERIFY2(hosts.start(root.path()), qPrintable(hosts.errorstring()));
    for (const QString &line : hosts.environment()) {
        const qsizetype at = line.indexOf(u'=');
        qputenv(line.left(at).toLatin1().constData(), line.mid(at + 1).toUtf8());
    }
    for (int h = 0; h < devhost::hostcount; ++h)
        ports[std::size_t(h)] = hosts.port(devhost::host(h));
    hosts.stop();

    startdir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(home.path()));
    QVERIFY(writecatalogue({{9, itemkind::song, QStringLiteral("tongyaohead")}},
                           {song(QStringLiteral("下载了的"), kept), song(QStringLiteral("没下载"), notkept)}));
    QVERIFY(QDir().mkdir(QStringLiteral("cache")));
    QVERIFY(writefile(uivideo::placeholdermovie(), moviefixtures::plain(45)));
    // Downloaded before, as a finished download records it.
    keptpath = QDir::current().absoluteFilePath(QStringLiteral("download/儿歌/下载了的.swf"));
    QVERIFY(writefile(keptpath, moviefixtures::plain(600)));
    userlibrary::createuserdb();
    const ContentItem item = song(QStringLiteral("下载了的"), kept);
    QVERIFY(userlibrary::adddownload(item.dir, item.cat, item.name, item.point, item.time, item.url, item.pic,
                                     keptpath));
}

void tst_offline::cleanupTestCase()
{
    hosts.stop();
    QDir::setCurrent(startdir);
}

void tst_offline::offlinestartandback()
{
    movieloadedevent.reset();
    auto w = std::make_unique<Widget>();
    w->startprogressthread();
    // A portal that cannot be reached leaves the advertisements on.
    w->controller()->setadvertisements(true);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->startreachability();

    // The start does not wait for the probe; its refusal makes it offline.
    QVERIFY(!w->offline());
    WAIT_VERIFY(w->offline(), 10000);
    QVERIFY(w->offlinebanner()->isVisible());
    QCOMPARE(w->offlinebanner()->text(), QStringLiteral("离线模式"));
    QCOMPARE(w->shownmainpage(), mainpage::localsoft);
    QCOMPARE(w->offlinefeaturedpage()->tiles()->count(0), 1);
    QCOMPARE(w->offlinefeaturedpage()->tiles()->itemat(0, 0).url, kept);

    WAIT_VERIFY(w->categoriesready(), 10000);
    w->on_tongyaobutton_clicked();
    griditem *keptile = nullptr;
    griditem *othertile = nullptr;
    WAIT_VERIFY((keptile = tileof(w.get(), kept)) && (othertile = tileof(w.get(), notkept)), 10000);
    WAIT_VERIFY(othertile->needsnetwork(), 5000);
    QVERIFY(!keptile->needsnetwork());

    // Not downloaded: it only says so, and the player is left alone.
    QTest::mouseClick(othertile, Qt::LeftButton, {}, QPoint(20, 20));
    WAIT_VERIFY(!shownmessages(w.get()).isEmpty(), 5000);
    QCOMPARE(shownmessages(w.get()), QStringList{QStringLiteral("需要联网")});
    QVERIFY(w->playerpage()->flash()->movie().isEmpty());
    closemessages(w.get());
    QCOMPARE(w->shownmainpage(), mainpage::categorystack);

    // Downloaded: it plays its file at once, no advertisement page first.
    uivideo *video = w->playerpage();
    QTest::mouseClick(keptile, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!w->controller()->countingdown() || w->controller()->countdownleft() == 0);
    WAIT_COMPARE(video->flash()->movie(), keptpath, 5000);
    QVERIFY(!w->controller()->countingdown());
    QVERIFY(video->countdownlabel()->isHidden());
    QVERIFY(video->loadingview()->requestedurl().isEmpty());
    QCOMPARE(w->shownmainpage(), mainpage::video);
    WAIT_COMPARE(video->flash()->PercentLoaded(), 100, loadtimeout);
    QVERIFY(shownmessages(w.get()).isEmpty());

    // The hosts come back: the next probe finds them (it is not waited
    // for here), the banner goes and the featured page is the host's.
    QVERIFY2(hosts.start(root.path(), ports), qPrintable(hosts.errorstring()));
    w->hostreach()->due();
    WAIT_VERIFY(!w->offline(), 10000);
    QVERIFY(w->offlinebanner()->isHidden());
    QVERIFY(!w->controller()->offline());
    w->on_jinpinbutton_clicked();
    QCOMPARE(w->shownmainpage(), mainpage::soft);
    WAIT_COMPARE(w->featuredview()->title(), QStringLiteral("featured"), loadtimeout);

    // And go again: the next request that reaches nobody has them probed.
    hosts.stop();
    w->on_tongyaobutton_clicked();
    QVERIFY(!tileof(w.get(), notkept)->needsnetwork());
    w->setplaylist({{QStringLiteral("没下载"), notkept}}, 0);
    w->play(0);
    WAIT_VERIFY(w->offline(), 10000);
    QVERIFY(w->offlinebanner()->isVisible());
    w->on_tongyaobutton_clicked();
    WAIT_VERIFY(tileof(w.get(), notkept)->needsnetwork(), 5000);
}

int main(int argc, char **argv)
{
    // As in the program: the movie scheme is known before the application exists.
    registerflashscheme();
    QApplication app(argc, argv);
    sunnyleaf_initresources();
    tst_offline test;
    return testmain::run(&test, argc, argv);
}
#include "tst_offline.moc"
