/*
 * Checks that firstpaint emits painted once, only after the watched widget has been painted at
 * least once, and not again when the widget is hidden, shown and painted later.
 */
#include "app/firstpaint.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// Counts its paints.
class paintedwidget : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

class tst_firstpaint : public QObject
{
    Q_OBJECT

private slots:
    void comesonceafterthefirstpaint();
};

void tst_firstpaint::comesonceafterthefirstpaint()
{
    paintedwidget w;
    firstpaint watch(&w);
    int paintsbefore = -1;
    // Connected before the spy, so this handler records the paint count at the moment of emission;
    // at least 1 proves the paint came first.
    connect(&watch, &firstpaint::painted, this, [&] { paintsbefore = w.paints; });
    QSignalSpy told(&watch, &firstpaint::painted);

    w.resize(200, 100);
    w.show();
    QVERIFY(told.wait());
    QVERIFY2(paintsbefore >= 1, qPrintable(QString::number(paintsbefore)));

    // Shown and painted again: nothing more.
    w.hide();
    const int paints = w.paints;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.paints > paints);
    // Lets any late emission arrive before the signals are counted.
    QCoreApplication::processEvents();
    QCOMPARE(told.count(), 1);
}

SUNNYLEAF_TEST_MAIN(tst_firstpaint)
#include "tst_firstpaint.moc"
