// The update dialog and the window's update button against the loopback
// update host: the version check, the notes, the catalogue, the program and
// its signature, and what a host that never answers leaves behind.

#include "app/widget.h"
#include "tests/hostlog.h"
#include "tests/testfiles.h"
#include "chrome/popupdialog.h"
#include "devhost.h"
#include "net/netpolicy.h"
#include "report/trailer.h"
#include "res/resources.h"
#include "tests/catalogue/testcatalogue.h"
#include "update/releasesignature.h"
#include "update/selfupdate.h"
#include "update/threadupdatewidget.h"
#include "update/updatecheck.h"
#include "web/flashcontrol.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSize>
#include <QTest>
#include <QVBoxLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <memory>

namespace {

// Drives threadupdatewidget end to end against a devhost serving files from a temporary folder.
// Each case writes what the update host serves, makes a dialog for a program with a trailer, calls
// run(), waits on the dialog's signals, then checks stage, status text, buttons, files left in the
// working folder and the host's request log. init builds a fresh root per case, starts the host,
// points both host variables at it and shortens the pauses. cleanup deletes dialogs and popups,
// stops the host and restores limits and pauses. Faults added to the host stall, reset, truncate,
// drip or never end a reply.
const QByteArray code = QByteArray::fromHex("00112233445566778899aabbccddeeff");
// Empty in builds without the key, which makes init skip every case.
const QString privatekey = QStringLiteral(SUNNYLEAF_TEST_PRIVATE_KEY);
// The status text after a refreshed catalogue with no program to fetch.
const QString completion = QStringLiteral("列表更新完成，当前主程序已是最新版本！");

// The flow's pauses cut short: the cases check what the steps do, and
// realpauses() how long the program waits between them.
updatecheck::pauses shortpauses()
{
    // A default pauses holds the program's own lengths, which realpauses and updatebutton rely on;
    // shortpauses changes only these five.
    updatecheck::pauses p;
    p.afterbutton = 50;
    p.afterstart = 50;
    p.beforecatalogue = 20;
    p.beforeprogram = 40;
    p.afterquestion = 40;
    return p;
}

// A catalogue of some rows, as the update host serves it.
QByteArray servedcatalogue(int rows)
{
    // writecatalogue writes Data.db into the current folder, so it runs in a scratch folder and
    // the working folder is restored before reading the result.
    QTemporaryDir dir;
    const QString here = QDir::currentPath();
    QDir::setCurrent(dir.path());
    writecatalogue({{1, itemkind::song, QStringLiteral("tongyao")}}, makeitems(1, itemkind::song, rows));
    QDir::setCurrent(here);
    // The scratch folder is removed on return; the bytes are read first.
    return readall(dir.filePath(QStringLiteral("Data.db")));
}

// A part of a form by its object name.
QPushButton *button(QWidget *form, const char *name)
{
    // Each finder returns null when the form has no such child, so a renamed part fails the
    // QVERIFY or crashes the case that uses it.
    return form->findChild<QPushButton *>(QString::fromLatin1(name));
}
QLabel *label(QWidget *form, const char *name)
{
    return form->findChild<QLabel *>(QString::fromLatin1(name));
}
QProgressBar *bar(QWidget *form)
{
    return form->findChild<QProgressBar *>(QStringLiteral("progressBar"));
}
QVBoxLayout *contentlayout(QWidget *form)
{
    return form->findChild<QVBoxLayout *>(QStringLiteral("contentlayout"));
}

// Only visible top-level popups count, so a hidden one never shows up in the counts.
QList<popupdialog *> popups()
{
    QList<popupdialog *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = qobject_cast<popupdialog *>(w); p && p->isVisible())
            found.append(p);
    }
    return found;
}

} // namespace

class tst_updateflow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void versions_data();
    void versions();
    void notes();
    void catalogues_data();
    void catalogues();
    void neveranswers_data();
    void neveranswers();
    void failures_data();
    void failures();
    void programs_data();
    void programs();
    void changedbeforeswap();
    void deletedwhilerunning();
    void hiddencheck_data();
    void hiddencheck();
    void packagedprogram_data();
    void packagedprogram();
    void updatebutton();
    void realpauses();

private:
    // Created fresh in init and dropped in cleanup, so no file outlives a case.
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<devhost> host;
    QString program;
    // Maps a request path to the file the update host serves from the root's hosts/update folder.
    QString served(const QString &path) const { return root->filePath(QStringLiteral("hosts/update") + path); }
    QString home() const { return root->filePath(QStringLiteral("home")); }
    void serveprogram(const QByteArray &bytes, const QByteArray &signature);
    void servecatalogue(const QByteArray &body, const QByteArray &signature);
    // Every line the host logs during the case, read by loggedget to tell which paths were
    // fetched.
    QStringList log;
    threadupdatewidget *dialog(bool shown);
    // Every dialog made through dialog(); cleanup deletes them, so a case that deletes one itself
    // must remove it here first.
    QList<threadupdatewidget *> made;
};

void tst_updateflow::initTestCase()
{
    // The notes cases serve GBK text; without the codec they could not build it.
    QVERIFY(QStringEncoder("GBK").isValid());
}

