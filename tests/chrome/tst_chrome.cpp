/*
 * Tests the message dialog and the player panel's frame on the offscreen platform, so no display
 * is needed. The dialog cases check its fixed 350 by 160 size, which buttons each style shows and
 * which result each button gives, its masked outline, how shownotice grows and reuses a single
 * non-modal dialog for long text, and how a dialog opened inside a window takes keyboard focus and
 * gives it back. The panel case sends a Leave event to the frame and checks that it hides only in
 * full screen, handing focus back to the page.
 */
#include "chrome/panelframe.h"
#include "chrome/popupdialog.h"
#include "res/resources.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSignalSpy>
#include <QSize>
#include <QTest>
#include <QVBoxLayout>

// The message dialog and the player panel's frame.
class tst_chrome : public QObject
{
    Q_OBJECT

private slots:
    void dialog_data();
    void dialog();
    void dialogshape();
    void longmessage();
    void messagetakesthekeys();
    void panelleave_data();
    void panelleave();
};

void tst_chrome::dialog_data()
{
    // Columns: the dialog's style, the object name of the button to click, and the QDialog result
    // expected.
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");

    QTest::newRow("style 1 confirms") << 1 << "yes" << int(QDialog::Accepted);
    QTest::newRow("style 1 close rejects") << 1 << "close" << int(QDialog::Rejected);
    QTest::newRow("style 2 confirms") << 2 << "yes" << int(QDialog::Accepted);
    QTest::newRow("style 2 cancels") << 2 << "no" << int(QDialog::Rejected);
    QTest::newRow("style 2 close rejects") << 2 << "close" << int(QDialog::Rejected);
}

void tst_chrome::dialog()
{
    QFETCH(int, style);
    QFETCH(QString, button);
    QFETCH(int, result);

    popupdialog dialog(QStringLiteral("未安装flash插件，请安装后重试！"), style);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), QSize(350, 160));
    QCOMPARE(dialog.findChild<QLabel *>("content")->text(), QStringLiteral("未安装flash插件，请安装后重试！"));
    // Style 1 hides the no button; the other style tested shows it.
    QCOMPARE(dialog.findChild<QPushButton *>("no")->isVisible(), style != 1);
    QVERIFY(dialog.findChild<QPushButton *>("yes")->isVisible());

    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
    // Checked straight after the click, with no wait: the dialog must answer during the click
    // itself.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), result);
    QVERIFY(!dialog.isVisible());
}

