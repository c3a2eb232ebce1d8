#include "playback/frameprogress.h"
#include "playback/framesource.h"
#include "playback/threadslider.h"
#include "platform/processwide.h"
#include "tests/testmain.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// Frame state the test moves by hand, read by the thread like the control.
class fakemovie : public framesource
{
public:
    int percentloaded() const override { return percent; }
    int totalframes() const override { return total; }
    int currentframe() const override { return current; }
    void stop() override { ++stops; }
    bool halted() const override
    {
        ++reads;
        return held;
    }

    std::atomic<bool> held{false};
    // How often the thread asked whether the movie is halted: once per poll.
    mutable std::atomic<int> reads{0};
    std::atomic<int> percent{100};
    std::atomic<int> total{0};
    std::atomic<int> current{0};
    std::atomic<int> stops{0};
};

} // namespace

class tst_threadslider : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void progress_data();
    void progress();
    void ending_data();
    void ending();

    void wakeupreportssliderandtime();
    void endasksforonenextitem();
    void waitsforthemovietoload();
    void finishendsapollthatneverloads();
    void audiohaltstheplaceholder();
    void haltedmoviestopsthepolling_data();
    void haltedmoviestopsthepolling();
    void failedmoviewaitsforthenext();

private:
    // Starts a thread on `movie` that records what it reports, in order.
    void startthread();

    std::shared_ptr<fakemovie> movie;
    std::unique_ptr<threadslider> thread;
    // Receives the signals; deleting it drops reports still queued, so they
    // cannot reach the next test.
    std::unique_ptr<QObject> recorder;
    QStringList events;
};

void tst_threadslider::init()
{
    // The event is process-wide: a set() left by an earlier test must not
    // wake this one's thread.
    movieloadedevent.reset();
    movie = std::make_shared<fakemovie>();
    events.clear();
}

void tst_threadslider::cleanup()
{
    if (thread)
        thread->finish();
    thread.reset();
    recorder.reset();
}

void tst_threadslider::startthread()
{
    thread = std::make_unique<threadslider>();
    thread->setsource(movie);
    thread->setpollinterval(std::chrono::milliseconds(20));
    // The recorder lives on the test thread, so these arrive queued, as on
    // the GUI.
    recorder = std::make_unique<QObject>();
    connect(thread.get(), &threadslider::changeslider, recorder.get(),
            [this](int permille) { events << QStringLiteral("slider %1").arg(permille); });
    connect(thread.get(), &threadslider::changetime, recorder.get(),
            [this](const QString &text) { events << QStringLiteral("time ") + text; });
    connect(thread.get(), &threadslider::click, recorder.get(),
            [this] { events << QStringLiteral("click"); });
    // Every wake-up of these tests is for one movie, item 1; the tests set
    // the event themselves.
    thread->followitem(1);
    movieloadedevent.reset();
    thread->start();
}

void tst_threadslider::progress_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("permille");
    QTest::addColumn<QString>("time");

    QTest::newRow("halfway") << 1500 << 3000 << 500 << "01:40/03:20";
    QTest::newRow("start") << 0 << 3000 << 0 << "00:00/03:20";
    QTest::newRow("partial second") << 29 << 30 << 966 << "00:01/00:02";
    QTest::newRow("nothing loaded") << 0 << 0 << 0 << "00:00/00:00";
    QTest::newRow("past an hour") << 54000 << 108000 << 500 << "60:00/120:00";
    QTest::newRow("no overflow") << 2000000000 << 2100000000 << 952 << "2222222:13/2333333:20";
}

void tst_threadslider::progress()
{
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(int, permille);
    QFETCH(QString, time);

    QCOMPARE(frameprogress::permille(current, total), permille);
    QCOMPARE(frameprogress::timetext(current, total), time);
}

void tst_threadslider::ending_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("finished");

    QTest::newRow("1000 frames at 990") << 990 << 1000 << false;
    QTest::newRow("1000 frames at 991") << 991 << 1000 << true;
    QTest::newRow("short movie before its last frame") << 48 << 50 << false;
    QTest::newRow("short movie on its last frame") << 49 << 50 << true;
    QTest::newRow("two frames") << 1 << 2 << true;
    QTest::newRow("single frame") << 0 << 1 << false;
    QTest::newRow("no frames") << 0 << 0 << false;
}

void tst_threadslider::ending()
{
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(bool, finished);

    QCOMPARE(frameprogress::finished(current, total), finished);
}

void tst_threadslider::wakeupreportssliderandtime()
{
    movie->total = 3000;
    movie->current = 1500;
    startthread();
    movieloadedevent.set();

    QTRY_VERIFY(events.contains(QStringLiteral("slider 500")));
    QVERIFY(events.contains(QStringLiteral("time 01:40/03:20")));
    QVERIFY(!events.contains(QStringLiteral("click")));
}