void tst_updateflow::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    QVERIFY(QDir().mkpath(home()));
    // Data.tmp and Data.tmp.part are relative names, so they land in home.
    QVERIFY(QDir::setCurrent(home()));
    // The portal's loading page, without the "404-" marker, keeps advertisements on by default.
    QVERIFY(writefile(root->filePath(QStringLiteral("hosts/portal/desk/adm/loading.html")), "<html>loading</html>"));
    // A kept catalogue is a signed one.
    if (privatekey.isEmpty())
        QSKIP("this build has no private release key");
    // The same version as the program's trailer, so by default no program is offered.
    QVERIFY(writefile(served(QStringLiteral("/versionnew.txt")), "1.0.0.0"));
    const QByteArray catalogue = servedcatalogue(200);
    servecatalogue(catalogue, releasesignature::sign(catalogue, privatekey));
    // The program being updated: some bytes and its trailer.
    program = root->filePath(QStringLiteral("program/prog"));
    // 20000 bytes and a 32-byte trailer; cases check the program stays 20032 bytes until a swap.
    QVERIFY(writefile(program, QByteArray(20000, 'o') + maketrailer("chan0001", "1.0.0.0", code)));
    host = std::make_unique<devhost>();
    host->setlogfile(root->filePath(QStringLiteral("devhost.log")));
    log.clear();
    connect(host.get(), &devhost::logged, this, [this](const QString &line) { log.append(line); });
    QVERIFY2(host->start(root->filePath(QStringLiteral("hosts"))), qPrintable(host->errorstring()));
    // The dialogs take the update and portal hosts from these variables, set before any dialog is
    // made.
    qputenv("SUNNYLEAF_UPDATE_HOST", host->baseurl(devhost::update).toUtf8());
    qputenv("SUNNYLEAF_PORTAL_HOST", host->baseurl(devhost::portal).toUtf8());
    updatecheck::setpauses(shortpauses());
}

void tst_updateflow::cleanup()
{
    qDeleteAll(made);
    made.clear();
    // Questions a case left open would stay on screen into the next case.
    for (popupdialog *p : popups())
        delete p;
    host.reset();
    // The working folder is left before the root holding it is removed.
    QDir::setCurrent(QDir::tempPath());
    root.reset();
    // Restores the update limits that neveranswers, failures and updatebutton lower.
    setlimits(netkind::update, {30000, 30 * 60000, 512ll << 20, QNetworkRequest::SameOriginRedirectPolicy, 5});
    updatecheck::setpauses({});
}

threadupdatewidget *tst_updateflow::dialog(bool shown)
{
    // setprogram comes before show and run, so the trailer the flow reads is the test program's.
    auto *d = new threadupdatewidget(0);
    d->setprogram(program);
    made.append(d);
    if (shown)
        d->show();
    return d;
}

void tst_updateflow::servecatalogue(const QByteArray &body, const QByteArray &signature)
{
    QVERIFY(writefile(served(QStringLiteral("/Data.db")), body));
    // A null signature removes the .sig init served, so the host has none; an empty but non-null
    // one would still be written.
    if (signature.isNull())
        QFile::remove(served(QStringLiteral("/Data.db.sig")));
    else
        QVERIFY(writefile(served(QStringLiteral("/Data.db.sig")), signature));
}

void tst_updateflow::serveprogram(const QByteArray &bytes, const QByteArray &signature)
{
    QVERIFY(writefile(served(QStringLiteral("/sunnyleafnew")), bytes));
    // Init serves no program, so a null signature simply leaves none on the host.
    if (!signature.isNull())
        QVERIFY(writefile(served(QStringLiteral("/sunnyleafnew.sig")), signature));
}

void tst_updateflow::form()
{
    threadupdatewidget *d = dialog(true);
    QCOMPARE(d->size(), QSize(320, 215));
    // Sub-window, frameless, on top (0x40812); a window without parent also gets Qt::Window.
    QCOMPARE(int(d->windowFlags()) & ~int(Qt::Window), 0x40812);
    QVERIFY(button(d, "confirm")->isHidden());
    QVERIFY(button(d, "close2")->isVisible());
    QCOMPARE(label(d, "check")->text(), QStringLiteral("正在检查更新..."));
    QCOMPARE(bar(d)->maximum(), 1000);
    // Three items before any notes: the status line, a spacer and the bar.
    QCOMPARE(contentlayout(d)->count(), 3);
    for (const char *name : {"verticalLayout", "widget", "label", "close1", "widget_2", "contentlayout", "check",
                             "progressBar", "widget_3", "horizontalLayout", "confirm", "close2"})
        QVERIFY2(d->findChild<QObject *>(QString::fromLatin1(name)), name);
    // close1 only hides the dialog; made still owns it.
    button(d, "close1")->click();
    QVERIFY(d->isHidden());
    // The loading page decides the advertisements without run().
    QSignalSpy ads(d, &threadupdatewidget::advertisementsdecided);
    // Never shown and never run: the advertisement decision comes from constructing the dialog.
    auto *other = dialog(false);
    QSignalSpy otherads(other, &threadupdatewidget::advertisementsdecided);
    QVERIFY(otherads.wait(10000));
    QCOMPARE(otherads.first().first().toBool(), true);
    // The marker now sits past index 1, so the next dialog turns advertisements off.
    QVERIFY(writefile(root->filePath(QStringLiteral("hosts/portal/desk/adm/loading.html")), "<h2>404- gone</h2>"));
    auto *third = dialog(false);
    QSignalSpy thirdads(third, &threadupdatewidget::advertisementsdecided);
    QVERIFY(thirdads.wait(10000));
    QCOMPARE(thirdads.first().first().toBool(), false);
}

