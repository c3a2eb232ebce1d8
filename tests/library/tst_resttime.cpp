/*
 * Tests the play-time limiter and what it keeps. restcounter counts play from a steady clock while
 * playing and visible, and locks for a day limit or a rest break. It restores a saved day and
 * takes a parent's allow and endlock. restpin hashes and checks a four-digit PIN, and userlibrary
 * stores the day in userinfo.db. A fakeclock drives every counter, so time passes only through
 * run() or advance(). The rules read as {day minutes, play minutes before a break, break minutes},
 * with 0 meaning no such limit. initTestCase makes a temporary folder current, and init deletes
 * userinfo.db before each test.
 */
#include "library/restcounter.h"
#include "library/restpin.h"
#include "library/userlibrary.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

using lock = restcounter::lock;

// A wall clock and a steady clock the test moves by hand; advance() moves
// both, as time passing does, wall() alone is somebody setting the clock.
struct fakeclock
{
    // The wall clock starts at 20:00 local time. steady is in milliseconds, as advance() adds
    // seconds * 1000.
    QDateTime wall{QDate(2026, 3, 14), QTime(20, 0)};
    qint64 steady = 5'000'000;

    void advance(qint64 seconds)
    {
        wall = wall.addSecs(seconds);
        steady += seconds * 1000;
    }
    restcounter::clock clock()
    {
        // Both lambdas capture this, so the fakeclock must outlive every counter built from it. A
        // copy of the fakeclock would not move that counter's time. Each test keeps the clock and
        // its counters in one scope.
        return {[this] { return wall; }, [this] { return steady; }};
    }
};

// Runs the counter for `seconds`, one update a second, as the window does.
void run(restcounter &counter, fakeclock &clock, qint64 seconds)
{
    // Each step moves both clocks before update(), so every update sees exactly one more second of
    // steady time.
    for (qint64 i = 0; i < seconds; ++i) {
        clock.advance(1);
        counter.update();
    }
}

restcounter playing(fakeclock &clock, const restrules &rules)
{
    restcounter counter(clock.clock());
    counter.setrules(rules);
    counter.setplaying(true);
    return counter;
}

