#include "platform/autoresetevent.h"
#include "platform/instances.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

class tst_platform : public QObject
{
    Q_OBJECT

private slots:
    void eventstayssignalleduntilwaited();
    void eventreleasesonewaitperset();
    void countsprocessesbyexactname();
    void handoffdeliversbytesintact_data();
    void handoffdeliversbytesintact();
    void handoffwithoutaninstancefails();
};

void tst_platform::eventstayssignalleduntilwaited()
{
    autoresetevent e;
    QVERIFY(!e.wait(0));
    e.set();
    QVERIFY(e.wait(0));
    QVERIFY(!e.wait(0)); // auto-reset: consumed by the first wait
    e.set();
    e.reset();
    QVERIFY(!e.wait(0));
}

void tst_platform::eventreleasesonewaitperset()
{
    autoresetevent e;
    std::atomic<int> woken{0};
    std::thread a([&] { if (e.wait(10000)) ++woken; });
    std::thread b([&] { if (e.wait(10000)) ++woken; });
    e.set();
    QTRY_COMPARE(woken.load(), 1);
    e.set();
    a.join();
    b.join();
    QCOMPARE(woken.load(), 2);
}

void tst_platform::countsprocessesbyexactname()
{
    // Our own process counts under its own name.
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath()).split('/').last();
    QCOMPARE(countinstances(self), 1);

    // Copies of a program under a chosen name count by that exact name only.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("slcountme"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    QList<QProcess *> running;
    for (int i = 0; i < 2; ++i) {
        auto *p = new QProcess(this);
        p->start(copy, {QStringLiteral("30")});
        QVERIFY(p->waitForStarted());
        running << p;
    }
    QCOMPARE(countinstances("slcountme"), 2);
    QCOMPARE(countinstances("slcountm"), 0);
    QCOMPARE(countinstances("SLCOUNTME"), 0);
    for (QProcess *p : running) {
        p->kill();
        p->waitForFinished();
    }
    QCOMPARE(countinstances("slcountme"), 0);
}

void tst_platform::handoffdeliversbytesintact_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::newRow("ascii path") << QByteArray("/home/kid/movie.swf");
    QTest::newRow("chinese path") << QString::fromUtf8("/home/kid/下载/儿歌/小星星.swf").toLocal8Bit();
    QTest::newRow("spaces") << QByteArray("/tmp/a b/c d.swf");
}

void tst_platform::handoffdeliversbytesintact()
{
    QFETCH(QByteArray, argument);
    instanceserver server;
    QVERIFY(server.publish());
    QSignalSpy spy(&server, &instanceserver::received);

    // The sender blocks until the receiver has handled the bytes, so it runs beside the event loop.
    std::atomic<int> result{-1};
    std::thread sender([&] { result = handtoinstance(argument) ? 1 : 0; });
    QTRY_COMPARE(spy.count(), 1);
    QTRY_COMPARE(result.load(), 1);
    sender.join();
    QCOMPARE(spy.at(0).at(0).toByteArray(), argument);
}

void tst_platform::handoffwithoutaninstancefails()
{
    QVERIFY(!handtoinstance("/tmp/x.swf", 2000));
}

QTEST_GUILESS_MAIN(tst_platform)
#include "tst_platform.moc"