void tst_updateflow::versions_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("offered");
    QTest::newRow("equal") << QByteArray("1.0.0.0") << true << false;
    QTest::newRow("newer") << QByteArray("1.0.0.1") << true << true;
    // Signed as it is, an older release is already behind: never fetched.
    QTest::newRow("older") << QByteArray("0.9.0.0") << true << false;
    QTest::newRow("not four numbers") << QByteArray("1.0.0.a") << true << false;
    QTest::newRow("with line break") << QByteArray("1.0.0.1\n") << true << false;
    QTest::newRow("six characters") << QByteArray("1.0.0.") << true << false;
    QTest::newRow("empty reply") << QByteArray() << true << false;
    QTest::newRow("missing file") << QByteArray() << false << false;
}

void tst_updateflow::versions()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, present);
    QFETCH(bool, offered);
    if (present)
        QVERIFY(writefile(served(QStringLiteral("/versionnew.txt")), version));
    else
        QVERIFY(QFile::remove(served(QStringLiteral("/versionnew.txt"))));
    // The host's program is correctly signed as the version it names.
    const QByteArray bytes(50000, 'n');
    // The program is signed as the version served, so the version decision alone decides the
    // outcome.
    serveprogram(bytes, releasesignature::signprogram(bytes, QString::fromUtf8(version), privatekey));
    threadupdatewidget *d = dialog(true);
    QSignalSpy ended(d, &threadupdatewidget::catalogueended);
    QSignalSpy offers(d, &threadupdatewidget::confirmoffered);
    d->run();
    QVERIFY(ended.wait(15000));
    QCOMPARE(d->programupdate(), offered);
    // The catalogue is refreshed either way.
    QCOMPARE(readall(QStringLiteral("Data.tmp")), readall(served(QStringLiteral("/Data.db"))));
    if (!offered) {
        QCOMPARE(d->statustext(), completion);
        QVERIFY(button(d, "confirm")->isVisible());
        QVERIFY(button(d, "close2")->isHidden());
        QCOMPARE(d->currentstage(), threadupdatewidget::stage::done);
        // With no newer program the notes and the program are never requested, and nothing is
        // written beside the program.
        QVERIFY(!loggedget(log, QStringLiteral("/updatecontent.txt")));
        QVERIFY(!loggedget(log, QStringLiteral("/sunnyleafnew")));
        QVERIFY(!QFile::exists(selfupdate::downloadpath(program)));
        // Enter on the button that came in answers the dialog, as Space does.
        QTest::keyClick(button(d, "confirm"), Qt::Key_Return);
        QVERIFY(d->isHidden());
    } else {
        QVERIFY(offers.wait(10000));
        QCOMPARE(d->currentstage(), threadupdatewidget::stage::confirming);
        // When offered, the program is fetched and verified before the confirm, lying at the
        // download path.
        QCOMPARE(readall(selfupdate::downloadpath(program)), bytes);
    }
}

void tst_updateflow::notes()
{
    QVERIFY(writefile(served(QStringLiteral("/versionnew.txt")), "1.0.0.1"));
    QStringEncoder gbk("GBK");
    // The final blank line becomes a third note of only a line break.
    const QByteArray text = gbk.encode(QStringLiteral("新增儿歌二十首\n修复了播放卡顿\n\n"));
    QVERIFY(writefile(served(QStringLiteral("/updatecontent.txt")), text));
    threadupdatewidget *d = dialog(true);
    QSignalSpy ended(d, &threadupdatewidget::catalogueended);
    d->run();
    QVERIFY(ended.wait(15000));
    QCOMPARE(d->notes(), (QStringList{QStringLiteral("新增儿歌二十首\n"), QStringLiteral("修复了播放卡顿\n"),
                                      QStringLiteral("\n")}));
    // Numbered, in order, under the status line and above the spacer and the bar.
    QLayout *layout = contentlayout(d);
    // Six items: the status line, three notes, the spacer and the bar.
    QCOMPARE(layout->count(), 6);
    QCOMPARE(layout->itemAt(0)->widget(), label(d, "check"));
    const QStringList expected{QStringLiteral("1.新增儿歌二十首\n"), QStringLiteral("2.修复了播放卡顿\n"),
                               QStringLiteral("3.\n")};
    for (int i = 0; i < 3; ++i) {
        auto *label = qobject_cast<QLabel *>(layout->itemAt(i + 1)->widget());
        QVERIFY(label);
        QCOMPARE(label->text(), expected.at(i));
        // Each note label is a fixed 12 pixels high.
        QCOMPARE(label->height(), 12);
    }
    QCOMPARE(layout->itemAt(5)->widget(), bar(d));
}

