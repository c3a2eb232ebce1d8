/*
 * Tests playlistsaver, which hands playlist tables to a writer running off the calling thread.
 * Saves made while a write is running collapse to the newest one, finish() waits a bounded time
 * and reports the last write's result, and the saved signal carries that result. A recorder writer
 * keeps the keys it receives and can be held at its start by draining its gate semaphore, so tests
 * can queue saves mid-write. Each test runs in a fresh temporary directory, where the default
 * saver writes userinfo.db and rawsql adds a trigger that makes the database refuse one row.
 */
#include "library/playlistsaver.h"
#include "library/userlibrary.h"
#include "tests/testmain.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every name is "名 " plus its key, so rows differ only by key and the tests compare keys alone.
playlisttable table(const QStringList &keys)
{
    playlisttable rows;
    for (const QString &key : keys)
        rows.append(QStringLiteral("名 ") + key, key);
    return rows;
}

QStringList keys(const playlisttable &rows)
{
    QStringList out;
    for (qsizetype row = 0; row < rows.size(); ++row)
        out << rows.key(row);
    return out;
}

// A writer that records what it was given and can be held at its start.
struct recorder
{
    QMutex lock;
    QList<QStringList> written;
    // Released once per writer call, so the test can wait until a write has begun.
    QSemaphore entered;
    // Starts with 1000 permits so writes pass freely; a test that takes all 1000 holds each write
    // at its start until it gives them back.
    QSemaphore gate{1000};
    bool result = true;

    playlistsaver::writer writer()
    {
        return [this](const playlisttable &rows) {
            entered.release();
            gate.acquire();
            // The writer runs on another thread, since the test waits on entered while the writer
            // blocks on gate; the lock keeps seen() from reading written mid-append.
            QMutexLocker hold(&lock);
            written << keys(rows);
            return result;
        };
    }
    QList<QStringList> seen()
    {
        QMutexLocker hold(&lock);
        return written;
    }
};

void rawsql(const QString &statement)
{
    {
        // db and query live in an inner scope so both are gone before removeDatabase drops the
        // "fixture" connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(QStringLiteral("userinfo.db"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

} // namespace

class tst_playlistsaver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void liststhatwaitgiveway();
    void finishisbounded();
    void savedform_data();
    void savedform();
    void failedsavekeepsthepreviouslist();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void tst_playlistsaver::init()
{
    // Replacing the pointer deletes the previous test's directory; making the new one current
    // gives each test its own userinfo.db.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QDir::setCurrent(dir->path());
}

void tst_playlistsaver::liststhatwaitgiveway()
{
    recorder rec;
    rec.gate.acquire(1000);
    playlistsaver saver(rec.writer());
    QSignalSpy saved(&saver, &playlistsaver::saved);

    saver.save(table({"/a.swf"}));
    // Waits up to 10 s for the first write to begin, so the saves below are known to arrive while
    // it is held.
    QVERIFY(rec.entered.tryAcquire(1, 10000));
    // Three lists while the first is written: only the newest is written next.
    playlisttable growing = table({"/b.swf"});
    saver.save(growing);
    growing.append(u"名", u"/c.swf");
    saver.save(growing);
    growing.append(u"名", u"/d.swf");
    saver.save(growing);
    // {/b.swf} and {/b.swf, /c.swf} are never written; only the last list survives.
    QVERIFY(saver.busy());

    rec.gate.release(1000);
    QVERIFY(saver.finish(10000));
    QVERIFY(!saver.busy());
    const QList<QStringList> expected{{"/a.swf"}, {"/b.swf", "/c.swf", "/d.swf"}};
    QCOMPARE(rec.seen(), expected);
    // One saved emission per completed write; QTRY lets them arrive through the event loop.
    QTRY_COMPARE(saved.size(), 2);
    QCOMPARE(saved.at(1).at(0).toBool(), true);

    // Nothing new: nothing written, and finishing returns at once.
    QVERIFY(saver.finish(0));
    QCOMPARE(rec.seen().size(), 2);
}

void tst_playlistsaver::finishisbounded()
{
    recorder rec;
    rec.gate.acquire(1000);
    playlistsaver saver(rec.writer());
    saver.save(table({"/a.swf"}));
    QVERIFY(rec.entered.tryAcquire(1, 10000));
    // A 20 ms wait cannot outlast the held write, so finish gives up with false and the write is
    // still running.
    QVERIFY(!saver.finish(20));
    QVERIFY(saver.busy());

    // A failed write is what finish() reports.
    rec.result = false;
    rec.gate.release(1000);
    QVERIFY(!saver.finish(10000));
    QVERIFY(!saver.busy());
    rec.result = true;
    saver.save(table({"/b.swf"}));
    QVERIFY(saver.finish(10000));
}

void tst_playlistsaver::savedform_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("userrows");
    QTest::addColumn<QStringList>("saved");

    const QString mine = QStringLiteral("file:///home/u/a.swf");
    // Rows whose index is in userrows are the user's files; another row with the same key is
    // dropped, e.g. {mine, /b.swf, mine} with userrows {2} keeps only {/b.swf, mine}.
    QTest::newRow("catalogue rows") << QStringList{"/a.swf", "/b.swf"} << QList<int>{} << QStringList{"/a.swf", "/b.swf"};
    QTest::newRow("the user's file") << QStringList{"/a.swf", mine} << QList<int>{1} << QStringList{"/a.swf", mine};
    // A catalogue row keyed like a file would come back as the user's.
    QTest::newRow("catalogue row keyed as a file")
        << QStringList{mine, "/b.swf", mine} << QList<int>{2} << QStringList{"/b.swf", mine};
    QTest::newRow("empty") << QStringList{} << QList<int>{} << QStringList{};
    // A long list, packed: the file keys in its blocks and after them.
    QStringList longlist;
    for (int i = 0; i < 600; ++i)
        longlist << QStringLiteral("/%1.swf").arg(i);
    // Rows 100, 300 and 580 share the file key and only row 100 is the user's; removing 580 before
    // 300 keeps the lower index valid.
    longlist[100] = longlist[300] = longlist[580] = mine;
    QStringList longsaved = longlist;
    longsaved.removeAt(580);
    longsaved.removeAt(300);
    QTest::newRow("long list") << longlist << QList<int>{100} << longsaved;
}

