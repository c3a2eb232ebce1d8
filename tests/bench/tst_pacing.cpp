#include "pacing.h"
#include "pacingmovie.h"

#include <QTest>

#include <functional>

namespace {

// A watch log: each frame of FRAMES shown at the time AT gives it, then the
// watch's end at ENDMS (none when negative).
QByteArray watch(const QList<int> &frames, const std::function<double(int)> &at, double endms)
{
    QByteArray log;
    for (int i = 0; i < frames.size(); ++i)
        log += QByteArray::number(at(i), 'f', 1) + ' '
            + QByteArray::number(pacingmovie::shade(frames.at(i)) & 0xffffff, 16).rightJustified(6, '0') + '\n';
    if (endms >= 0)
        log += QByteArray::number(endms, 'f', 1) + " end\n";
    return log;
}

QList<int> range(int from, int to)
{
    QList<int> out;
    for (int f = from; f <= to; ++f)
        out << f;
    return out;
}

QList<int> without(QList<int> frames, const QList<int> &gone)
{
    for (int f : gone)
        frames.removeAll(f);
    return frames;
}

} // namespace

class tst_pacing : public QObject
{
    Q_OBJECT

private slots:
    void shades();
    void measure_data();
    void measure();
    void parse();
};

void tst_pacing::shades()
{
    // Every frame reads back from its shade, and from a shade a few levels
    // off in any channel; shades of two frames never meet.
    for (int f = 0; f < pacingmovie::maxframes; ++f) {
        const QRgb c = pacingmovie::shade(f);
        QCOMPARE(pacingmovie::frameof(c), f);
        QCOMPARE(pacingmovie::frameof(qRgb(qRed(c) - 4, qGreen(c) + 4, qBlue(c) - 3)), f);
    }
    // White, black and the colour between two steps are no frame.
    for (const QRgb c : {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(8, 8, 16)})
        QCOMPARE(pacingmovie::frameof(c), -1);
}

void tst_pacing::measure_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("shown");
    QTest::addColumn<double>("ofrate");
    QTest::addColumn<double>("longestgap");
    QTest::addColumn<int>("late");
    QTest::addColumn<double>("clock");

    // Settled after 1 s, a window of 2 s: 48 frames at 24 fps.
    const double ft = 1000.0 / 24;
    const auto ontime = [](const QList<int> &frames, double frametime) {
        return [frames, frametime](int i) { return frames.at(i) * frametime; };
    };
    const QList<int> all = range(0, 95);
    QTest::newRow("every frame on time") << watch(all, ontime(all, ft), 4000) << 24.0 << true << true << 48
                                         << 1.0 << 1.0 << 0 << 1.0;
    // The frame before stays up for two frame times.
    const QList<int> dropped = without(all, {40});
    QTest::newRow("one frame dropped") << watch(dropped, ontime(dropped, ft), 4000) << 24.0 << true << true << 47
                                       << 47 / 48.0 << 2.0 << 0 << 1.0;
    const QList<int> stalled = without(all, {30, 31, 32, 33, 34});
    QTest::newRow("a stall of six frame times") << watch(stalled, ontime(stalled, ft), 4000) << 24.0 << true << true
                                               << 43 << 43 / 48.0 << 6.0 << 1 << 1.0;
    // The movie keeps its clock but only every other frame is drawn.
    QList<int> even;
    for (int f = 0; f <= 95; f += 2)
        even << f;
    QTest::newRow("every other frame") << watch(even, ontime(even, ft), 4000) << 24.0 << true << true << 24 << 0.5
                                       << 2.0 << 0 << 1.0;
    // Every frame drawn, but the movie runs at half its rate.
    QTest::newRow("the movie slowed to half") << watch(all, ontime(all, 2 * ft), 8000) << 24.0 << true << true << 24
                                              << 0.5 << 2.0 << 0 << 0.5;
    // The start is slow; the window begins once it has settled.
    QTest::newRow("a slow start is left out")
        << watch(all, [ft](int i) { return i < 24 ? i * 3 * ft : (i + 48) * ft; }, 6000) << 24.0 << true << true
        << 48 << 1.0 << 1.0 << 0 << 1.0;
    // The watch ends half way: what it saw is measured, and said to be short.
    QTest::newRow("the watch ends early") << watch(range(0, 47), ontime(all, ft), 2000) << 24.0 << true << false
                                          << 24 << 1.0 << 1.0 << 0 << 1.0;
    // The picture stands still from frame 47 to the end of the window.
    QTest::newRow("frozen before the end") << watch(range(0, 47), ontime(all, ft), 4000) << 24.0 << true << true
                                           << 24 << 0.5 << 25.0 << 1 << 1.0;
    QTest::newRow("never settles") << watch(range(0, 20), ontime(all, ft), 4000) << 24.0 << false << false << 0
                                   << 0.0 << 0.0 << 0 << 0.0;
    // 12 fps: the window of 2 s holds 24 frames of 83 ms.
    const QList<int> twelve = range(0, 47);
    QTest::newRow("12 fps on time") << watch(twelve, ontime(twelve, 1000.0 / 12), 4000) << 12.0 << true << true
                                    << 24 << 1.0 << 1.0 << 0 << 1.0;
}

void tst_pacing::measure()
{
    QFETCH(QByteArray, log);
    QFETCH(double, rate);
    const pacing::result r = pacing::measure(pacing::parse(log), rate, 1, 2);
    QTEST(r.started, "started");
    QTEST(r.complete, "complete");
    QTEST(r.shown, "shown");
    QFETCH(double, ofrate);
    QFETCH(double, longestgap);
    QFETCH(double, clock);
    QVERIFY2(qAbs(r.ofrate - ofrate) < 0.005, qPrintable(QString::number(r.ofrate)));
    QVERIFY2(qAbs(r.longestgap - longestgap) < 0.01, qPrintable(QString::number(r.longestgap)));
    QTEST(r.late, "late");
    QVERIFY2(qAbs(r.clock - clock) < 0.005, qPrintable(QString::number(r.clock)));
}

void tst_pacing::parse()
{
    // Something drawn over the movie between two of its frames, the same
    // frame again after it, and lines that are no sample.
    const auto hex = [](int frame) {
        return QByteArray::number(pacingmovie::shade(frame) & 0xffffff, 16).rightJustified(6, '0');
    };
    const QByteArray f24 = hex(24), f25 = hex(25);
    const QByteArray log = "0.0 ffffff\n1000.0 " + f24 + "\n1010.0 ffffff\n1020.0 " + f24 + "\n"
        "garbage\n1030 12345\n-5.0 " + f25 + "\n1041.7 " + f25 + "\n3000.0 end\n";
    const pacing::watchlog parsed = pacing::parse(log);
    QCOMPARE(parsed.samples.size(), 5);
    QCOMPARE(parsed.samples.at(1).frame, 24);
    QCOMPARE(parsed.samples.at(2).frame, -1);
    QCOMPARE(parsed.endms, 3000.0);
    const pacing::result r = pacing::measure(parsed, 24, 1, 2);
    QCOMPARE(r.shown, 2);
    QCOMPARE(r.firstframe, 24);
    QCOMPARE(r.lastframe, 25);
}

QTEST_APPLESS_MAIN(tst_pacing)

#include "tst_pacing.moc"