void tst_updateflow::catalogues_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("signature"); // 0 of the body, 1 of other bytes, 2 none, 3 of another length
    QTest::addColumn<bool>("kept");
    const QByteArray valid = servedcatalogue(200);
    QTest::newRow("signed catalogue") << valid << 0 << true;
    // Signed but no catalogue: the content is checked too.
    QTest::newRow("9999 bytes") << valid.left(9999) << 0 << false;
    QTest::newRow("cut short") << valid.left(valid.size() - 4096) << 0 << false;
    QByteArray html = "<html><body><h1>Service unavailable</h1>";
    html += QByteArray(20000, ' ') + "</body></html>";
    QTest::newRow("HTML page") << html << 0 << false;
    QTest::newRow("unsigned") << valid << 2 << false;
    QTest::newRow("signature of another catalogue") << valid << 1 << false;
    QTest::newRow("signature of another length") << valid << 3 << false;
}

void tst_updateflow::catalogues()
{
    QFETCH(QByteArray, body);
    QFETCH(int, signature);
    QFETCH(bool, kept);
    // Every body is at least 9999 bytes, so no row is refused for size before its signature is
    // checked.
    QVERIFY(body.size() >= 9999);
    // Indexed by the row's column: a signature of the body, of a 5-row catalogue, none, and 100
    // bytes of filler.
    const QByteArray signatures[] = {releasesignature::sign(body, privatekey), releasesignature::sign(servedcatalogue(5), privatekey),
                                     QByteArray(), QByteArray(100, 's')};
    servecatalogue(body, signatures[signature]);
    // A catalogue waiting from an earlier check stays unless a valid one replaces it.
    const QByteArray earlier = servedcatalogue(5);
    // A catalogue from an earlier check, distinct from any served body.
    QVERIFY(writefile(QStringLiteral("Data.tmp"), earlier));
    threadupdatewidget *d = dialog(true);
    QSignalSpy ended(d, &threadupdatewidget::catalogueended);
    QSignalSpy progress(bar(d), &QProgressBar::valueChanged);
    d->run();
    QVERIFY(ended.wait(15000));
    QCOMPARE(readall(QStringLiteral("Data.tmp")), kept ? body : earlier);
    // The partial file is gone whether the catalogue was kept or refused.
    QVERIFY(!QFile::exists(QStringLiteral("Data.tmp.part")));
    // A catalogue thrown away is a failed update, not a finished one.
    QCOMPARE(d->statustext(), kept ? completion : threadupdatewidget::checkfailedtext());
    QCOMPARE(d->currentstage(), kept ? threadupdatewidget::stage::done : threadupdatewidget::stage::failed);
    QCOMPARE(button(d, "confirm")->isVisible(), kept);
    QCOMPARE(button(d, "close2")->isVisible(), !kept);
    QVERIFY(!progress.isEmpty());
    // The bar ends full even when the catalogue is refused.
    QCOMPARE(bar(d)->value(), 1000);
}

void tst_updateflow::neveranswers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("version");
    QTest::newRow("version") << "/versionnew.txt" << QByteArray("1.0.0.1");
    // The notes are fetched only for a newer version, so that row serves 1.0.0.1.
    QTest::newRow("notes") << "/updatecontent.txt" << QByteArray("1.0.0.1");
    QTest::newRow("catalogue") << "/Data.db" << QByteArray("1.0.0.0");
    QTest::newRow("catalogue signature") << "/Data.db.sig" << QByteArray("1.0.0.0");
}

void tst_updateflow::neveranswers()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, version);
    QVERIFY(writefile(served(QStringLiteral("/versionnew.txt")), version));
    QVERIFY(writefile(served(QStringLiteral("/updatecontent.txt")), "x\n"));
    // The chosen path is held back far beyond any wait in this case.
    QVERIFY(host->addfault(QStringLiteral("update:") + path + QStringLiteral("=delay:600000")));
    // With the lowered limits the stalled request must end in failure within the wait below.
    setlimits(netkind::update, {400, 3000, 512ll << 20, QNetworkRequest::SameOriginRedirectPolicy, 5});
    threadupdatewidget *d = dialog(true);
    QSignalSpy ended(d, &threadupdatewidget::catalogueended);
    QSignalSpy failed(d, &threadupdatewidget::failed);
    d->run();
    QVERIFY(failed.wait(15000));
    // catalogueended is emitted once even when the flow fails.
    QCOMPARE(ended.size(), 1);
    QCOMPARE(d->currentstage(), threadupdatewidget::stage::failed);
    QCOMPARE(d->statustext(), threadupdatewidget::checkfailedtext());
    QVERIFY(button(d, "close2")->isVisible());
    QVERIFY(!d->working());
    // A stall at any of these steps leaves no catalogue, whole or partial.
    QVERIFY(!QFile::exists(QStringLiteral("Data.tmp")));
    QVERIFY(!QFile::exists(QStringLiteral("Data.tmp.part")));
}