// The named connection stays apart from the library's own connections. The inner block destroys
// the handle and the query before removeDatabase, or Qt would warn that the connection is still in
// use. Any failing statement ends the whole run through qFatal.
void rawsql(const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(QStringLiteral("userinfo.db"));
        if (!db.open())
            qFatal("fixture cannot open userinfo.db");
        QSqlQuery query(db);
        for (const QString &sql : statements) {
            if (!query.exec(sql))
                qFatal("fixture statement failed: %s", qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

} // namespace

class tst_resttime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void countsonlywhileplayingandseen();
    void daylimituntilthenextday();
    void clockbackwardsgivesnothingback();
    void restartkeepstheday_data();
    void restartkeepstheday();
    void breaks();
    void parentendsorextends();

    void pin_data();
    void pin();

    void storeroundtrip();
    void storefaults_data();
    void storefaults();

private:
    // Made current in initTestCase, so every relative name such as userinfo.db lands inside it. It
    // is removed when the test object goes.
    QTemporaryDir home;
};

void tst_resttime::initTestCase()
{
    QVERIFY(home.isValid());
    QVERIFY(QDir::setCurrent(home.path()));
}

void tst_resttime::init()
{
    // Removing a file that is not there is harmless. Each test therefore starts with no
    // userinfo.db.
    QFile::remove(QStringLiteral("userinfo.db"));
}

void tst_resttime::countsonlywhileplayingandseen()
{
    fakeclock clock;
    // With a 10-minute limit, 60 one-second updates give 60 played seconds and no lock.
    restcounter counter = playing(clock, {10, 0, 0});
    run(counter, clock, 60);
    QCOMPARE(counter.playedseconds(), 60);

    // Paused, and playing behind a hidden window: nothing counts.
    counter.setplaying(false);
    // 120 s paused and then 30 s hidden both leave the count at 60.
    run(counter, clock, 120);
    counter.setplaying(true);
    counter.setvisible(false);
    run(counter, clock, 30);
    QCOMPARE(counter.playedseconds(), 60);

    // A late update counts what passed, not one tick.
    counter.setvisible(true);
    // One update after 45 s adds all 45 (60 + 45 = 105). The counter counts the steady time since
    // its last update, not one second per call.
    clock.advance(45);
    counter.update();
    QCOMPARE(counter.playedseconds(), 105);
    QCOMPARE(counter.locked(), lock::none);
}

void tst_resttime::daylimituntilthenextday()
{
    fakeclock clock;
    // Start at 23:50 with a one-minute limit. The lock comes at the 60th second, at 23:51, with
    // 540 s left until midnight.
    clock.wall.setTime(QTime(23, 50));
    restcounter counter = playing(clock, {1, 0, 0});
    run(counter, clock, 59);
    QCOMPARE(counter.locked(), lock::none);
    run(counter, clock, 1);
    QCOMPARE(counter.locked(), lock::day);
    // Until midnight, local time.
    QCOMPARE(counter.secondsleft(), 9 * 60);
    // Nothing more counts while locked.
    run(counter, clock, 60);
    QCOMPARE(counter.playedseconds(), 60);

    // From 23:52, seven minutes reach 23:59 and the lock holds. The next minute ends at 00:00,
    // which lifts the lock, and that last tick is the new day's first second.
    run(counter, clock, 7 * 60);
    QCOMPARE(counter.locked(), lock::day);
    run(counter, clock, 60);
    QCOMPARE(counter.locked(), lock::none);
    // The second that began the day is the new day's.
    QCOMPARE(counter.playedseconds(), 1);
    QCOMPARE(counter.state().day, QDate(2026, 3, 15));
}

void tst_resttime::clockbackwardsgivesnothingback()
{
    fakeclock clock;
    // The limit is 120 s. The count goes 90, then 100 after the hour back, then 110 after two days
    // back. The day stays the one first counted.
    restcounter counter = playing(clock, {2, 0, 0});
    run(counter, clock, 90);

    // An hour back, then two days back: the day and its count stay.
    clock.wall = clock.wall.addSecs(-3600);
    run(counter, clock, 10);
    clock.wall = clock.wall.addDays(-2);
    run(counter, clock, 10);
    QCOMPARE(counter.playedseconds(), 110);
    QCOMPARE(counter.state().day, QDate(2026, 3, 14));
    run(counter, clock, 10);
    // The next 10 s reach 120 and lock. The wall clock is now over two days behind the counted
    // day, so the wait until the day after it exceeds 24 hours.
    QCOMPARE(counter.locked(), lock::day);
    // The lock lasts until the day after the counted one.
    QVERIFY(counter.secondsleft() > 24 * 3600);

    // A clock set forward gives no play either: only the steady clock counts.
    fakeclock other;
    restcounter forward = playing(other, {2, 0, 0});
    run(forward, other, 30);
    // The wall jumps 3000 s but steady moves only 1 s, so the count goes from 30 to 31.
    other.wall = other.wall.addSecs(3000);
    run(forward, other, 1);
    QCOMPARE(forward.playedseconds(), 31);
}

void tst_resttime::restartkeepstheday_data()
{
    // The offset is in days from the fake wall date. The lock is stored as int so it fits a data
    // column, and restartkeepstheday compares it as int too.
    QTest::addColumn<int>("storeddayoffset");
    QTest::addColumn<qint64>("storedseconds");
    QTest::addColumn<qint64>("played");
    QTest::addColumn<int>("locked");

    QTest::newRow("same day, used up") << 0 << qint64(60) << qint64(60) << int(lock::day);
    QTest::newRow("same day, time left") << 0 << qint64(30) << qint64(30) << int(lock::none);
    QTest::newRow("yesterday") << -1 << qint64(600) << qint64(0) << int(lock::none);
    // The clock was set back between two runs.
    QTest::newRow("tomorrow") << 1 << qint64(60) << qint64(60) << int(lock::day);
    QTest::newRow("years ahead") << 3000 << qint64(60) << qint64(0) << int(lock::none);
    // The rules in restartkeepstheday allow 60 s. A day one ahead keeps its count and its lock. A
    // day 3000 days ahead, or negative seconds, restores as zero and unlocked.
    QTest::newRow("nonsense figures") << 0 << qint64(-5) << qint64(0) << int(lock::none);
}

void tst_resttime::restartkeepstheday()
{
    QFETCH(int, storeddayoffset);
    QFETCH(qint64, storedseconds);
    QFETCH(qint64, played);
    QFETCH(int, locked);

    fakeclock clock;
    playday stored;
    stored.day = clock.wall.date().addDays(storeddayoffset);
    stored.seconds = storedseconds;
    // The record reads as written at the current wall time.
    stored.written = clock.wall;
    restcounter counter(clock.clock());
    counter.setrules({1, 0, 0});
    // No setplaying: the result comes from restore alone.
    counter.restore(stored);
    QCOMPARE(counter.playedseconds(), played);
    QCOMPARE(int(counter.locked()), locked);
}

void tst_resttime::breaks()
{
    fakeclock clock;
    // Break after 10 minutes of play, lasting 5 minutes.
    restcounter counter = playing(clock, {0, 10, 5});
    run(counter, clock, 10 * 60 - 1);
    QCOMPARE(counter.locked(), lock::none);
    run(counter, clock, 1);
    // 599 s leave the counter free. The 600th second starts the break, with 300 s left.
    QCOMPARE(counter.locked(), lock::rest);
    QCOMPARE(counter.secondsleft(), 300);

    // A restart 100 s into the break finds what is left of it.
    run(counter, clock, 50);
    // The snapshot is taken 50 s into the break. 50 more pass before the new counter restores it,
    // so 300 - 100 = 200 s remain.
    playday stored = counter.state();
    clock.advance(50);
    restcounter again(clock.clock());
    again.setrules({0, 10, 5});
    again.restore(stored);
    QCOMPARE(again.locked(), lock::rest);
    QCOMPARE(again.secondsleft(), 200);

    // The first update catches up the 50 s skipped by advance(), so the break is 100 s old. After
    // 199 more seconds it is still on, and the 200th ends it. Break time is not play, so the count
    // stays at 600.
    counter.update();
    run(counter, clock, 199);
    QCOMPARE(counter.locked(), lock::rest);
    run(counter, clock, 1);
    QCOMPARE(counter.locked(), lock::none);
    QCOMPARE(counter.playedseconds(), 600);

    // Stopping for as long as a break lasts is a break: no break after ten
    // minutes of play with such a stop in the middle.
    run(counter, clock, 8 * 60);
    counter.setplaying(false);
    run(counter, clock, 5 * 60);
    counter.setplaying(true);
    run(counter, clock, 8 * 60);
    QCOMPARE(counter.locked(), lock::none);
    // A shorter stop is not.
    counter.setplaying(false);
    run(counter, clock, 60);
    counter.setplaying(true);
    run(counter, clock, 2 * 60);
    QCOMPARE(counter.locked(), lock::rest);
}

void tst_resttime::parentendsorextends()
{
    fakeclock clock;
    restcounter counter = playing(clock, {1, 0, 0});
    run(counter, clock, 60);
    QCOMPARE(counter.locked(), lock::day);
    // allow(15) lifts the day lock for 15 more minutes of play. The lock returns at exactly 900 s.
    counter.allow(15);
    QCOMPARE(counter.locked(), lock::none);
    run(counter, clock, 15 * 60 - 1);
    QCOMPARE(counter.locked(), lock::none);
    run(counter, clock, 1);
    QCOMPARE(counter.locked(), lock::day);
    // Ended: no limit for the rest of the day, and back the next day.
    counter.endlock();
    run(counter, clock, 3 * 3600);
    QCOMPARE(counter.locked(), lock::none);
    // Only the wall clock jumps to 09:00 on the next day, and the ended lock ends with the old
    // day. 61 s of play pass the one-minute limit again.
    clock.wall = QDateTime(clock.wall.date().addDays(1), QTime(9, 0));
    run(counter, clock, 61);
    QCOMPARE(counter.locked(), lock::day);

    // A break: ended, or the next one in 15 minutes.
    fakeclock later;
    restcounter breaking = playing(later, {0, 30, 5});
    run(breaking, later, 30 * 60);
    QCOMPARE(breaking.locked(), lock::rest);
    // endlock clears the break and its play count starts over: another 30 minutes brings the next
    // break. After allow(15), the next break comes at exactly 900 s.
    breaking.endlock();
    QCOMPARE(breaking.locked(), lock::none);
    run(breaking, later, 30 * 60);
    QCOMPARE(breaking.locked(), lock::rest);
    breaking.allow(15);
    run(breaking, later, 15 * 60 - 1);
    QCOMPARE(breaking.locked(), lock::none);
    run(breaking, later, 1);
    QCOMPARE(breaking.locked(), lock::rest);
}

void tst_resttime::pin_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("matches");

    // The hash has four '$'-separated parts. The rows below replace the iteration count, the salt
    // or the digest in turn. A failed QVERIFY here stops the data function and so the whole test.
    const QString hash = restpin::hash(QStringLiteral("2468"));
    QVERIFY(hash.startsWith(QLatin1String("pbkdf2-sha256$")));
    QVERIFY(!hash.contains(QLatin1String("2468")));
    const QStringList parts = hash.split(QLatin1Char('$'));
    QCOMPARE(parts.size(), 4);

    QTest::newRow("right") << "2468" << hash << true;
    QTest::newRow("wrong") << "2469" << hash << false;
    QTest::newRow("none set") << "2468" << QString() << false;
    // Stored text equal to the PIN itself must not match: verify never compares plain digits.
    QTest::newRow("digits kept as such") << "2468" << "2468" << false;
    QTest::newRow("not four digits") << "246" << hash << false;
    QTest::newRow("letters") << "24a8" << hash << false;
    QTest::newRow("another scheme") << "2468" << QString(hash).replace("pbkdf2-sha256", "pbkdf2-sha1") << false;
    QTest::newRow("no iterations") << "2468" << QStringList{parts[0], "0", parts[2], parts[3]}.join('$') << false;
    // Would hold the window for minutes: refused, not computed.
    QTest::newRow("huge iterations") << "2468" << QStringList{parts[0], "2000000000", parts[2], parts[3]}.join('$')
                                     << false;
    QTest::newRow("broken salt") << "2468" << QStringList{parts[0], parts[1], "!!", parts[3]}.join('$') << false;
    QTest::newRow("short hash") << "2468" << QStringList{parts[0], parts[1], parts[2], "AAAA"}.join('$') << false;
}

