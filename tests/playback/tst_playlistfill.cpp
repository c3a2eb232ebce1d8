/*
 * Checks playlistfiller, which fills a QListWidget with playlist rows in slices of
 * playlistfiller::slice rows: some at once, the rest later, and filled is emitted once at the end.
 * around() grows the list from the one clicked row to the whole category while keeping that item
 * and the current row, and append() adds rows after the rows already there. A change to the list
 * between slices ends the fill without filled, and finish() puts in what is left at once. A row's
 * text holds its name and its whatsThis holds its key.
 */
#include "playback/playlistfill.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

namespace {

// Names and keys are numbered by index, so every key in the category is distinct and its row is
// easy to check.
QList<playlistentry> rows(int count)
{
    QList<playlistentry> out;
    for (int i = 0; i < count; ++i)
        out.append({QStringLiteral("row %1").arg(i), QStringLiteral("/swf/%1.swf").arg(i)});
    return out;
}

QList<playlistentry> shown(const QListWidget &list)
{
    QList<playlistentry> out;
    for (int i = 0; i < list.count(); ++i)
        out.append({list.item(i)->text(), list.item(i)->whatsThis()});
    return out;
}

// The list as a click leaves it: the one clicked row, current.
void clicked(QListWidget &list, const playlistentry &row)
{
    // Clearing first leaves exactly one row, the state around() requires.
    list.clear();
    auto *item = new QListWidgetItem(row.first, &list);
    item->setWhatsThis(row.second);
    list.setCurrentRow(0);
}

} // namespace

class tst_playlistfill : public QObject
{
    Q_OBJECT

private slots:
    void aroundkeepsthecurrentrow_data();
    void aroundkeepsthecurrentrow();
    void aroundrefuses();
    void appendafterrows();
    void changestopsthefill();
    void finishcompletes();
};

void tst_playlistfill::aroundkeepsthecurrentrow_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("at");
    const int slice = int(playlistfiller::slice);
    QTest::newRow("newest of a few") << 3 << 0;
    QTest::newRow("middle of a few") << 3 << 1;
    QTest::newRow("oldest of a few") << 3 << 2;
    QTest::newRow("one row") << 1 << 0;
    // Several slices above the clicked row and below it, and slice edges.
    QTest::newRow("deep in a big one") << 2 * slice + 500 << slice + 17;
    QTest::newRow("at a slice edge") << 2 * slice << slice;
    QTest::newRow("newest of a big one") << slice + 1 << 0;
    QTest::newRow("oldest of a big one") << slice + 1 << slice;
}

void tst_playlistfill::aroundkeepsthecurrentrow()
{
    QFETCH(int, count);
    QFETCH(int, at);
    const QList<playlistentry> category = rows(count);
    QListWidget list;
    clicked(list, category.at(at));
    QListWidgetItem *current = list.currentItem();
    playlistfiller filler(&list);
    // filled is awaited with QTRY_COMPARE, which spins the event loop, because the later slices go
    // in after around() has returned.
    QSignalSpy filled(&filler, &playlistfiller::filled);

    QVERIFY(filler.around(category, category.at(at).second));
    QTRY_COMPARE(filled.count(), 1);
    QVERIFY(!filler.busy());
    QCOMPARE(list.count(), count);
    QCOMPARE(shown(list), category);
    // The clicked row itself stayed, and stayed current.
    QCOMPARE(list.currentItem(), current);
    QCOMPARE(list.currentRow(), at);
}

void tst_playlistfill::aroundrefuses()
{
    const QList<playlistentry> category = rows(5);
    QListWidget list;
    playlistfiller filler(&list);
    // Not the one clicked row, or a key the category does not hold.
    QVERIFY(!filler.around(category, category.at(1).second));
    clicked(list, category.at(1));
    QVERIFY(!filler.around(category, category.at(2).second));
    QVERIFY(!filler.around(category, QStringLiteral("/swf/none.swf")));
    // A second row means the list is no longer as a click leaves it, so around() refuses even the
    // clicked key.
    new QListWidgetItem(QStringLiteral("second"), &list);
    QVERIFY(!filler.around(category, category.at(1).second));
    // Refused calls added nothing: only the clicked row and the extra one are there.
    QCOMPARE(list.count(), 2);
}

void tst_playlistfill::appendafterrows()
{
    QListWidget list;
    list.addItem(QStringLiteral("already"));
    const QList<playlistentry> saved = rows(int(playlistfiller::slice) * 2 + 3);
    playlistfiller filler(&list);
    QSignalSpy filled(&filler, &playlistfiller::filled);
    filler.append(saved);
    QTRY_COMPARE(filled.count(), 1);
    QCOMPARE(list.count(), saved.size() + 1);
    QCOMPARE(list.item(0)->text(), QStringLiteral("already"));
    QCOMPARE(shown(list).mid(1), saved);
    // append() leaves no row current.
    QCOMPARE(list.currentRow(), -1);
}

void tst_playlistfill::changestopsthefill()
{
    // A change between two slices (a clear, another click) ends the fill
    // where it is; nothing of it lands in the new list.
    const QList<playlistentry> category = rows(int(playlistfiller::slice) * 3);
    QListWidget list;
    clicked(list, category.at(5));
    playlistfiller filler(&list);
    QSignalSpy filled(&filler, &playlistfiller::filled);
    QVERIFY(filler.around(category, category.at(5).second));
    // around() returns with some rows already in and the fill still busy, so a change can come
    // between slices.
    QVERIFY(filler.busy());
    QVERIFY(list.count() > 1 && list.count() < category.size());
    clicked(list, {QStringLiteral("other"), QStringLiteral("/swf/other.swf")});
    QTRY_VERIFY(!filler.busy());
    // The stopped fill never emits filled, and only the new click's row is in the list.
    QCOMPARE(filled.count(), 0);
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.item(0)->whatsThis(), QStringLiteral("/swf/other.swf"));
}

void tst_playlistfill::finishcompletes()
{
    // Before a save: what is left goes in at once.
    const QList<playlistentry> category = rows(int(playlistfiller::slice) * 2 + 1);
    QListWidget list;
    clicked(list, category.at(100));
    playlistfiller filler(&list);
    QVERIFY(filler.around(category, category.at(100).second));
    QVERIFY(filler.busy());
    // finish() works at once: right after it the filler is not busy, every row is in place, and
    // the clicked row is still current at 100.
    filler.finish();
    QVERIFY(!filler.busy());
    QCOMPARE(shown(list), category);
    QCOMPARE(list.currentRow(), 100);
}

// QTEST_MAIN creates the application object that QListWidget needs.
QTEST_MAIN(tst_playlistfill)
#include "tst_playlistfill.moc"