void tst_updateflow::failures_data()
{
    // What fails where, and the text the dialog ends with.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("text");
    // Three endings: the check failed, the program download failed, or the program did not verify.
    const QString check = threadupdatewidget::checkfailedtext();
    const QString program = threadupdatewidget::programfailedtext();
    const QString problem = threadupdatewidget::problemtext();
    QTest::newRow("version cut off") << "update:/versionnew.txt=reset" << QByteArray("1.0.0.0") << check;
    QTest::newRow("notes cut off") << "update:/updatecontent.txt=reset" << QByteArray("1.0.0.1") << check;
    QTest::newRow("no catalogue") << "update:/Data.db=404" << QByteArray("1.0.0.0") << check;
    QTest::newRow("catalogue cut off") << "update:/Data.db=reset" << QByteArray("1.0.0.0") << check;
    QTest::newRow("catalogue cut short") << "update:/Data.db=truncate" << QByteArray("1.0.0.0") << check;
    QTest::newRow("catalogue of 2 GiB") << "update:/Data.db=huge" << QByteArray("1.0.0.0") << check;
    QTest::newRow("catalogue without end") << "update:/Data.db=endless" << QByteArray("1.0.0.0") << check;
    QTest::newRow("no catalogue signature") << "update:/Data.db.sig=404" << QByteArray("1.0.0.0") << check;
    QTest::newRow("catalogue signature cut off") << "update:/Data.db.sig=reset" << QByteArray("1.0.0.0") << check;
    QTest::newRow("catalogue signature without end") << "update:/Data.db.sig=endless" << QByteArray("1.0.0.0") << check;
    QTest::newRow("no program") << "update:/sunnyleafnew=404" << QByteArray("1.0.0.1") << program;
    QTest::newRow("program cut short") << "update:/sunnyleafnew=truncate" << QByteArray("1.0.0.1") << program;
    QTest::newRow("program without end") << "update:/sunnyleafnew=endless" << QByteArray("1.0.0.1") << program;
    // A missing or broken program signature counts as a verification problem, not a download
    // failure.
    QTest::newRow("no program signature") << "update:/sunnyleafnew.sig=404" << QByteArray("1.0.0.1") << problem;
    QTest::newRow("program signature cut off") << "update:/sunnyleafnew.sig=reset" << QByteArray("1.0.0.1") << problem;
}

void tst_updateflow::failures()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, version);
    QFETCH(QString, text);
    QVERIFY(writefile(served(QStringLiteral("/versionnew.txt")), version));
    QVERIFY(writefile(served(QStringLiteral("/updatecontent.txt")), "x\n"));
    const QByteArray bytes(50000, 'n');
    // Signed as the served version, so only the injected fault can end the flow.
    serveprogram(bytes, releasesignature::signprogram(bytes, QString::fromLatin1(version), privatekey));
    QVERIFY(host->addfault(fault));
    // A few megabytes stand for the half gigabyte a host without end would send.
    setlimits(netkind::update, {30000, 60000, 4ll << 20, QNetworkRequest::NoLessSafeRedirectPolicy, 5});
    threadupdatewidget *d = dialog(true);
    QSignalSpy ended(d, &threadupdatewidget::catalogueended);
    QSignalSpy failed(d, &threadupdatewidget::failed);
    QSignalSpy offers(d, &threadupdatewidget::confirmoffered);
    d->run();
    QVERIFY(failed.wait(20000));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), text);
    QCOMPARE(d->statustext(), text);
    QCOMPARE(d->currentstage(), threadupdatewidget::stage::failed);
    QCOMPARE(ended.size(), 1);
    QVERIFY(offers.isEmpty());
    QVERIFY(button(d, "close2")->isVisible());
    QVERIFY(button(d, "confirm")->isHidden());
    QVERIFY(!d->working());
    // Nothing half-fetched stays; a catalogue only when its step succeeded.
    QVERIFY(!QFile::exists(QStringLiteral("Data.tmp.part")));
    QVERIFY(!QFile::exists(selfupdate::downloadpath(program)));
    // The catalogue comes before the program, so a program-stage failure leaves the refreshed
    // catalogue while a check failure leaves none.
    QCOMPARE(QFile::exists(QStringLiteral("Data.tmp")), text != threadupdatewidget::checkfailedtext());
}

void tst_updateflow::programs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 0 good, 1 of other bytes, 2 none, 3 garbage, 4 of these bytes as an
    // older release, 5 of the bytes alone
    QTest::addColumn<int>("signature");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");
    const QByteArray newer = QByteArray(50000, 'n');
    // The status a verified program waits at until confirm is pressed.
    QTest::newRow("signed") << newer << 0 << true << "点确定将完成主程序更新...";
    // A 9999-byte program is refused as a failed download before its signature counts.
    QTest::newRow("9999 bytes") << newer.left(9999) << 0 << false << threadupdatewidget::programfailedtext();
    QTest::newRow("wrong signature") << newer << 1 << false << threadupdatewidget::problemtext();
    QTest::newRow("missing signature") << newer << 2 << false << threadupdatewidget::problemtext();
    QTest::newRow("signature of another length") << newer << 3 << false << threadupdatewidget::problemtext();
    // An old release and its genuine signature, offered again as a new version.
    QTest::newRow("old release under a new version") << newer << 4 << false << threadupdatewidget::problemtext();
    QTest::newRow("signature without the version") << newer << 5 << false << threadupdatewidget::problemtext();
}

