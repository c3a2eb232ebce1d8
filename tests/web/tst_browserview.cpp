/*
 * Tests browserview against pages served by a devhost from a temporary directory, with two shared
 * views made in initTestCase: one set up as the featured host and one plain. Most tests drive a
 * view through show(), which navigates and waits for a TitleChange carrying the wanted title, and
 * then read page state back through pagevalue(), which runs script and waits for its answer. The
 * shared views keep whatever page the previous test left, so each test navigates before it checks
 * anything. Launches of mailto links go to desktopcatcher instead of the desktop, and hostlog
 * collects the host's log lines so a test can prove a request never reached it.
 */
#include "webtestmain.h"

#include "devhost.h"
#include "web/browserview.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEnginePage>

namespace {

// Upper bound in milliseconds for page loads and most waits; tests that shorten a view's
// navigation timeout set it back to this value.
constexpr int pagetimeout = 20000;

// Catches what the engine would hand to the desktop for external schemes.
class desktopcatcher : public QObject
{
    Q_OBJECT

public:
    // Filled by open() in arrival order; opensnothing clears it before each row and expects it to
    // stay empty.
    QList<QUrl> opened;

public slots:
    // Registered by name with QDesktopServices::setUrlHandler, so it has to stay a slot taking a
    // const QUrl reference.
    void open(const QUrl &url) { opened << url; }
};

// Calls test2 with two strings once loaded; externalobject expects exactly these as the signal's
// argument list.
const char featuredpage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>精品推荐</title></head>
<body><h1>featured</h1><script>
window.onload = function () { window.external.test2('soft', 'ready'); };
</script></body></html>)";

// Passes a single number, so the bridge must convert it and supply the missing second argument;
// externalobject expects "42" and a null string.
const char secondpage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>second</title></head>
<body><script>window.external.test2(42);</script></body></html>)";

// Each element is one way out of the page, and all their targets start with /elsewhere so
// opensnothing can search the host log for that prefix.
const char adpage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>阳光叶·每周新儿歌</title></head>
<body style="margin:0"><div style="width:100%;height:300px;background:#fc8">ad</div>
<a id="away" href="/elsewhere-link.html">link</a>
<a id="blank" target="_blank" href="/elsewhere-blank.html">new window</a>
<a id="mail" href="mailto:someone@example.com">mail</a>
<form id="form" action="/elsewhere-form.html"><input name="q" value="1"></form>
</body></html>)";

} // namespace

class tst_browserview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void titlechange();
    void unreachable_data();
    void unreachable();
    void externalobject();
    void externaltestbox();
    void externalnames_data();
    void externalnames();
    void contextmenu_data();
    void contextmenu();
    void opensnothing_data();
    void opensnothing();
    void hiddenletsgo();

private:
    // PATH is appended to the update host's base url as is, so it must start with a slash.
    QString update(const QString &path) const { return hosts.baseurl(devhost::update) + path; }
    QVariant pagevalue(browserview *view, const QString &expression);
    bool show(browserview *view, const QString &url, const QString &title);

    QTemporaryDir root;
    devhost hosts;
    QStringList hostlog;
    desktopcatcher desktop;
    browserview *featured = nullptr;
    browserview *plain = nullptr;
};

// runJavaScript answers asynchronously: the callback stores the value and sets done, while waitfor
// keeps the event loop running for up to 10 s. On timeout a fixed message is returned instead of
// an invalid variant, so a comparison with the expected value fails with readable output.
QVariant tst_browserview::pagevalue(browserview *view, const QString &expression)
{
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(expression, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    if (!webtest::waitfor([&] { return done; }, 10000))
        return QStringLiteral("no answer from the page");
    return result;
}

bool tst_browserview::show(browserview *view, const QString &url, const QString &title)
{
    // The spy exists before navigate is called, so a title emitted during the call is not missed.
    QSignalSpy titles(view, &browserview::TitleChange);
    view->navigate(url);
    // Succeeds as soon as any recorded title equals TITLE, so other titles reported on the way do
    // not matter.
    return webtest::waitfor([&] {
        for (const QList<QVariant> &args : std::as_const(titles))
            if (args.first().toString() == title)
                return true;
        return false;
    }, pagetimeout);
}

void tst_browserview::initTestCase()
{
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("update")));
    // The pages are written before the host starts serving ROOT.
    const QList<QPair<QString, QByteArray>> pages{
        {QStringLiteral("update/soft.html"), featuredpage},
        {QStringLiteral("update/second.html"), secondpage},
        {QStringLiteral("update/ad.html"), adpage},
    };
    for (const auto &[name, body] : pages) {
        QFile f(root.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    connect(&hosts, &devhost::logged, this, [this](const QString &line) { hostlog << line; });
    QVERIFY2(hosts.start(root.path()), qPrintable(hosts.errorstring()));
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");

    // Only featured gets setupfeaturedhost; the externalnames and contextmenu rows rely on plain
    // lacking that setup.
    featured = new browserview;
    featured->setupfeaturedhost();
    plain = new browserview;
    for (browserview *v : {featured, plain}) {
        v->resize(400, 300);
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v));
    }
    // Offset by featured's width plus a gap, so the two windows sit side by side instead of on top
    // of each other.
    plain->move(420, 0);
}