void tst_resttime::pin()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    QFETCH(bool, matches);
    // Only the "right" row expects true. Every malformed, foreign or costly stored hash yields
    // false.
    QCOMPARE(restpin::verify(given, stored), matches);
}

void tst_resttime::storeroundtrip()
{
    userlibrary::createuserdb();
    // With no row saved yet, the day read back is an invalid QDate.
    QCOMPARE(userlibrary::readplaytime().day.day, QDate());

    playday day;
    day.day = QDate(2026, 3, 14);
    day.seconds = 1234;
    day.extra = 900;
    day.sincebreak = 300;
    day.breakleft = 120;
    day.written = QDateTime(day.day, QTime(21, 5, 7));
    QVERIFY(userlibrary::saveplaytime(day, QStringLiteral("one")));
    playday earlier = day;
    earlier.day = day.day.addDays(-1);
    earlier.seconds = 50;
    // This row is for the day before. A second save of the first day then replaces that day's row.
    QVERIFY(userlibrary::saveplaytime(earlier, QStringLiteral("two")));
    // The same day again replaces its row.
    day.seconds = 1300;
    QVERIFY(userlibrary::saveplaytime(day, QStringLiteral("three")));

    // The latest day comes back.
    const userlibrary::storedplay back = userlibrary::readplaytime();
    QVERIFY(!back.damaged);
    QCOMPARE(back.day.day, day.day);
    QCOMPARE(back.day.seconds, 1300);
    QCOMPARE(back.day.extra, 900);
    QCOMPARE(back.day.sincebreak, 300);
    QCOMPARE(back.day.breakleft, 120);
    QCOMPARE(back.day.written, day.written);

    // Days long past are forgotten.
    playday far = day;
    far.day = day.day.addDays(200);
    // Saving a day 200 days later leaves a single row, as the count on the test's own connection
    // shows. The inner block closes that connection before removeDatabase.
    QVERIFY(userlibrary::saveplaytime(far, QStringLiteral("four")));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
        db.setDatabaseName(QStringLiteral("userinfo.db"));
        QVERIFY(db.open());
        QSqlQuery query(QStringLiteral("select count(*) from playtime"), db);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
}