void tst_updateflow::programs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, signature);
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    // Left null for index 2, so no signature is served.
    QByteArray sig;
    if (signature == 0)
        sig = releasesignature::signprogram(bytes, QStringLiteral("1.0.0.1"), privatekey);
    else if (signature == 1)
        sig = releasesignature::signprogram(bytes + 'x', QStringLiteral("1.0.0.1"), privatekey);
    else if (signature == 3)
        sig = QByteArray(100, 's');
    else if (signature == 4)
        sig = releasesignature::signprogram(bytes, QStringLiteral("0.9.0.0"), privatekey);
    else if (signature == 5)
        sig = releasesignature::sign(bytes, privatekey);
    serveprogram(bytes, sig);
    QVERIFY(writefile(served(QStringLiteral("/versionnew.txt")), "1.0.0.1"));
    threadupdatewidget *d = dialog(true);
    QSignalSpy offered(d, &threadupdatewidget::confirmoffered);
    QSignalSpy failed(d, &threadupdatewidget::failed);
    d->run();
    // Either signal ends the wait; which one came is judged by the text.
    QTRY_VERIFY_WITH_TIMEOUT(!offered.isEmpty() || !failed.isEmpty(), 20000);
    const QString tmp = selfupdate::downloadpath(program);
    QCOMPARE(d->statustext(), text);
    if (accepted) {
        QCOMPARE(d->currentstage(), threadupdatewidget::stage::confirming);
        QCOMPARE(readall(tmp), bytes);
        QVERIFY(button(d, "confirm")->isVisible());
        QVERIFY(button(d, "close2")->isHidden());
    } else {
        QVERIFY(!QFile::exists(tmp));
        QVERIFY(button(d, "confirm")->isHidden());
        QVERIFY(button(d, "close2")->isVisible());
        // A refused program ends in the status text with no popup.
        QVERIFY(popups().isEmpty());
    }
    // The program is left alone until the swap.
    QCOMPARE(readall(program).size(), 20000 + 32);
}

void tst_updateflow::changedbeforeswap()
{
    // "确定" checks the program once more, off the window's thread: one
    // changed since its first check is removed and never swapped in.
    const QByteArray bytes(50000, 'p');
    serveprogram(bytes, releasesignature::signprogram(bytes, QStringLiteral("1.0.0.1"), privatekey));
    QVERIFY(writefile(served(QStringLiteral("/versionnew.txt")), "1.0.0.1"));
    threadupdatewidget *d = dialog(true);
    QSignalSpy offered(d, &threadupdatewidget::confirmoffered);
    QSignalSpy failed(d, &threadupdatewidget::failed);
    d->run();
    QVERIFY(offered.wait(20000));
    const QString tmp = selfupdate::downloadpath(program);
    // The verified download is changed between the offer and the confirm.
    QVERIFY(writefile(tmp, bytes + 'x'));
    button(d, "confirm")->click();
    // Pressed again while the check runs: one check, one message.
    button(d, "confirm")->click();
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(d->currentstage(), threadupdatewidget::stage::failed);
    QCOMPARE(d->statustext(), threadupdatewidget::problemtext());
    // The changed download is deleted rather than left beside the program.
    QVERIFY(!QFile::exists(tmp));
    QCOMPARE(popups().size(), 1);
    QCOMPARE(readall(program).size(), 20000 + 32);
}

void tst_updateflow::deletedwhilerunning()
{
    // A quit while the catalogue arrives: the dialog goes with its
    // requests, and nothing half-written stays.
    QVERIFY(host->addfault(QStringLiteral("update:/Data.db=drip:20")));
    threadupdatewidget *d = dialog(true);
    d->run();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QStringLiteral("Data.tmp.part")), 15000);
    // Removed from made so cleanup does not delete it again.
    made.removeOne(d);
    delete d;
    // Checked right after the delete, so deleting the dialog must remove the partial file itself.
    QVERIFY(!QFile::exists(QStringLiteral("Data.tmp.part")));
    QVERIFY(!QFile::exists(QStringLiteral("Data.tmp")));
}

void tst_updateflow::hiddencheck_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::newRow("same version") << QByteArray("1.0.0.0");
    QTest::newRow("another version") << QByteArray("1.0.0.1");
}