void tst_browserview::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    // Both views are deleted before the host they load from is stopped.
    delete featured;
    delete plain;
    hosts.stop();
}

void tst_browserview::titlechange()
{
    const QString ad = update(QStringLiteral("/ad.html"));
    QVERIFY(show(plain, ad, QStringLiteral("阳光叶·每周新儿歌")));
    // Leaving the ad page makes the next navigation to it a real load again.
    QVERIFY(show(plain, QStringLiteral("about:blank"), QStringLiteral("about:blank")));

    // The same page again reports its title again, and counts as loaded:
    // no error page once the time for loading has passed.
    plain->setnavigationtimeout(1000);
    QVERIFY(show(plain, ad, QStringLiteral("阳光叶·每周新儿歌")));
    // A second visit to the page already shown still has to emit TitleChange, since show() builds
    // a fresh spy each time.
    QVERIFY(show(plain, ad, QStringLiteral("阳光叶·每周新儿歌")));
    // Runs past the 1000 ms timeout: a timeout that fired anyway would have replaced the title
    // with the error page.
    webtest::run(1500);
    plain->setnavigationtimeout(pagetimeout);
    QCOMPARE(plain->title(), QStringLiteral("阳光叶·每周新儿歌"));
}

void tst_browserview::unreachable_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fault");

    // The @closed and @update placeholders are replaced in unreachable(); a non-empty fault is
    // handed to the host before the view exists.
    QTest::newRow("nobody listening") << QStringLiteral("http://127.0.0.1:@closed/ad.html") << QString();
    QTest::newRow("connection reset") << QStringLiteral("@update/reset.html")
                                      << QStringLiteral("update:/reset.html=reset");
    QTest::newRow("no answer in time") << QStringLiteral("@update/slow.html")
                                       << QStringLiteral("update:/slow.html=delay:60000");
}

void tst_browserview::unreachable()
{
    QFETCH(QString, url);
    QFETCH(QString, fault);

    if (url.contains(QLatin1String("@closed"))) {
        // The probe takes a free local port and closes it again when it goes out of scope at the
        // end of this block, so the URL points at a port with nothing listening.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        url.replace(QLatin1String("@closed"), QString::number(probe.serverPort()));
    }
    url.replace(QLatin1String("@update"), hosts.baseurl(devhost::update));
    if (!fault.isEmpty())
        QVERIFY(hosts.addfault(fault));

    browserview view;
    // Short enough for the test, long enough for a fresh renderer to start.
    view.setnavigationtimeout(4000);
    view.resize(180, 150);
    view.show();
    QVERIFY(show(&view, url, browserview::unreachabletitle()));
    // Faults are cleared right away so later loads, here and in other tests, reach the host
    // normally.
    hosts.clearfaults();
    QVERIFY(view.title() == browserview::unreachabletitle());
    QVERIFY(view.unreachable());
    // Our own page, not the engine's.
    WAIT_VERIFY(pagevalue(&view, QStringLiteral("document.body.innerText")).toString()
                                 .contains(QStringLiteral("网页暂时打不开")), pagetimeout);

    // The view is usable again afterwards.
    view.setnavigationtimeout(pagetimeout);
    QVERIFY(show(&view, update(QStringLiteral("/ad.html")), QStringLiteral("阳光叶·每周新儿歌")));
    QVERIFY(!view.unreachable());
}

void tst_browserview::externalobject()
{
    // The spy is made before navigating because the page calls test2 from its load handler.
    QSignalSpy calls(featured, &browserview::externalcalled);
    QVERIFY(show(featured, update(QStringLiteral("/soft.html")), QStringLiteral("精品推荐")));
    WAIT_VERIFY(!calls.isEmpty(), pagetimeout);
    QCOMPARE(calls.first().at(0).toString(), QStringLiteral("test2"));
    QCOMPARE(calls.first().at(1).toStringList(), (QStringList{QStringLiteral("soft"), QStringLiteral("ready")}));

    // Still there for the view's next page; odd arguments are read safely.
    calls.clear();
    QVERIFY(show(featured, update(QStringLiteral("/second.html")), QStringLiteral("second")));
    WAIT_VERIFY(!calls.isEmpty(), pagetimeout);
    QCOMPARE(calls.first().at(1).toStringList(), (QStringList{QStringLiteral("42"), QString()}));
}

