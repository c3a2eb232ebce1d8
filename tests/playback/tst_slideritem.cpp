#include "playback/slideritem.h"

#include <QSignalSpy>
#include <QTest>

class tst_slideritem : public QObject
{
    Q_OBJECT

private slots:
    void release_data();
    void release();
    void otherbuttonsdonotseek();
    void seekframes_data();
    void seekframes();
};

void tst_slideritem::release_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("permille");

    // The slider is 400 pixels wide.
    QTest::newRow("middle") << 200 << 500;
    QTest::newRow("left edge") << 0 << 0;
    QTest::newRow("rounds down") << 3 << 7;
    QTest::newRow("left of the slider") << -40 << 0;
    QTest::newRow("right of the slider") << 480 << 1000;
}

void tst_slideritem::release()
{
    QFETCH(int, x);
    QFETCH(int, permille);

    slideritem slider;
    slider.resize(400, 20);
    slider.setValue(500); // the "middle" press grabs the handle
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy seeks(&slider, &slideritem::sliderdrag);

    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(x, 10));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(x, 10));

    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.first().first().toInt(), permille);
    QVERIFY(!slider.isSliderDown());
}

void tst_slideritem::otherbuttonsdonotseek()
{
    slideritem slider;
    slider.resize(400, 20);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy seeks(&slider, &slideritem::sliderdrag);

    QTest::mouseClick(&slider, Qt::RightButton, {}, QPoint(200, 10));
    QTest::mouseClick(&slider, Qt::MiddleButton, {}, QPoint(200, 10));

    QCOMPARE(seeks.count(), 0);
}

void tst_slideritem::seekframes_data()
{
    QTest::addColumn<int>("permille");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("frame");

    QTest::newRow("middle") << 500 << 3000 << 1500;
    QTest::newRow("rounds down") << 333 << 100 << 33;
    QTest::newRow("end") << 1000 << 3000 << 3000;
    QTest::newRow("nothing loaded") << 500 << 0 << 0;
    QTest::newRow("no overflow") << 999 << 2100000000 << 2097900000;
}

void tst_slideritem::seekframes()
{
    QFETCH(int, permille);
    QFETCH(int, total);
    QFETCH(int, frame);

    QCOMPARE(seekframe(permille, total), frame);
}

QTEST_MAIN(tst_slideritem)
#include "tst_slideritem.moc"
