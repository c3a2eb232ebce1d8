#include "catalogue/searchworker.h"
#include "testcatalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The worker on its own: answers, a missing catalogue, and statements that
// never end on their own being stopped by a newer request, a cancel, or the
// worker's end.
class tst_searchworker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers();
    void missingcatalogue();
    void stops_data();
    void stops();

private:
    QTemporaryDir folder;
};

namespace {

// Never ends for the text "%forever%"; answers at once otherwise.
const QString endless = QStringLiteral(
    "with recursive p(t) as (select ?), "
    "c(x) as (select 1 union all select x+1 from c "
    "where x < (select case when t = '%forever%' then 1000000000000 else 1 end from p)) "
    "select name from data, p where name like p.t and (select count(*) from c) > 0");

} // namespace

void tst_searchworker::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(QDir::setCurrent(folder.path()));
    QList<ContentItem> items = makeitems(5, 1, 12);
    items += makeitems(41, 4, 2);
    QVERIFY(writecatalogue({}, items));
}

void tst_searchworker::answers()
{
    searchworker names(searchworker::suggestions);
    QSignalSpy named(&names, &searchworker::names);
    const quint64 id = names.request(QStringLiteral("Item 5-1"));
    QVERIFY(named.wait());
    QCOMPARE(named.at(0).at(0).toULongLong(), id);
    QCOMPARE(named.at(0).at(1).toString(), QString("Item 5-1"));
    // "Item 5-1", "Item 5-10", "Item 5-11", "Item 5-12": one per url.
    QCOMPARE(named.at(0).at(2).toStringList().size(), 4);

    searchworker search(searchworker::search);
    QSignalSpy found(&search, &searchworker::items);
    search.request(QStringLiteral("Item"));
    QVERIFY(found.wait());
    QCOMPARE(found.at(0).at(2).toBool(), true);
    const auto items = found.at(0).at(3).value<QList<ContentItem>>();
    QCOMPARE(items.size(), 12); // albums left out
    for (const ContentItem &item : items)
        QVERIFY(item.path.isEmpty() && item.cat == 1 && item.url.startsWith("/swf/5/"));
}

void tst_searchworker::missingcatalogue()
{
    QTemporaryDir empty;
    QVERIFY(QDir::setCurrent(empty.path()));
    searchworker search(searchworker::search);
    QSignalSpy found(&search, &searchworker::items);
    search.request(QStringLiteral("Item"));
    QVERIFY(found.wait());
    QVERIFY(QDir::setCurrent(folder.path()));
    QCOMPARE(found.at(0).at(2).toBool(), false);
    // Opening read-only never leaves an empty catalogue behind.
    QVERIFY(!QFile::exists(empty.filePath("Data.db")));
}

void tst_searchworker::stops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("newer request") << "request";
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("end of the worker") << "delete";
}

void tst_searchworker::stops()
{
    QFETCH(QString, how);
    auto *worker = new searchworker(searchworker::suggestions);
    worker->setstatement(endless);
    QList<quint64> started;
    QObject context;
    connect(worker, &searchworker::started, &context, [&](quint64 id) { started.append(id); });
    QSignalSpy named(worker, &searchworker::names);

    const quint64 first = worker->request(QStringLiteral("forever"));
    QTRY_COMPARE(started, QList<quint64>{first});
    if (how == "request") {
        const quint64 second = worker->request(QStringLiteral("Item 5-2"));
        QVERIFY(named.wait());
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.at(0).at(0).toULongLong(), second);
        QCOMPARE(worker->interruptions(), 1);
    } else if (how == "cancel") {
        worker->cancel();
        QTRY_COMPARE(worker->interruptions(), 1);
        // A request after the cancel is answered.
        worker->request(QStringLiteral("Item 5-3"));
        QVERIFY(named.wait());
        QCOMPARE(named.size(), 1);
    }
    QElapsedTimer clock;
    clock.start();
    delete worker;
    // Ending the program never waits for a statement.
    QVERIFY(clock.elapsed() < 5000);
}

QTEST_GUILESS_MAIN(tst_searchworker)

#include "tst_searchworker.moc"