void tst_browserview::externaltestbox()
{
    QVERIFY(show(featured, update(QStringLiteral("/soft.html")), QStringLiteral("精品推荐")));
    QSignalSpy calls(featured, &browserview::externalcalled);
    // The trailing string gives the script a value, which comes back only if test() returned
    // without throwing.
    QCOMPARE(pagevalue(featured, QStringLiteral("window.external.test(); 'called'")).toString(),
             QStringLiteral("called"));
    WAIT_VERIFY(!calls.isEmpty(), pagetimeout);

    QMessageBox *box = nullptr;
    // The box is looked for both as a child of the application object and among visible top-level
    // widgets; either branch leaves box pointing at it.
    WAIT_VERIFY((box = qApp->findChild<QMessageBox *>()) != nullptr
                                 || [&] {
                                        for (QWidget *w : QApplication::topLevelWidgets())
                                            if ((box = qobject_cast<QMessageBox *>(w)) && w->isVisible())
                                                return true;
                                        return false;
                                    }(),
                             pagetimeout);
    QVERIFY(box->parentWidget() == nullptr);
    QCOMPARE(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
    // A neutral notice, nothing of the old host's leftover.
    QVERIFY(!box->windowTitle().isEmpty());
    QVERIFY(!box->text().isEmpty());
    for (const QString &shown : {box->windowTitle(), box->text()})
        QVERIFY2(!shown.contains(QLatin1String("fuck"), Qt::CaseInsensitive), qPrintable(shown));
    // The guard turns null if the box deletes itself after the click, so the wait below never
    // touches a deleted widget.
    QPointer<QMessageBox> guard(box);
    box->button(QMessageBox::Cancel)->click();
    WAIT_VERIFY(guard.isNull() || !guard->isVisible(), 5000);
}

void tst_browserview::externalnames_data()
{
    QTest::addColumn<bool>("host");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    // Evaluates to 'ok' when the call returns and to the exception's name when it throws.
    const QString call = QStringLiteral("try { %1; 'ok' } catch (e) { e.name }");
    QTest::newRow("featured: test2") << true << call.arg(QStringLiteral("window.external.test2('a','b')"))
                                     << QStringLiteral("ok");
    QTest::newRow("featured: unknown name") << true << call.arg(QStringLiteral("window.external.nosuch()"))
                                            << QStringLiteral("TypeError");
    QTest::newRow("featured: unknown name, case differs")
        << true << call.arg(QStringLiteral("window.external.Test2('a','b')")) << QStringLiteral("TypeError");
    // typeof never throws, so this row expects the string "undefined" rather than an error name.
    QTest::newRow("other view: no test2") << false << QStringLiteral("typeof window.external.test2")
                                          << QStringLiteral("undefined");
}

void tst_browserview::externalnames()
{
    QFETCH(bool, host);
    QFETCH(QString, script);
    QFETCH(QString, expected);

    browserview *view = host ? featured : plain;
    // Both pages come from the same host, so any difference in what window.external offers comes
    // from how the view was set up.
    if (host)
        QVERIFY(show(view, update(QStringLiteral("/second.html")), QStringLiteral("second")));
    else
        QVERIFY(show(view, update(QStringLiteral("/ad.html")), QStringLiteral("阳光叶·每周新儿歌")));
    QCOMPARE(pagevalue(view, script).toString(), expected);
}

void tst_browserview::contextmenu_data()
{
    QTest::addColumn<bool>("host");
    QTest::addColumn<bool>("menu");

    // The featured view must suppress the context menu while the plain one shows it.
    QTest::newRow("featured page") << true << false;
    QTest::newRow("advertisement") << false << true;
}

void tst_browserview::contextmenu()
{
    QFETCH(bool, host);
    QFETCH(bool, menu);

    browserview *view = host ? featured : plain;
    QVERIFY(show(view, update(QStringLiteral("/ad.html")), QStringLiteral("阳光叶·每周新儿歌")));
    QVERIFY(QApplication::activePopupWidget() == nullptr);

    // The page sees the click either way; only the menu differs.
    QVERIFY(pagevalue(view, QStringLiteral("window.menus = 0; document.addEventListener('contextmenu', "
                                           "function () { window.menus++; }); true"))
                .toBool());
    // A freshly loaded page may not take input yet: click until it has seen one.
    const QPoint at(60, 60);
    // Each attempt sends a full right click and waits up to 1 s for the counter; focusProxy is the
    // widget that takes the view's input and may still be null before the page renders.
    const bool clicked = webtest::waitfor([&] {
        QWidget *target = view->focusProxy();
        if (!target)
            return false;
        QTest::mouseMove(target, at);
        QTest::mousePress(target, Qt::RightButton, {}, at);
        QTest::mouseRelease(target, Qt::RightButton, {}, at);
        return webtest::waitfor([&] { return pagevalue(view, QStringLiteral("window.menus")).toInt() >= 1; },
                                1000);
    }, pagetimeout);
    QVERIFY(clicked);

    if (menu) {
        WAIT_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()), pagetimeout);
        QApplication::activePopupWidget()->close();
    } else {
        // The absence of a menu cannot be waited for, so the test lets 300 ms pass and then
        // checks.
        webtest::run(300);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
    }
}

