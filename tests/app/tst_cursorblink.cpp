/*
 * Checks cursorblink, given 100 ms: once input stops it sets the platform's cursor flash time to
 * 0. A key or a click restores the flash time at once, and destroying it leaves the original flash
 * time in place.
 */
#include "app/cursorblink.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>

class tst_cursorblink : public QObject
{
    Q_OBJECT

private slots:
    void stopswhenidleandcomesbackwithinput();
};

void tst_cursorblink::stopswhenidleandcomesbackwithinput()
{
    QStyleHints *hints = QGuiApplication::styleHints();
    // Read before any cursorblink exists, so the later checks compare against the platform's own
    // value.
    const int platform = hints->cursorFlashTime();
    QVERIFY(platform > 0);
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    {
        cursorblink blink(100);
        QVERIFY(blink.blinking());
        // QTRY polls until the 100 ms of idleness have passed.
        QTRY_VERIFY(!blink.blinking());
        QCOMPARE(hints->cursorFlashTime(), 0);

        // Each kind of input brings it back at once, then it stops again.
        QTest::keyClick(&edit, Qt::Key_A);
        QCOMPARE(hints->cursorFlashTime(), platform);
        QTRY_VERIFY(!blink.blinking());
        QTest::mouseClick(&edit, Qt::LeftButton);
        QCOMPARE(hints->cursorFlashTime(), platform);
        QTRY_VERIFY(!blink.blinking());
    }
    // Gone, it leaves the platform's blinking as it found it.
    QCOMPARE(hints->cursorFlashTime(), platform);
    // The key reached the edit, so bringing the blinking back does not swallow the input.
    QCOMPARE(edit.text(), QStringLiteral("a"));
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_cursorblink test;
    return testmain::run(&test, argc, argv);
}

#include "tst_cursorblink.moc"