void tst_playlistsaver::savedform()
{
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, userrows);
    QFETCH(QStringList, saved);
    recorder rec;
    playlistsaver saver(rec.writer());
    saver.save(table(rows), userrows);
    QVERIFY(saver.finish(10000));
    QCOMPARE(rec.seen(), QList<QStringList>{saved});
}

void tst_playlistsaver::failedsavekeepsthepreviouslist()
{
    userlibrary::createuserdb();
    playlistsaver saver;
    QSignalSpy saved(&saver, &playlistsaver::saved);
    saver.save(table({"/old1.swf", "/old2.swf"}));
    QVERIFY(saver.finish(10000));
    QCOMPARE(keys(userlibrary::loadplaylisttable()), (QStringList{"/old1.swf", "/old2.swf"}));

    // A row refused in the middle of the write: the whole earlier list stays.
    rawsql(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON playlist WHEN NEW.url = '/boom.swf' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // /1.swf goes in before the trigger aborts /boom.swf; the table still holding old1 and old2
    // afterwards shows the write is undone whole, and the failure is logged as the expected
    // warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^userinfo\\.db: saving the playlist failed: "));
    saver.save(table({"/1.swf", "/boom.swf", "/3.swf"}));
    QVERIFY(!saver.finish(10000));
    QCOMPARE(keys(userlibrary::loadplaylisttable()), (QStringList{"/old1.swf", "/old2.swf"}));
    QTRY_COMPARE(saved.size(), 2);
    // The second emission reports the refused write as false.
    QCOMPARE(saved.at(1).at(0).toBool(), false);

    // Nothing is left locked: the next list goes in whole.
    saver.save(table({"/1.swf", "/3.swf"}));
    QVERIFY(saver.finish(10000));
    QCOMPARE(keys(userlibrary::loadplaylisttable()), (QStringList{"/1.swf", "/3.swf"}));
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_playlistsaver)
#include "tst_playlistsaver.moc"