void tst_browserview::opensnothing_data()
{
    QTest::addColumn<QString>("script");

    QTest::newRow("link") << QStringLiteral("document.getElementById('away').click()");
    QTest::newRow("link to a new window") << QStringLiteral("document.getElementById('blank').click()");
    QTest::newRow("window.open") << QStringLiteral("window.open('/elsewhere-open.html')");
    QTest::newRow("mail link") << QStringLiteral("document.getElementById('mail').click()");
    QTest::newRow("form") << QStringLiteral("document.getElementById('form').submit()");
    QTest::newRow("script navigation") << QStringLiteral("location.href = '/elsewhere-script.html'");
}

void tst_browserview::opensnothing()
{
    QFETCH(QString, script);

    const QString page = update(QStringLiteral("/ad.html"));
    QVERIFY(show(plain, page, QStringLiteral("阳光叶·每周新儿歌")));
    // Counted beforehand, so a window opened by the _blank link or window.open shows up as a
    // difference.
    const int windows = int(QApplication::topLevelWidgets().size());
    hostlog.clear();
    desktop.opened.clear();

    // Appending "; true" gives every script a value to return; the value itself is not checked.
    pagevalue(plain, script + QStringLiteral("; true"));
    // Give a navigation the time it would need to reach the host.
    webtest::run(800);
    QCOMPARE(plain->url().toString(), page);
    QCOMPARE(plain->title(), QStringLiteral("阳光叶·每周新儿歌"));
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windows);
    QVERIFY(desktop.opened.isEmpty());
    for (const QString &line : std::as_const(hostlog))
        QVERIFY2(!line.contains(QLatin1String("/elsewhere")), qPrintable(line));
}

void tst_browserview::hiddenletsgo()
{
    // A view that shows nothing while hidden lets its page go, and has it
    // back when shown again or sent to another page.
    const QString adtitle = QStringLiteral("阳光叶·每周新儿歌");
    browserview view;
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(show(&view, update(QStringLiteral("/ad.html")), adtitle));
    // Turning discarding on while the view is shown must leave the page in place.
    view.setdiscardwhenhidden(true);
    webtest::run(100);
    QVERIFY(!view.isdiscarded());

    view.hide();
    WAIT_VERIFY(view.isdiscarded(), pagetimeout);
    // The spy is attached before show(), since showing the view again reloads its page.
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.show();
    QVERIFY(!view.isdiscarded());
    QVERIFY(loaded.wait(pagetimeout));
    QCOMPARE(pagevalue(&view, QStringLiteral("document.title")).toString(), adtitle);

    // Sent elsewhere while let go: that page loads, and is let go once it
    // has, since nobody sees it.
    view.hide();
    WAIT_VERIFY(view.isdiscarded(), pagetimeout);
    QVERIFY(show(&view, update(QStringLiteral("/second.html")), QStringLiteral("second")));
    QCOMPARE(view.url(), QUrl(update(QStringLiteral("/second.html"))));
    // The new page is loaded while the view is hidden and is then let go once more.
    WAIT_VERIFY(view.isdiscarded(), pagetimeout);

    // Kept while it is to be kept.
    view.setdiscardwhenhidden(false);
    // Turning the setting off brings the page back at once, and a later hide no longer drops it.
    QVERIFY(!view.isdiscarded());
    view.hide();
    webtest::run(200);
    QVERIFY(!view.isdiscarded());
}

SUNNYLEAF_WEBTEST_MAIN(tst_browserview)

#include "tst_browserview.moc"
