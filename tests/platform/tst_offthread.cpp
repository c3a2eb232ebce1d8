#include "platform/offthread.h"
#include "tests/testmain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

// The one road off the GUI thread: results on the receiver's thread, nothing
// once the receiver is gone, one job at a time in order on a pool of one
// thread, keyed jobs replacing each other, and work in an event loop of its
// own stopped through its hook.
class tst_offthread : public QObject
{
    Q_OBJECT

private slots:
    void deliversonreceiversthread();
    void droppedwithreceiver_data();
    void droppedwithreceiver();
    void oneatatimeinorder();
    void keyedjobsreplace();
    void eventloopwork_data();
    void eventloopwork();
};

namespace {

// Holds a job until the test lets it go, so the test knows where it is.
struct gate
{
    QSemaphore entered;
    QSemaphore open;
    void pass()
    {
        entered.release();
        open.acquire();
    }
};

// Everything posted to this thread so far, delivered.
void deliverposted()
{
    QCoreApplication::sendPostedEvents();
}

} // namespace

void tst_offthread::deliversonreceiversthread()
{
    // Work elsewhere; what it posts and its result come in order on the
    // receiver's thread, whichever thread that is.
    QThread other;
    other.start();
    QObject here;
    QObject there;
    there.moveToThread(&other);
    struct seen
    {
        QMutex lock;
        QList<int> values;
        QList<Qt::HANDLE> threads;
        std::atomic<Qt::HANDLE> worker{nullptr};
    };
    seen onhere, onthere;
    const auto start = [](QObject *receiver, seen *into) {
        offthread::run(
            receiver,
            [into](offthread::job &job) {
                into->worker = QThread::currentThreadId();
                for (int i = 1; i <= 2; ++i) {
                    job.post([into, i] {
                        QMutexLocker locker(&into->lock);
                        into->values.append(i);
                        into->threads.append(QThread::currentThreadId());
                    });
                }
                return 42;
            },
            [into](int result) {
                QMutexLocker locker(&into->lock);
                into->values.append(result);
                into->threads.append(QThread::currentThreadId());
            });
    };
    start(&here, &onhere);
    Qt::HANDLE otherid = nullptr;
    QMetaObject::invokeMethod(&there, [&] {
        otherid = QThread::currentThreadId();
        start(&there, &onthere);
    }, Qt::BlockingQueuedConnection);

    QTRY_COMPARE(onhere.values, (QList<int>{1, 2, 42}));
    QCOMPARE(onhere.threads, QList<Qt::HANDLE>(3, QThread::currentThreadId()));
    QVERIFY(onhere.worker != QThread::currentThreadId());
    const auto thereseen = [&] {
        QMutexLocker locker(&onthere.lock);
        return onthere.values;
    };
    QTRY_COMPARE(thereseen(), (QList<int>{1, 2, 42}));
    {
        QMutexLocker locker(&onthere.lock);
        QCOMPARE(onthere.threads, QList<Qt::HANDLE>(3, otherid));
    }
    QVERIFY(onthere.worker != otherid && onthere.worker != QThread::currentThreadId());
    other.quit();
    other.wait();
}

void tst_offthread::droppedwithreceiver_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("before the work starts") << "waiting";
    QTest::newRow("while the work runs") << "running";
    QTest::newRow("after the result was sent") << "sent";
}

void tst_offthread::droppedwithreceiver()
{
    QFETCH(QString, when);
    offthread::pool lane(QStringLiteral("lane"));
    QObject keeper;
    gate ahead;
    // Keeps the one thread busy, so the next job waits.
    offthread::handle first = lane.run(&keeper, [&ahead] { ahead.pass(); }, [] {});
    ahead.entered.acquire();

    auto *receiver = new QObject;
    std::atomic<bool> ran{false};
    std::atomic<bool> sawstop{false};
    gate inside;
    bool delivered = false;
    offthread::handle job = lane.run(
        receiver,
        [&](offthread::job &j) {
            ran = true;
            if (when == QLatin1String("running"))
                inside.pass();
            sawstop = j.stopped();
            return 1;
        },
        [&](int) { delivered = true; });

    if (when == QLatin1String("waiting")) {
        delete receiver;
        // Gone before it was taken: it will never run.
        QVERIFY(job.finished());
        ahead.open.release();
    } else if (when == QLatin1String("running")) {
        ahead.open.release();
        inside.entered.acquire();
        delete receiver;
        inside.open.release();
    } else {
        ahead.open.release();
        job.wait();
        delete receiver;
    }
    job.wait();
    first.wait();
    deliverposted();
    QVERIFY(!delivered);
    QCOMPARE(ran.load(), when != QLatin1String("waiting"));
    // Work under way learns that nobody waits for it.
    QCOMPARE(sawstop.load(), when == QLatin1String("running"));
}

