/*
 * Runs a recursive counting query through database::use while a database::interruptible guard
 * watches an atomic flag. The test checks that the flag ends the statement only while the guard
 * exists. The rows cover a set flag inside the guard, a clear flag inside it, and a set flag with
 * the query run after the guard is gone. The connection must also be gone once use returns.
 */
#include "library/database.h"
#include "tests/testmain.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <atomic>

// Statements stopped through a flag: ended by SQLite while the scope lives,
// left alone before and after it.
class tst_database : public QObject
{
    Q_OBJECT

private slots:
    void interrupts_data();
    void interrupts();
};

namespace {

// Counts to `n` through a recursive step, so only an interrupt ends it early.
const QString counting = QStringLiteral(
    "with recursive c(x) as (select 1 union all select x + 1 from c where x < ?) select count(*) from c");

} // namespace

void tst_database::interrupts_data()
{
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("inscope");
    QTest::addColumn<qint64>("upto");
    QTest::addColumn<bool>("ends");
    // A trillion steps: without the interrupt the test would not end.
    QTest::newRow("stopped") << true << true << qint64(1000000000000) << false;
    // With the flag clear, the same guard lets a count of 100000 steps finish.
    QTest::newRow("not stopped") << false << true << qint64(100000) << true;
    // The flag is set, but the query runs after the guard's scope has closed, so it must finish.
    QTest::newRow("stopped, out of scope") << true << false << qint64(100000) << true;
}

void tst_database::interrupts()
{
    QFETCH(bool, stop);
    QFETCH(bool, inscope);
    QFETCH(qint64, upto);
    QFETCH(bool, ends);
    QTemporaryDir folder;
    const std::atomic<bool> flag{stop};
    QString error;
    // -1 marks that no row came back, which is what the interrupted row expects.
    qint64 count = -1;
    const bool opened = database::use(folder.filePath(QStringLiteral("t.db")), database::ownconnection(QStringLiteral("t")), 0,
                                      [&](QSqlDatabase &db) {
        {
            const database::interruptible stoppable(db, &flag);
            if (inscope) {
                QSqlQuery query(db);
                if (database::exec(query, counting, {upto}) && query.next())
                    count = query.value(0).toLongLong();
                error = query.lastError().text();
            }
        }
        if (!inscope) {
            QSqlQuery query(db);
            if (database::exec(query, counting, {upto}) && query.next())
                count = query.value(0).toLongLong();
        }
    });
    QVERIFY(opened);
    // use must remove the connection it made before it returns.
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    if (ends) {
        QCOMPARE(count, upto);
    } else {
        QCOMPARE(count, qint64(-1));
        QVERIFY2(error.contains(QLatin1String("interrupt")), qPrintable(error));
    }
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_database)
#include "tst_database.moc"
