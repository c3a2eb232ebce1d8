/*
 * Checks the seek sliders. slideritem turns a left-button press and release into one sliderdrag
 * signal that carries the release point in thousandths of its width; seekframe and seekframeby
 * turn such a fraction, or an arrow-key step in seconds, into a frame number. audioslider jumps
 * its handle to the pointer on press and reports one sliderReleased where the button is let go.
 */
#include "playback/audioslider.h"
#include "playback/slideritem.h"
#include "tests/testmain.h"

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
    void seekby_data();
    void seekby();
    void audiogroovejumps_data();
    void audiogroovejumps();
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

    // One signal for each press and release, and the slider is no longer down once it is sent.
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

    // Right and middle clicks emit nothing.
    QTest::mouseClick(&slider, Qt::RightButton, {}, QPoint(200, 10));
    QTest::mouseClick(&slider, Qt::MiddleButton, {}, QPoint(200, 10));

    QCOMPARE(seeks.count(), 0);
}

void tst_slideritem::seekframes_data()
{
    QTest::addColumn<int>("permille");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("frame");

    // frame is permille·total/1000 cut down, so 333 of 100 gives 33.
    QTest::newRow("middle") << 500 << 3000 << 1500;
    QTest::newRow("rounds down") << 333 << 100 << 33;
    QTest::newRow("end") << 1000 << 3000 << 3000;
    QTest::newRow("nothing loaded") << 500 << 0 << 0;
    // 999·2100000000 does not fit in an int, so the product must be taken wider before the
    // division; the result, 2097900000, fits.
    QTest::newRow("no overflow") << 999 << 2100000000 << 2097900000;
}

void tst_slideritem::seekframes()
{
    QFETCH(int, permille);
    QFETCH(int, total);
    QFETCH(int, frame);

    QCOMPARE(seekframe(permille, total), frame);
}

void tst_slideritem::seekby_data()
{
    // The arrow keys' seek: 5 s is 75 frames at the fixed rate, kept on the
    // movie's own frames.
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("frame");

    // At 15 frames a second, 5 s moves 75 frames, and the result is clamped to 0..total-1: 990+75
    // gives 999.
    QTest::newRow("on") << 100 << 1000 << 5 << 175;
    QTest::newRow("back") << 100 << 1000 << -5 << 25;
    QTest::newRow("not before the start") << 30 << 1000 << -5 << 0;
    QTest::newRow("not past the last frame") << 990 << 1000 << 5 << 999;
    QTest::newRow("nothing loaded") << 0 << 0 << 5 << 0;
    // 30000000 s is 450000000 frames, which added to 2100000000 goes past the int range; the
    // result is still clamped to total-1.
    QTest::newRow("no overflow") << 2100000000 << 2147483647 << 30000000 << 2147483646;
}

void tst_slideritem::seekby()
{
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(int, seconds);
    QFETCH(int, frame);

    QCOMPARE(seekframeby(current, total, seconds), frame);
}

void tst_slideritem::audiogroovejumps_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("dragto");

    // A 400-pixel slider over a 200-second track; the handle starts at 0.
    QTest::newRow("click at three quarters") << 300 << -1;
    QTest::newRow("click near the start") << 30 << -1;
    QTest::newRow("click, then drag back") << 300 << 100;
}

void tst_slideritem::audiogroovejumps()
{
    QFETCH(int, x);
    QFETCH(int, dragto);

    audioslider slider;
    slider.setRange(0, 200000);
    slider.resize(400, 20);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy released(&slider, &QSlider::sliderReleased);
    QSignalSpy actions(&slider, &QSlider::actionTriggered);

    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(x, 10));
    // The handle is under the pointer and held. No step was taken, so
    // holding the button has none to repeat.
    QVERIFY(slider.isSliderDown());
    // Any action during the press is a SliderMove, never a page step that holding the button would
    // repeat.
    for (const QList<QVariant> &action : std::as_const(actions))
        QCOMPARE(action.first().toInt(), int(QAbstractSlider::SliderMove));
    // Within a handle's width: the handle's centre goes to the pointer.
    constexpr int handle = 10 * 500;
    QVERIFY2(qAbs(slider.sliderPosition() - x * 500) <= handle, qPrintable(QString::number(slider.sliderPosition())));
    QCOMPARE(released.count(), 0);
    int expected = x * 500;
    if (dragto >= 0) {
        QTest::mouseMove(&slider, QPoint(dragto, 10));
        expected = dragto * 500;
    }

    // The release is where the pointer ended: at dragto after a drag, or else where it was
    // pressed.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(dragto >= 0 ? dragto : x, 10));
    // One seek, to where the button was let go.
    QCOMPARE(released.count(), 1);
    QVERIFY(!slider.isSliderDown());
    // After a drag back to 100 the value is near 50000, not where the press landed.
    QVERIFY2(qAbs(slider.value() - expected) <= handle, qPrintable(QString::number(slider.value())));
}

SUNNYLEAF_TEST_MAIN(tst_slideritem)
#include "tst_slideritem.moc"