void tst_threadslider::endasksforonenextitem()
{
    movie->total = 1000;
    movie->current = 995;
    startthread();
    movieloadedevent.set();
    QTRY_VERIFY(events.contains(QStringLiteral("click")));

    // The thread waits again after the end: only a new wake-up makes it poll
    // the next movie, and that one is not at its end.
    movie->current = 100;
    movieloadedevent.set();
    QTRY_VERIFY(events.contains(QStringLiteral("slider 100")));
    // The second movie goes on being polled; only the start matters here.
    QCOMPARE(events.mid(0, 5),
             QStringList({"time 01:06/01:06", "slider 995", "click", "time 00:06/01:06",
                          "slider 100"}));
}

void tst_threadslider::waitsforthemovietoload()
{
    movie->percent = 0;
    movie->total = 300;
    movie->current = 150;
    startthread();
    movieloadedevent.set();

    // Loading finishes after the wake-up; no second wake-up is needed.
    movie->percent = 100;
    QTRY_VERIFY(events.contains(QStringLiteral("slider 500")));
}

void tst_threadslider::finishendsapollthatneverloads()
{
    movie->percent = 0;
    startthread();
    movieloadedevent.set();

    thread->finish();
    QVERIFY(thread->isFinished());
    QVERIFY(events.isEmpty());
}

void tst_threadslider::audiohaltstheplaceholder()
{
    // The placeholder movie shown during a track: one poll halts it and the
    // thread goes back to waiting; the track's own end asks for the next row.
    std::atomic<bool> audio{true};
    movie->total = 100;
    movie->current = 10;
    startthread();
    thread->setaudioprobe([&audio] { return audio.load(); });
    movieloadedevent.set();
    QTRY_COMPARE(movie->stops.load(), 1);
    QTRY_VERIFY(events.contains(QStringLiteral("slider 100")));

    // Waiting again: moving frames are not followed until the next wake-up.
    movie->current = 50;
    audio = false;
    movieloadedevent.set();
    QTRY_VERIFY(events.contains(QStringLiteral("slider 500")));
    QCOMPARE(movie->stops.load(), 1);
    QVERIFY(!events.contains(QStringLiteral("click")));
    thread->finish();
}

void tst_threadslider::haltedmoviestopsthepolling_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("ended");

    QTest::newRow("paused halfway") << 150 << false;
    QTest::newRow("halted on its last frame") << 299 << true;
}

void tst_threadslider::haltedmoviestopsthepolling()
{
    QFETCH(int, current);
    QFETCH(bool, ended);

    movie->total = 300;
    movie->current = current;
    movie->held = true;
    startthread();
    QSignalSpy slider(thread.get(), &threadslider::changeslider);
    thread->followitem(1);

    // One poll shows where it stands; an ended movie asks for the next item.
    QVERIFY(slider.wait());
    QTRY_COMPARE(events.contains(QStringLiteral("click")), ended);
    if (ended)
        return;

    // Then nothing: a poll would report the moved frame. The halted state is
    // read after the slider is reported, so wait for that read first.
    QTRY_VERIFY(movie->reads.load() > 0);
    const int reads = movie->reads;
    movie->current = 200;
    QVERIFY(!slider.wait(300));
    QCOMPARE(movie->reads.load(), reads);

    // A wake-up that changes nothing reads the state once and waits again.
    thread->wake();
    QTRY_VERIFY(events.contains(QStringLiteral("slider 666")));
    QTRY_COMPARE(movie->reads.load(), reads + 1);

    // Played again: the polling picks up and the end is seen.
    movie->held = false;
    thread->wake();
    movie->current = 299;
    QTRY_VERIFY(events.contains(QStringLiteral("slider 996")));
    QTRY_VERIFY(events.contains(QStringLiteral("click")));
    QCOMPARE(events.count(QStringLiteral("click")), 1);
}

void tst_threadslider::failedmoviewaitsforthenext()
{
    // A movie that failed never loads: no polling until the next one.
    movie->percent = 0;
    movie->held = true;
    startthread();
    thread->followitem(1);
    QTRY_VERIFY(movie->reads.load() > 0);
    const int reads = movie->reads;
    QVERIFY(!QTest::qWaitFor([&] { return movie->reads.load() != reads; }, 300));

    // The next movie loads and is followed.
    movie->total = 300;
    movie->current = 150;
    movie->percent = 100;
    movie->held = false;
    thread->followitem(2);
    QTRY_VERIFY(events.contains(QStringLiteral("slider 500")));
    QVERIFY(!events.contains(QStringLiteral("click")));
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_threadslider)
#include "tst_threadslider.moc"