void tst_chrome::dialogshape()
{
    popupdialog dialog(QStringLiteral("提示"), 1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The mask may be set after the window is exposed, so it is waited for.
    QTRY_VERIFY(!dialog.mask().isEmpty());
    // Both corners fall outside the mask while the centre and the middle of the top edge fall
    // inside it, so the corners are cut away.
    QVERIFY(!dialog.mask().contains(QPoint(0, 0)));
    QVERIFY(!dialog.mask().contains(QPoint(349, 159)));
    QVERIFY(dialog.mask().contains(QPoint(175, 80)));
    QVERIFY(dialog.mask().contains(QPoint(175, 0)));
}

void tst_chrome::longmessage()
{
    // A message longer than its line wraps and the dialog grows to show all
    // of it; a detail line sits below, whole and selectable. Told again
    // while open, the same dialog takes the new text.
    QPointer<popupdialog> box;
    const QString text = QStringLiteral("下载失败：一、二、三等10个（磁盘空间不足）\n下载失败：四（服务器上没有这个文件）");
    // box starts null, so shownotice creates a dialog and stores it there; a later call while box
    // still holds it reuses the same dialog.
    popupdialog *shown = shownotice(box, text, QStringLiteral("/home/用户/.local/share/sunnyleaf/download/儿歌"));
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QVERIFY(!shown->isModal());
    auto *content = shown->findChild<QLabel *>("content");
    QCOMPARE(content->text(), text);
    // The label is at least as tall as its wrapped text needs at its current width.
    QVERIFY(content->height() >= content->heightForWidth(content->width()));
    // 16 is the label's height for a single line, as the short text at the end shows, so anything
    // taller means the text wrapped.
    QVERIFY(content->height() > 16);
    QVERIFY(shown->height() > 160);
    QCOMPARE(shown->width(), 350);
    QLineEdit *detail = shown->detail();
    QVERIFY(detail && detail->isVisible() && detail->isReadOnly());
    QCOMPARE(detail->text(), QStringLiteral("/home/用户/.local/share/sunnyleaf/download/儿歌"));
    QVERIFY(detail->geometry().top() > content->geometry().bottom());
    // Everything inside the white body, above the button bar.
    const QWidget *body = shown->findChild<QWidget *>("widget_2");
    // The layout may settle only after exposure, hence the wait.
    QTRY_VERIFY(body->rect().contains(detail->geometry()) && body->rect().contains(content->geometry()));

    // The same pointer comes back, because box still holds the open dialog.
    QCOMPARE(shownotice(box, QStringLiteral("提示"), QString()), shown);
    QCOMPARE(content->text(), QStringLiteral("提示"));
    // An empty detail removes the detail line rather than leaving a blank one.
    QVERIFY(!shown->detail());
    // The dialog shrinks back to its fixed size, and the label returns to its one-line place.
    QTRY_COMPARE(shown->size(), QSize(350, 160));
    QCOMPARE(content->geometry(), QRect(130, 40, 191, 16));
    shown->findChild<QPushButton *>("yes")->click();
    // box turns null: the dialog is deleted once it has been answered.
    QTRY_VERIFY(!box);
}

void tst_chrome::panelleave_data()
{
    QTest::addColumn<bool>("fullscreen");
    QTest::newRow("full screen: hides") << true;
    QTest::newRow("normal: stays") << false;
}

void tst_chrome::panelleave()
{
    QFETCH(bool, fullscreen);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *page = new QWidget;
    // The page must be able to take focus, so that the frame has somewhere to hand focus when it
    // hides.
    page->setFocusPolicy(Qt::StrongFocus);
    auto *pagelayout = new QVBoxLayout(page);
    auto *panel = new panelframe;
    panel->setMinimumHeight(39);
    pagelayout->addWidget(panel);
    layout->addWidget(page);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Set after the window is active, so the focus check below sees real focus.
    panel->setfullscreen(fullscreen);

    // The Leave event is sent straight to the frame, with no pointer being moved.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel, &leave);
    QCOMPARE(panel->isHidden(), fullscreen);
    if (fullscreen)
        QVERIFY(page->hasFocus());
}

int main(int argc, char **argv)
{
    // Set before QApplication is built, because the platform plugin is chosen at that point.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Resources are registered before any test builds a widget.
    sunnyleaf_initresources();
    tst_chrome test;
    return testmain::run(&test, argc, argv);
}

#include "tst_chrome.moc"// A message drawn inside the window takes the keys while it shows, so Enter
// answers it, and gives them back to where they were.
void tst_chrome::messagetakesthekeys()
{
    QWidget window;
    window.resize(500, 400);
    auto *edit = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QVERIFY(edit->hasFocus());

    // Parented to the window and deleted on close, so the QPointer below shows when it is gone.
    auto *message = new popupdialog(QStringLiteral("需要联网"), 1, &window);
    message->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<popupdialog> alive(message);
    QSignalSpy accepted(message, &QDialog::accepted);
    message->open();
    // open gives the yes button focus, which is why the Return below answers the dialog.
    QVERIFY(message->findChild<QPushButton *>("yes")->hasFocus());
    // The key goes to whatever the window has focused, as a real key press would.
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
    QTRY_VERIFY(!alive);
    // Focus returns to the edit that held it before the message opened.
    QVERIFY(edit->hasFocus());
}