void tst_updateflow::hiddencheck()
{
    QFETCH(QByteArray, version);
    const bool offered = version != "1.0.0.0";
    QVERIFY(writefile(served(QStringLiteral("/versionnew.txt")), version));
    // A dialog never shown runs the silent check.
    threadupdatewidget *d = dialog(false);
    QSignalSpy ended(d, &threadupdatewidget::catalogueended);
    d->run();
    QVERIFY(ended.wait(15000));
    QVERIFY(QFile::exists(QStringLiteral("Data.tmp")));
    if (!offered) {
        // Silent: nothing shown, nothing asked.
        QVERIFY(d->isHidden());
        QVERIFY(popups().isEmpty());
        return;
    }
    QVERIFY(d->isHidden());
    // A newer version raises one question on top, while the dialog stays hidden.
    QTRY_COMPARE(popups().size(), 1);
    popupdialog *ask = popups().first();
    QCOMPARE(label(ask, "content")->text(), QStringLiteral("检查到有更新的版本，更新点确定！"));
    QVERIFY(button(ask, "no")->isVisible());
    QVERIFY(ask->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Yes shows the dialog with an empty bar at the offering stage, ready to fetch the program.
    button(ask, "yes")->click();
    QVERIFY(d->isVisible());
    QCOMPARE(bar(d)->value(), 0);
    QCOMPARE(d->currentstage(), threadupdatewidget::stage::offering);
}

void tst_updateflow::packagedprogram_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
}

void tst_updateflow::packagedprogram()
{
    // The package manager's marker beside the program: its folder is not ours.
    QFETCH(bool, shown);
    // A file named "packaged" beside the program marks it as installed by the system's package
    // manager.
    QVERIFY(writefile(root->filePath(QStringLiteral("program/packaged")), "installed by the package manager\n"));
    QVERIFY(writefile(served(QStringLiteral("/versionnew.txt")), "1.0.0.1"));
    QStringEncoder gbk("GBK");
    QVERIFY(writefile(served(QStringLiteral("/updatecontent.txt")), gbk.encode(QStringLiteral("新增儿歌二十首\n"))));
    const QByteArray bytes(50000, 'n');
    serveprogram(bytes, releasesignature::signprogram(bytes, QStringLiteral("1.0.0.1"), privatekey));
    threadupdatewidget *d = dialog(shown);
    // Known before run(), from the marker alone.
    QVERIFY(d->packagedinstall());
    QSignalSpy ended(d, &threadupdatewidget::catalogueended);
    QSignalSpy offers(d, &threadupdatewidget::confirmoffered);
    d->run();
    // The flow still finds the newer version, but stops at done instead of offering.
    QVERIFY(ended.wait(15000));
    // The catalogue is refreshed as always; the program is only announced.
    QCOMPARE(readall(QStringLiteral("Data.tmp")), readall(served(QStringLiteral("/Data.db"))));
    QVERIFY(d->programupdate());
    QCOMPARE(d->currentstage(), threadupdatewidget::stage::done);
    const QString text = QStringLiteral("检查到新版本1.0.0.1，请用系统的软件包管理器更新本程序！");
    QCOMPARE(threadupdatewidget::packagedtext(QStringLiteral("1.0.0.1")), text);
    if (shown) {
        QCOMPARE(d->statustext(), text);
        QCOMPARE(label(d, "check")->text(), text);
        // The notes say what the new version brings.
        QCOMPARE(contentlayout(d)->count(), 4);
        QCOMPARE(qobject_cast<QLabel *>(contentlayout(d)->itemAt(1)->widget())->text(),
                 QStringLiteral("1.新增儿歌二十首\n"));
        QVERIFY(button(d, "confirm")->isVisible());
        QVERIFY(button(d, "close2")->isHidden());
        button(d, "confirm")->click();
        QVERIFY(d->isHidden());
    } else {
        // The silent check says it once, with nothing to confirm.
        QVERIFY(d->isHidden());
        QTRY_COMPARE(popups().size(), 1);
        popupdialog *told = popups().first();
        QCOMPARE(label(told, "content")->text(), text);
        // Only an acknowledgement: no choice to refuse.
        QVERIFY(button(told, "no")->isHidden());
        button(told, "yes")->click();
        QVERIFY(popups().isEmpty());
    }
    // Nothing fetched for the program, nothing written beside it.
    QVERIFY(!loggedget(log, QStringLiteral("/sunnyleafnew")));
    QVERIFY(!loggedget(log, QStringLiteral("/sunnyleafnew.sig")));
    QVERIFY(!QFile::exists(selfupdate::downloadpath(program)));
    QCOMPARE(offers.size(), 0);
}

