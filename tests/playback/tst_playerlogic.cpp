/*
 * Checks the pure playback helpers without any widget: which row the next and previous buttons
 * pick in each play mode, the elapsed and total time text, the volume level for a 0–100 value, and
 * the ad countdown label. Each data function feeds rows to its slot through QTest columns, so a
 * new case is one more newRow line.
 */
#include "playback/adcountdown.h"
#include "playback/audiotime.h"
#include "playback/playorder.h"

#include <QSet>
#include <QTest>

class tst_playerlogic : public QObject
{
    Q_OBJECT

private slots:
    void rowchoice_data();
    void rowchoice();
    void randompicks();
    void audiotext_data();
    void audiotext();
    void volume_data();
    void volume();
    void countdownlabel();
};

void tst_playerlogic::rowchoice_data()
{
    QTest::addColumn<playmode>("mode");
    QTest::addColumn<int>("cur");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("previous");

    QTest::newRow("empty playlist") << playmode::listloop << -1 << 0 << -1 << -1;
    QTest::newRow("plain keeps the row") << playmode::plain << 2 << 5 << 2 << 2;
    QTest::newRow("single loop, middle") << playmode::singleloop << 2 << 5 << 2 << 4;
    QTest::newRow("single loop, first") << playmode::singleloop << 0 << 5 << 0 << 0;
    QTest::newRow("single loop, last") << playmode::singleloop << 4 << 5 << 4 << 4;
    QTest::newRow("list loop, middle") << playmode::listloop << 2 << 5 << 3 << 1;
    // List loop wraps both ways: from row 4 of 5 the next row is 0, and from row 0 the previous
    // row is 4.
    QTest::newRow("list loop, last wraps") << playmode::listloop << 4 << 5 << 0 << 3;
    QTest::newRow("list loop, first wraps back") << playmode::listloop << 0 << 5 << 1 << 4;
    QTest::newRow("list loop, one row") << playmode::listloop << 0 << 1 << 0 << 0;
    // A current row of -1, or one at or past count as in the next case, counts as no row, so both
    // directions start at row 0.
    QTest::newRow("none current starts at the top") << playmode::listloop << -1 << 5 << 0 << 0;
    QTest::newRow("removed row counts as none") << playmode::singleloop << 7 << 5 << 0 << 0;
}

void tst_playerlogic::rowchoice()
{
    QFETCH(playmode, mode);
    QFETCH(int, cur);
    QFETCH(int, count);
    QFETCH(int, next);
    QFETCH(int, previous);
    QCOMPARE(playorder::nextrow(mode, cur, count, 1700000000), next);
    QCOMPARE(playorder::previousrow(mode, cur, count, 1700000000), previous);
}

void tst_playerlogic::randompicks()
{
    // Same second, same seed, same row, whichever way the user moves.
    for (qint64 second : {qint64(0), qint64(1700000000), qint64(1700000001)}) {
        // In random mode the pick depends on the second, not on the current row or the direction,
        // so next from row 3, next from row 7 and previous from row 0 must all agree.
        const int first = playorder::nextrow(playmode::random, 3, 10, second);
        QVERIFY(first >= 0 && first < 10);
        QCOMPARE(playorder::nextrow(playmode::random, 7, 10, second), first);
        QCOMPARE(playorder::previousrow(playmode::random, 0, 10, second), first);
    }
    // Over a minute of seconds the picks spread over the rows.
    QSet<int> rows;
    for (qint64 second = 1700000000; second < 1700000060; ++second)
        rows.insert(playorder::nextrow(playmode::random, 0, 4, second));
    // Sixty seconds in a row over four rows must reach each of the four at least once.
    QCOMPARE(rows.size(), 4);
}

void tst_playerlogic::audiotext_data()
{
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");

    // Times are in milliseconds and cut to whole seconds, so 65000 is 1:05 and 59999 is 0:59. A
    // total of an hour or more turns both parts to h:mm:ss, a zero total leaves only the current
    // time, and both zero give an empty text.
    QTest::newRow("minutes") << qint64(65000) << qint64(200000) << "1:05 / 3:20";
    QTest::newRow("hour-long track") << qint64(600000) << qint64(3720000) << "0:10:00 / 1:02:00";
    QTest::newRow("total not known yet") << qint64(4500) << qint64(0) << "0:04";
    QTest::newRow("nothing yet") << qint64(0) << qint64(0) << "";
    QTest::newRow("start of a known track") << qint64(0) << qint64(59999) << "0:00 / 0:59";
}

void tst_playerlogic::audiotext()
{
    QFETCH(qint64, current);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QCOMPARE(audiotime::text(current, total), text);
}

void tst_playerlogic::volume_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("level");
    QTest::newRow("silent") << 0 << 0;
    // Each expected level is the value times 655, so 50 gives 32750 and 33 gives 21615.
    QTest::newRow("half") << 50 << 32750;
    QTest::newRow("full is 65500") << 100 << 65500;
    QTest::newRow("integer division") << 33 << 21615;
}

void tst_playerlogic::volume()
{
    QFETCH(int, value);
    QFETCH(int, level);
    QCOMPARE(volumelevel(value), level);
}

void tst_playerlogic::countdownlabel()
{
    // The count goes inside the coloured font tag, and only that part changes with it.
    QCOMPARE(adcountdown::labeltext(5), QStringLiteral("广告倒计时<font color=#fa6400>5</font>秒"));
    QCOMPARE(adcountdown::labeltext(1), QStringLiteral("广告倒计时<font color=#fa6400>1</font>秒"));
}

// No application object is made, since none of these helpers needs a widget.
QTEST_APPLESS_MAIN(tst_playerlogic)
#include "tst_playerlogic.moc"