void tst_offthread::oneatatimeinorder()
{
    offthread::pool lane(QStringLiteral("lane"));
    QObject receiver;
    std::atomic<int> atonce{0};
    std::atomic<int> most{0};
    QMutex lock;
    QList<int> ran;
    QList<int> delivered;
    for (int i = 0; i < 20; ++i) {
        lane.run(
            &receiver,
            [&, i] {
                most = std::max(most.load(), ++atonce);
                {
                    QMutexLocker locker(&lock);
                    ran.append(i);
                }
                QThread::yieldCurrentThread();
                --atonce;
                return i;
            },
            [&](int i) { delivered.append(i); });
    }
    QList<int> order;
    for (int i = 0; i < 20; ++i)
        order.append(i);
    QTRY_COMPARE(delivered, order);
    QCOMPARE(ran, order);
    QCOMPARE(most.load(), 1);
}

void tst_offthread::keyedjobsreplace()
{
    offthread::pool lane(QStringLiteral("lane"));
    QObject receiver;
    QList<QString> delivered;
    const auto collect = [&](const QString &name) { delivered.append(name); };
    int x = 0;
    int y = 0;

    // Behind a busy thread: a newer job of X takes the place of the one
    // waiting, ahead of Y, and the replaced one never runs.
    gate busy;
    lane.run(&receiver, [&busy] { busy.pass(); return QStringLiteral("busy"); }, collect);
    busy.entered.acquire();
    std::atomic<bool> replacedran{false};
    offthread::handle replaced = lane.run(&x, &receiver, [&] { replacedran = true; return QStringLiteral("x1"); }, collect);
    lane.run(&y, &receiver, [] { return QStringLiteral("y"); }, collect);
    lane.run(&x, &receiver, [] { return QStringLiteral("x2"); }, collect);
    QVERIFY(replaced.finished());
    busy.open.release();
    QTRY_COMPARE(delivered, (QList<QString>{"busy", "x2", "y"}));
    QVERIFY(!replacedran);

    // A newer job of X stops the one running and takes its place; its
    // result never comes.
    delivered.clear();
    gate running;
    std::atomic<bool> sawstop{false};
    offthread::handle old = lane.run(&x, &receiver, [&](offthread::job &job) {
        running.pass();
        sawstop = job.stopped();
        return QStringLiteral("x3");
    }, collect);
    running.entered.acquire();
    lane.run(&x, &receiver, [] { return QStringLiteral("x4"); }, collect);
    running.open.release();
    QTRY_COMPARE(delivered, QList<QString>{"x4"});
    old.wait();
    QVERIFY(sawstop);

    // Dropping X stops the one running, and nothing comes.
    delivered.clear();
    sawstop = false;
    offthread::handle dropped = lane.run(&x, &receiver, [&](offthread::job &job) {
        running.pass();
        sawstop = job.stopped();
        return QStringLiteral("x5");
    }, collect);
    running.entered.acquire();
    lane.drop(&x);
    running.open.release();
    dropped.wait();
    deliverposted();
    QVERIFY(sawstop);
    QVERIFY(delivered.isEmpty());
}

void tst_offthread::eventloopwork_data()
{
    QTest::addColumn<bool>("drop");
    QTest::addColumn<bool>("early");
    QTest::newRow("stopped while its loop runs") << false << false;
    QTest::newRow("stopped before it starts") << false << true;
    QTest::newRow("dropped while its loop runs") << true << false;
}

void tst_offthread::eventloopwork()
{
    // Work that runs an event loop of its own until asked to stop: stop()
    // reaches it through the hook and its result still comes; drop() ends it
    // the same way and nothing comes.
    QFETCH(bool, drop);
    QFETCH(bool, early);
    offthread::pool lane(QStringLiteral("lane"));
    QObject receiver;
    gate busy;
    if (early) {
        lane.run(&receiver, [&busy] { busy.pass(); }, [] {});
        busy.entered.acquire();
    }
    QSemaphore looping;
    QString result;
    offthread::handle job = lane.run(
        &receiver,
        [&looping](offthread::job &j) {
            QEventLoop loop;
            j.onstop(&loop, [&loop] { loop.exit(7); });
            QTimer::singleShot(0, &loop, [&looping] { looping.release(); });
            const int code = loop.exec();
            return QStringLiteral("left its loop with %1").arg(code);
        },
        [&](const QString &text) { result = text; });
    if (early) {
        // The hook is set after the stop: it runs at once.
        job.stop();
        busy.open.release();
    } else {
        looping.acquire();
        if (drop)
            job.drop();
        else
            job.stop();
    }
    if (drop) {
        job.wait();
        deliverposted();
        QVERIFY(result.isEmpty());
    } else {
        QTRY_COMPARE(result, QString("left its loop with 7"));
    }
    job.wait();
    QVERIFY(job.finished());
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_offthread)
#include "tst_offthread.moc"
