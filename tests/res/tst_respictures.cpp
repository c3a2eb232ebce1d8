// Every compiled-in picture loads under both spellings that style sheets use,
// with the size its widget expects; sprites are two button-sized halves.

#include "res/resources.h"
#include "tests/testmain.h"

#include <QDirIterator>
#include <QImage>
#include <QSet>
#include <QTest>

namespace {

// w × h is the widget size; for a sprite the file is twice as wide.
struct Expected {
    // Relative to the resource root ":/res/". It also serves as the data tag of each row of loads.
    const char *path;
    int w;
    int h;
    // A sprite holds two button-sized halves side by side. For example, menu.png at 37 × 24 must
    // load as 74 × 24.
    bool sprite;
};

// Each entry is one row of loads and one name that nothingUnexpected accepts. A new picture added
// to the resources needs an entry here, or nothingUnexpected fails.
const Expected expected[] = {
    {"titlebutton/topup.png", 32, 20, false},
    {"titlebutton/topdown.png", 32, 91, false},
    {"titlebutton/logo.png", 240, 20, false},
    {"titlebutton/menu.png", 37, 24, true},
    {"titlebutton/min.png", 37, 24, true},
    {"titlebutton/maxnormal.png", 37, 24, true},
    {"titlebutton/close.png", 37, 24, true},
    {"titlebutton/footer.png", 32, 40, false},
    {"titlebutton/setuptop.png", 32, 40, false},
    {"titlebutton/popuptitle.png", 32, 31, false},
    {"titlebutton/cancelbg.png", 32, 40, false},
    {"titlebutton/popupicon.png", 45, 45, false},
    {"toolbutton/logo.png", 200, 80, false},
    {"toolbutton/curplay.png", 62, 77, true},
    {"toolbutton/jinpin.png", 62, 77, true},
    {"toolbutton/yinyue.png", 62, 77, true},
    {"toolbutton/gushi.png", 62, 77, true},
    {"toolbutton/zhishi.png", 62, 77, true},
    {"toolbutton/youxi.png", 62, 77, true},
    {"toolbutton/xiazai.png", 62, 77, true},
    {"toolbutton/search.png", 32, 24, false},
    {"toolbutton/origin.png", 145, 80, false},
    {"toolbutton/gameorigin.png", 75, 75, false},
    {"listicon/1.png", 190, 34, false},
    {"listicon/2.png", 190, 34, false},
    {"listicon/1.1.png", 18, 18, false},
    {"listicon/1.2.png", 18, 18, false},
    {"listicon/1.3.png", 18, 18, false},
    {"listicon/1.41.png", 35, 18, false},
    {"listicon/1.42.png", 35, 18, false},
    {"listicon/1.51.png", 35, 18, false},
    {"listicon/1.52.png", 35, 18, false},
    {"listicon/1.61.png", 35, 18, false},
    {"listicon/1.62.png", 35, 18, false},
    {"listicon/heart.png", 64, 64, false},
    {"listicon/shouchang.jpg", 400, 280, false},
    {"listicon/xiazai.jpg", 400, 280, false},
    {"listicon/collect.png", 15, 18, false},
    {"listicon/download.png", 15, 18, false},
    {"listicon/playlist.png", 14, 12, false},
    {"listicon/progress.png", 12, 12, false},
    {"listicon/play.gif", 55, 22, false},
    {"listicon/openfile.png", 87, 22, false},
    {"listicon/quit.png", 9, 9, false},
    {"panelbutton/play.png", 43, 39, true},
    {"panelbutton/pause.png", 43, 39, true},
    {"panelbutton/previous.png", 43, 39, true},
    {"panelbutton/next.png", 43, 39, true},
    {"panelbutton/voice.png", 22, 26, true},
    {"panelbutton/collect.png", 26, 26, true},
    {"panelbutton/collected.png", 26, 26, true},
    {"panelbutton/full.png", 26, 26, true},
    {"panelbutton/playlist.png", 26, 26, true},
    {"panelbutton/onecircle.png", 26, 30, true},
    {"panelbutton/listcircle.png", 26, 30, true},
    {"panelbutton/random.png", 26, 30, true},
    {"panelbutton/panelbg.png", 32, 39, false},
    {"panelbutton/playlistback.png", 32, 40, false},
    {"panelbutton/01.png", 20, 20, true},
    {"panelbutton/02.png", 20, 20, true},
    {"panelbutton/03.png", 20, 20, true},
    {"panelbutton/chuck.jpg", 24, 24, false},
    {"panelbutton/up.png", 11, 12, false},
    {"panelbutton/down.png", 11, 12, false},
    {"panelbutton/mp3collect.png", 16, 16, false},
    {"panelbutton/mp3collect2.png", 16, 16, false},
    {"panelbutton/mp3add.png", 16, 16, false},
    {"panelbutton/mp3play.png", 16, 16, false},
};

} // namespace

class tst_respictures : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first row, so the resources are set up before any picture is looked up.
    void initTestCase() { sunnyleaf_initresources(); }

    void loads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        // A sprite's width doubles: play.png at 43 × 39 expects 86 × 39. A plain picture such as
        // logo.png at 240 × 20 stays 240 × 20.
        for (const Expected &e : expected)
            QTest::newRow(e.path) << QString::fromLatin1(e.path)
                                  << QSize(e.sprite ? 2 * e.w : e.w, e.h);
    }

    void loads()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        // Style sheets name pictures both as ":/res/…" and ":res/…". Each spelling must load and
        // have the same size.
        for (const QString &spelling : {":/res/" + path, ":res/" + path}) {
            const QImage img(spelling);
            // The failure message names the spelling that did not load.
            QVERIFY2(!img.isNull(), qPrintable(spelling));
            QCOMPARE(img.size(), size);
        }
    }

    // A picture in the tree that nobody expects is a misspelt or stale name.
    void nothingUnexpected()
    {
        QSet<QString> known;
        // Only the ":/res/" spelling goes in the set, since the iterator below reports paths built
        // from its ":/res" start.
        for (const Expected &e : expected)
            known.insert(":/res/" + QString::fromLatin1(e.path));
        // Walks every subfolder, and lists files only, so folder entries are never checked against
        // the table.
        QDirIterator it(":/res", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Only extra files are caught here. An expected picture that is missing fails in loads
            // instead.
            QVERIFY2(known.contains(file), qPrintable(file));
        }
    }
};

// A QCoreApplication is enough, because pictures are only read into QImage and never shown.
SUNNYLEAF_TEST_GUILESS_MAIN(tst_respictures)
#include "tst_respictures.moc"
