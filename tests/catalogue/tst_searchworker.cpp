#include "catalogue/searchworker.h"
#include "testcatalogue.h"
#include "tests/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

// The worker on its own: answers, a missing catalogue, and statements that
// never end on their own being stopped by a newer request, a cancel, or the
// worker's end.
class tst_searchworker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers();
    void packed();
    void missingcatalogue();
    void stops_data();
    void stops();

private:
    QTemporaryDir folder;
};

namespace {

// A worker's signal as the test's thread receives it, queued like the page
// does. (A QSignalSpy records on the worker's thread, so it may hear an answer
// before the test begins to wait for one, and then wait for a second.)
class heard : public QObject
{
public:
    template <typename... Args>
    heard(searchworker *worker, void (searchworker::*signal)(Args...))
    {
        connect(worker, signal, this, [this](Args... args) {
            got.append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...});
        });
    }
    // Whether exactly `count` arrived, waiting for them.
    bool wait(int count = 1)
    {
        return QTest::qWaitFor([&] { return got.size() >= count; }, 10000) && got.size() == count;
    }
    qsizetype size() const { return got.size(); }
    const QVariantList &at(qsizetype i) const { return got.at(i); }

private:
    QList<QVariantList> got;
};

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
    QList<ContentItem> items = makeitems(5, itemkind::song, 12);
    items += makeitems(41, itemkind::album, 2);
    QVERIFY(writecatalogue({}, items));
}

void tst_searchworker::answers()
{
    searchworker names(searchworker::suggestions);
    heard named(&names, &searchworker::names);
    const quint64 id = names.request(QStringLiteral("Item 5-1"));
    QVERIFY(named.wait());
    QCOMPARE(named.at(0).at(0).toULongLong(), id);
    QCOMPARE(named.at(0).at(1).toString(), QString("Item 5-1"));
    // "Item 5-1", "Item 5-10", "Item 5-11", "Item 5-12": one per url.
    QCOMPARE(named.at(0).at(2).toStringList().size(), 4);

    searchworker search(searchworker::search);
    heard found(&search, &searchworker::items);
    search.request(QStringLiteral("Item"));
    QVERIFY(found.wait());
    QCOMPARE(found.at(0).at(2).toBool(), true);
    const auto hits = found.at(0).at(3).value<searchhits>();
    QCOMPARE(hits.size(), 12); // albums left out
    for (qsizetype i = 0; i < hits.size(); ++i) {
        const ContentItem item = hits.at(i);
        QVERIFY(item.path.isEmpty() && item.cat == itemkind::song && item.url.startsWith("/swf/5/"));
        QCOMPARE(hits.cat(i), itemkind::song);
    }
}

void tst_searchworker::packed()
{
    // Hits come back as they went in, whatever their script and length; a
    // string past 64 KiB is cut, not allowed to spill into the next field.
    QList<ContentItem> items;
    for (const QString &name : {QStringLiteral("小星星 it's 100%"), QString(), QStringLiteral("a<b>&c")}) {
        ContentItem item;
        item.dir = -7;
        item.cat = kindfromstored(int(items.size()));
        item.name = name;
        item.point = 123456789;
        item.time = QStringLiteral("2020-01-0%1").arg(items.size());
        item.url = QStringLiteral("/swf/小/%1.swf").arg(items.size());
        item.pic = name.isEmpty() ? QString() : QStringLiteral("/pic/%1.png").arg(items.size());
        items += item;
    }
    ContentItem huge = items.at(0);
    huge.name = QString(70000, QLatin1Char('x'));
    searchhits hits = searchhits::of(items);
    QVERIFY(hits.append(huge));
    QCOMPARE(hits.size(), 4);
    for (qsizetype i = 0; i < items.size(); ++i)
        QCOMPARE(hits.at(i), items.at(i));
    QCOMPARE(hits.at(3).name, QString(0xffff, QLatin1Char('x')));
    QCOMPARE(hits.at(3).url, huge.url);
    QCOMPARE(hits.ofkind(itemkind::track), QList<quint32>({0, 3}));
    QCOMPARE(hits.ofkind(itemkind::story), QList<quint32>{2});

    // One list after another keeps both, and leaves the first one's copy alone.
    const searchhits first = hits;
    hits.append(searchhits::of(items));
    QCOMPARE(hits.size(), 7);
    QCOMPARE(first.size(), 4);
    QCOMPARE(hits.at(6), items.at(2));
    QCOMPARE(hits.at(2), items.at(2));
    QCOMPARE(first.at(3).url, huge.url);
    QCOMPARE(hits.ofkind(itemkind::track), QList<quint32>({0, 3, 4}));
    QCOMPARE(first.ofkind(itemkind::track), QList<quint32>({0, 3}));
    QVERIFY(hits.ofkind(itemkind::album).isEmpty() && hits.ofkind(kindfromstored(-1)).isEmpty());
    hits.clear();
    QVERIFY(hits.isEmpty());
}

void tst_searchworker::missingcatalogue()
{
    QTemporaryDir empty;
    QVERIFY(QDir::setCurrent(empty.path()));
    searchworker search(searchworker::search);
    heard found(&search, &searchworker::items);
    search.request(QStringLiteral("Item"));
    const bool answer = found.wait();
    // Back first: the later cases read the catalogue there.
    QVERIFY(QDir::setCurrent(folder.path()));
    QVERIFY(answer);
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
    heard named(worker, &searchworker::names);

    const quint64 first = worker->request(QStringLiteral("forever"));
    QTRY_COMPARE(started, QList<quint64>{first});
    if (how == "request") {
        const quint64 second = worker->request(QStringLiteral("Item 5-2"));
        QVERIFY(named.wait());
        QCOMPARE(named.at(0).at(0).toULongLong(), second);
        QCOMPARE(worker->interruptions(), 1);
    } else if (how == "cancel") {
        worker->cancel();
        QTRY_COMPARE(worker->interruptions(), 1);
        // A request after the cancel is answered.
        worker->request(QStringLiteral("Item 5-3"));
        QVERIFY(named.wait());
    }
    QElapsedTimer clock;
    clock.start();
    delete worker;
    // Ending the program never waits for a statement.
    QVERIFY(clock.elapsed() < 5000);
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_searchworker)

#include "tst_searchworker.moc"