void tst_updateflow::updatebutton()
{
    // The real window: the button, updatebusy, and a host that never answers.
    QVERIFY(writecatalogue({{1, itemkind::song, QStringLiteral("tongyao")}}, makeitems(1, itemkind::song, 3)));
    QVERIFY(host->addfault(QStringLiteral("update:/versionnew.txt=delay:600000")));
    // The stalled version check must fail within the wait below.
    setlimits(netkind::update, {400, 3000, 512ll << 20, QNetworkRequest::SameOriginRedirectPolicy, 5});
    // The program's own pause between the catalogue and the program: the
    // offering stage below is looked at inside it.
    updatecheck::pauses p = shortpauses();
    // The real pause keeps the third flow in its offering stage long enough to be caught.
    p.beforeprogram = updatecheck::pauses().beforeprogram;
    updatecheck::setpauses(p);
    Widget w;
    auto *button = w.findChild<QPushButton *>(QStringLiteral("update"));
    QVERIFY(button);
    QVERIFY(!w.updaterunning());
    button->click();
    // The flag is set on the click itself, before the check starts.
    QVERIFY(w.updaterunning());
    QPointer<threadupdatewidget> first = w.updatedialog();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // A second click while the check runs starts nothing.
    button->click();
    QCOMPARE(w.updatedialog(), first.data());
    // The second click neither makes a dialog nor raises a popup.
    QCOMPARE(popups().size(), 0);
    // The check starts a pause after the click and gives up after its time limit.
    QTRY_VERIFY_WITH_TIMEOUT(!w.updaterunning(), 15000);
    QCOMPARE(first->statustext(), threadupdatewidget::checkfailedtext());
    // Usable again: the next click makes a new dialog, and this time the host answers.
    host->clearfaults();
    button->click();
    QVERIFY(w.updaterunning());
    QVERIFY(w.updatedialog() != first.data());
    QPointer<threadupdatewidget> second = w.updatedialog();
    // This test program has no trailer of its own: compare with one that has.
    second->setprogram(program);
    QTRY_VERIFY_WITH_TIMEOUT(!w.updaterunning(), 20000);
    QCOMPARE(second->statustext(), completion);
    QVERIFY(QFile::exists(QStringLiteral("Data.tmp")));

    // A program on offer: once the catalogue is done the button works again,
    // but while that dialog still has its program to fetch a click brings it
    // back instead of starting a second flow on the same files.
    QVERIFY(writefile(served(QStringLiteral("/versionnew.txt")), "1.0.0.1"));
    button->click();
    QPointer<threadupdatewidget> third = w.updatedialog();
    third->setprogram(program);
    QSignalSpy failed(third.data(), &threadupdatewidget::failed);
    // The window counts the check as over once the catalogue is done, although the program is
    // still to come.
    QTRY_VERIFY_WITH_TIMEOUT(!w.updaterunning(), 20000);
    QCOMPARE(third->currentstage(), threadupdatewidget::stage::offering);
    third->hide();
    // The click shows the same dialog again instead of starting a new flow.
    button->click();
    QCOMPARE(w.updatedialog(), third.data());
    QVERIFY(third->isVisible());
    QVERIFY(!w.updaterunning());
    // No program on the host: that flow ends, and the next click starts anew.
    QVERIFY(failed.wait(15000));
    button->click();
    QVERIFY(w.updaterunning());
    QVERIFY(w.updatedialog() != third.data());
    // Starting the next flow deleted the third dialog, leaving its QPointer null.
    QVERIFY(!third);
}

void tst_updateflow::realpauses()
{
    // The program's pauses, from the requests' arrival at the host: the
    // catalogue a second after the version check, the program two seconds
    // after the catalogue. Timers of two seconds and more may fire up to 5 %
    // early.
    updatecheck::setpauses({});
    // A default pauses holds the program's real lengths.
    const updatecheck::pauses real;
    QVERIFY(writefile(served(QStringLiteral("/versionnew.txt")), "1.0.0.1"));
    const QByteArray bytes(50000, 'n');
    serveprogram(bytes, releasesignature::signprogram(bytes, QStringLiteral("1.0.0.1"), privatekey));
    QElapsedTimer clock;
    QHash<QString, qint64> arrived;
    connect(host.get(), &devhost::logged, this, [&](const QString &line) {
        // Records, for each path, when its first GET reached the host, measured from run().
        for (const QString &path : {updatecheck::notespath, updatecheck::cataloguepath, updatecheck::programpath}) {
            if (line.contains(QStringLiteral(" GET ") + path + QLatin1Char(' ')) && !arrived.contains(path))
                arrived.insert(path, clock.elapsed());
        }
    });
    threadupdatewidget *d = dialog(true);
    QSignalSpy ended(d, &threadupdatewidget::catalogueended);
    QSignalSpy offered(d, &threadupdatewidget::confirmoffered);
    clock.start();
    d->run();
    QVERIFY(ended.wait(15000));
    const qint64 catalogueended = clock.elapsed();
    QVERIFY(offered.wait(15000));
    QVERIFY(arrived.contains(updatecheck::notespath));
    QVERIFY(arrived.contains(updatecheck::cataloguepath));
    QVERIFY(arrived.contains(updatecheck::programpath));
    QVERIFY(arrived.value(updatecheck::cataloguepath) >= real.beforecatalogue);
    // The program pause is measured from the catalogue's end, with the 5 % allowance.
    QVERIFY(arrived.value(updatecheck::programpath) - catalogueended >= real.beforeprogram * 95 / 100);
}

int main(int argc, char **argv)
{
    QTemporaryDir config;
    // QSettings writes go into a folder deleted on exit, not the user's config.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Offscreen unless a platform is chosen, so the cases run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    registerflashscheme();
    QApplication app(argc, argv);
    // Loads the program's built-in resources once the application exists.
    sunnyleaf_initresources();
    tst_updateflow test;
    return testmain::run(&test, argc, argv);
}

#include "tst_updateflow.moc"