void tst_resttime::storefaults_data()
{
    QTest::addColumn<QStringList>("fixture");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("damaged");

    // A table that does not fit, rows whose day is no valid date, and non-numeric seconds all read
    // as an empty day and are not damage. Only 4096 bytes that are no database are flagged as
    // damaged.
    QTest::newRow("table of another shape")
        << QStringList{"CREATE TABLE playtime(x INT)", "insert into playtime values(5)"} << QByteArray() << false;
    QTest::newRow("a row that is no day")
        << QStringList{"CREATE TABLE playtime(day VARCHAR PRIMARY KEY,seconds INT,extra INT,sincebreak INT,"
                       "breakleft INT,written VARCHAR)",
                       "insert into playtime values('so long',9999,0,0,0,'')",
                       "insert into playtime values('2026-13-45',9999,0,0,0,'')"}
        << QByteArray() << false;
    QTest::newRow("figures that are no numbers")
        << QStringList{"CREATE TABLE playtime(day VARCHAR PRIMARY KEY,seconds INT,extra INT,sincebreak INT,"
                       "breakleft INT,written VARCHAR)",
                       "insert into playtime values('2026-03-14','lots',0,0,0,'')"}
        << QByteArray() << false;
    QTest::newRow("no database") << QStringList() << QByteArray(4096, 'x') << true;
}

void tst_resttime::storefaults()
{
    QFETCH(QStringList, fixture);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, damaged);

    // Raw bytes replace the file. Otherwise the fixture's SQL builds the tables through rawsql.
    if (!bytes.isEmpty())
        QVERIFY(writefile(QStringLiteral("userinfo.db"), bytes));
    else
        rawsql(fixture);
    // The day starts at zero.
    const userlibrary::storedplay found = userlibrary::readplaytime();
    QCOMPARE(found.damaged, damaged);
    QCOMPARE(found.day.day, QDate());
    // A damaged file is not written to here. For the others, a save then a read return the new
    // day, so the store rebuilt its table over the bad one.
    if (damaged)
        return;
    // And the next write makes the table anew.
    playday day;
    day.day = QDate(2026, 3, 14);
    day.seconds = 42;
    QVERIFY(userlibrary::saveplaytime(day, QStringLiteral("again")));
    QCOMPARE(userlibrary::readplaytime().day.seconds, 42);
    QCOMPARE(userlibrary::readplaytime().day.day, day.day);
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_resttime)
#include "tst_resttime.moc"
