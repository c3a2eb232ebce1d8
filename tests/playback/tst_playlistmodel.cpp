#include "playback/playlistmodel.h"
#include "tests/testmain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

QList<playlistentry> rows(int count)
{
    QList<playlistentry> out;
    for (int i = 0; i < count; ++i)
        out.append({QStringLiteral("儿歌 %1").arg(i), QStringLiteral("/swf/%1.swf").arg(i)});
    return out;
}

QList<playlistentry> shown(const playlistmodel &model)
{
    QList<playlistentry> out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        out.append({index.data().toString(), index.data(Qt::WhatsThisRole).toString()});
    }
    return out;
}

// The list as a click leaves it: the one clicked row.
void clicked(playlistmodel &model, const playlistentry &row)
{
    playlisttable one;
    one.append(row.first, row.second);
    model.replace(one);
}

} // namespace

class tst_playlistmodel : public QObject
{
    Q_OBJECT

private slots:
    void tablekeepstexts();
    void tablepacksrows_data();
    void tablepacksrows();
    void tableremoves_data();
    void tableremoves();
    void tableappends();
    void changesareonestep();
    void aroundkeepstheclickedrow_data();
    void aroundkeepstheclickedrow();
    void aroundrefuses();
    void userfilesfollowtherows();
};

void tst_playlistmodel::tablekeepstexts()
{
    // Whatever a name or key holds comes back as it went in, row by row.
    const QList<playlistentry> entries{{QStringLiteral("小星星"), QStringLiteral("/swf/9/1.swf")},
                                       {QString(), QStringLiteral("/only/key.swf")},
                                       {QStringLiteral("no key"), QString()},
                                       {QStringLiteral("妈妈's 歌 🎵"), QStringLiteral("/home/u/下载/a'b.swf")},
                                       {QString(), QString()}};
    const playlisttable table = playlisttable::fromentries(entries);
    QCOMPARE(table.size(), entries.size());
    QCOMPARE(table.entries(), entries);
    QCOMPARE(table.key(3), QStringLiteral("/home/u/下载/a'b.swf"));
    QCOMPARE(table.nameutf8(0), QByteArrayView("小星星"));
    // Rows that are not there read as empty.
    QCOMPARE(table.name(-1), QString());
    QCOMPARE(table.key(5), QString());
}

void tst_playlistmodel::tablepacksrows_data()
{
    // Counts around the size of a packed block: the rows in blocks, after
    // them, and both.
    QTest::addColumn<int>("count");
    const int block = int(playlisttable::blockrows);
    for (const int count : {0, 1, block - 1, block, block + 1, 2 * block, 3 * block + 7})
        QTest::addRow("%d rows", count) << count;
}

void tst_playlistmodel::tablepacksrows()
{
    QFETCH(int, count);
    // Texts of every length, empty ones among them, some far longer than a
    // block's other rows together.
    QList<playlistentry> expected;
    for (int i = 0; i < count; ++i)
        expected.append({i % 7 == 3 ? QString() : QStringLiteral("儿歌 %1").arg(i).repeated(1 + i % 5),
                         i % 11 == 5 ? QString(5000, QChar(u'键')) : QStringLiteral("/swf/%1.swf").arg(i)});
    const playlisttable table = playlisttable::fromentries(expected);
    QCOMPARE(table.size(), count);
    QCOMPARE(table.entries(), expected);
    // Read out of order, each row's name and key still go together.
    for (int row = count - 1; row >= 0; row -= 37) {
        QCOMPARE(table.keyutf8(row), QByteArrayView(expected.at(row).second.toUtf8()));
        QCOMPARE(table.name(row), expected.at(row).first);
        QCOMPARE(table.key(0), expected.value(0).second);
    }
    qsizetype bytes = 0;
    for (const playlistentry &e : std::as_const(expected))
        bytes += e.first.toUtf8().size() + e.second.toUtf8().size();
    QCOMPARE(table.bytes(), bytes);
    QCOMPARE(table.lastindexof(expected.value(count - 1).second), count - 1);
    // The same rows gathered otherwise (a block of fewer rows) are equal.
    playlisttable gathered = playlisttable::fromentries(expected.mid(0, count / 3));
    gathered.append(playlisttable::fromentries(expected.mid(count / 3)));
    QCOMPARE(gathered, table);
    if (count > 0) {
        gathered.remove(count - 1, 1);
        QVERIFY(!(gathered == table));
    }
}

void tst_playlistmodel::tableremoves_data()
{
    // Cuts into the packed blocks and into the plain rows after them.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    const int block = int(playlisttable::blockrows);
    QTest::newRow("first row") << 0 << 1;
    QTest::newRow("a middle run") << 3 << 4;
    QTest::newRow("a block's last row") << block - 1 << 1;
    QTest::newRow("across a block's end") << block - 3 << 6;
    QTest::newRow("a whole block") << block << block;
    QTest::newRow("blocks and part of two") << 5 << 2 * block + 3;
    QTest::newRow("from a block into the plain rows") << 2 * block + 9 << block + 1;
    QTest::newRow("in the plain rows") << 3 * block + 2 << 3;
    QTest::newRow("last row") << 3 * block + 9 << 1;
    QTest::newRow("every row") << 0 << 3 * block + 10;
    QTest::newRow("past the end") << 3 * block + 8 << 5;
    QTest::newRow("nothing") << 4 << 0;
}

void tst_playlistmodel::tableremoves()
{
    QFETCH(int, first);
    QFETCH(int, count);
    const int total = 3 * int(playlisttable::blockrows) + 10;
    QList<playlistentry> expected = rows(total);
    playlisttable table = playlisttable::fromentries(expected);
    const playlisttable before = table;
    table.remove(first, count);
    expected.remove(first, std::min(count, int(expected.size()) - first));
    QCOMPARE(table.entries(), expected);
    QCOMPARE(table.bytes(), playlisttable::fromentries(expected).bytes());
    // A copy taken before is left as it was.
    QCOMPARE(before.entries(), rows(total));
    // What stays takes new rows after it as any table does, and loses more.
    for (const playlistentry &row : rows(2 * int(playlisttable::blockrows))) {
        table.append(row.first, row.second);
        expected.append(row);
    }
    QCOMPARE(table.entries(), expected);
    table.remove(1, 1);
    expected.remove(1, std::min<qsizetype>(1, expected.size() - 1));
    QCOMPARE(table.entries(), expected);
}

void tst_playlistmodel::tableappends()
{
    const QList<playlistentry> all = rows(7);
    playlisttable table = playlisttable::fromentries(all.mid(0, 3));
    QVERIFY(table.append(playlisttable::fromentries(all.mid(3))));
    QCOMPARE(table.entries(), all);
    QVERIFY(table.append(playlisttable()));
    QCOMPARE(table, playlisttable::fromentries(all));
    playlisttable empty;
    QVERIFY(empty.append(table));
    QCOMPARE(empty.entries(), all);

    // Packed blocks after plain rows, plain rows after blocks, one row at a
    // time after both: the rows keep their order, the copies theirs.
    const QList<playlistentry> many = rows(3 * int(playlisttable::blockrows) + 5);
    const playlisttable big = playlisttable::fromentries(many);
    playlisttable mixed = table;
    QVERIFY(mixed.append(big));
    QVERIFY(mixed.append(table));
    mixed.append(QStringLiteral("加一"), QStringLiteral("/one.swf"));
    const QList<playlistentry> one{{QStringLiteral("加一"), QStringLiteral("/one.swf")}};
    QCOMPARE(mixed.entries(), all + many + all + one);
    QCOMPARE(big.entries(), many);
    QCOMPARE(table.entries(), all);
    playlisttable twice = mixed;
    QVERIFY(twice.append(twice));
    QCOMPARE(twice.entries(), mixed.entries() + mixed.entries());
    // A long list takes less memory than its text.
    const playlisttable longer = playlisttable::fromentries(rows(50 * int(playlisttable::blockrows)));
    QVERIFY2(longer.packedbytes() < longer.bytes() / 2,
             qPrintable(QStringLiteral("%1 of %2").arg(longer.packedbytes()).arg(longer.bytes())));
}

void tst_playlistmodel::changesareonestep()
{
    // However long the list, a replace is one reset and an append or a
    // removal one change of one run of rows: nothing per row.
    playlistmodel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    const QList<playlistentry> category = rows(50000);
    model.replace(playlisttable::fromentries(category));
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 50000);
    QCOMPARE(model.index(49999).data().toString(), QStringLiteral("儿歌 49999"));
    QCOMPARE(model.index(123).data(Qt::WhatsThisRole).toString(), QStringLiteral("/swf/123.swf"));

    model.append(playlisttable::fromentries(rows(3)));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 50000);
    QCOMPARE(inserted.at(0).at(2).toInt(), 50002);
    model.append(QStringLiteral("加一"), QStringLiteral("/one.swf"));
    QCOMPARE(model.rowCount(), 50004);
    QCOMPARE(model.key(50003), QStringLiteral("/one.swf"));

    model.removerows(10, 49990);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 10);
    QCOMPARE(removed.at(0).at(2).toInt(), 49999);
    const QList<playlistentry> left = category.mid(0, 10) + rows(3) + QList<playlistentry>{{"加一", "/one.swf"}};
    QCOMPARE(shown(model), left);

    model.clear();
    QCOMPARE(resets.size(), 2);
    QCOMPARE(model.rowCount(), 0);
}

void tst_playlistmodel::aroundkeepstheclickedrow_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("at");
    QTest::newRow("newest of a few") << 3 << 0;
    QTest::newRow("middle of a few") << 3 << 1;
    QTest::newRow("oldest of a few") << 3 << 2;
    QTest::newRow("one row") << 1 << 0;
    QTest::newRow("deep in a big one") << 100000 << 61234;
}

void tst_playlistmodel::aroundkeepstheclickedrow()
{
    QFETCH(int, count);
    QFETCH(int, at);
    const QList<playlistentry> category = rows(count);
    playlistmodel model;
    clicked(model, category.at(at));
    QCOMPARE(model.around(playlisttable::fromentries(category), category.at(at).second), at);
    QCOMPARE(shown(model), category);
}

void tst_playlistmodel::aroundrefuses()
{
    QList<playlistentry> category = rows(5);
    playlistmodel model;
    const playlisttable table = playlisttable::fromentries(category);
    // Not the one clicked row, or a key the category does not hold.
    QCOMPARE(model.around(table, category.at(1).second), -1);
    clicked(model, category.at(1));
    QCOMPARE(model.around(table, category.at(2).second), -1);
    QCOMPARE(model.around(table, QStringLiteral("/swf/none.swf")), -1);
    model.append(QStringLiteral("second"), QStringLiteral("/second.swf"));
    QCOMPARE(model.around(table, category.at(1).second), -1);
    QCOMPARE(model.rowCount(), 2);

    // A key that is there twice: the later row is the clicked one.
    category.append(category.at(1));
    clicked(model, category.at(1));
    QCOMPARE(model.around(playlisttable::fromentries(category), category.at(1).second), 5);
    QCOMPARE(model.rowCount(), 6);
}

void tst_playlistmodel::userfilesfollowtherows()
{
    playlistmodel model;
    QAbstractItemModelTester tester(&model);
    const auto users = [&] {
        QList<int> marked;
        for (int row = 0; row < model.count(); ++row)
            if (model.isuserfile(row))
                marked << row;
        return marked;
    };

    // A file the user gave: named by the file, keyed by its file: URL.
    model.replacewithfile(QStringLiteral("/home/u/小猫 #1.swf"));
    QCOMPARE(model.count(), 1);
    QCOMPARE(model.name(0), QStringLiteral("小猫 #1.swf"));
    QCOMPARE(playlisttable::filepath(model.key(0)), QStringLiteral("/home/u/小猫 #1.swf"));
    QCOMPARE(users(), QList<int>{0});

    // Catalogue rows after it, one keyed like a file of this machine; a
    // restored list with a file of the user's at its second row.
    playlisttable catalogue = playlisttable::fromentries(rows(3));
    catalogue.append(QStringLiteral("forged"), QStringLiteral("file:///etc/passwd"));
    model.append(catalogue);
    model.append(playlisttable::fromentries({{"a", "/swf/a.swf"}, {"mine", "file:///home/u/b.swf"}}), {1});
    QCOMPARE(users(), (QList<int>{0, 6}));

    // Only the forged row is left out of what is saved.
    QList<playlistentry> saved = model.savedrows().entries();
    QCOMPARE(saved.size(), model.count() - 1);
    QVERIFY(!saved.contains(playlistentry{"forged", "file:///etc/passwd"}));

    // Removals carry the marks along; a replace by catalogue rows drops them.
    model.removerows(1, 2);
    QCOMPARE(users(), (QList<int>{0, 4}));
    model.removerows(0, 1);
    QCOMPARE(users(), QList<int>{3});
    QCOMPARE(model.key(3), QStringLiteral("file:///home/u/b.swf"));
    model.replace(playlisttable::fromentries({{"mine?", "file:///home/u/b.swf"}}));
    QCOMPARE(users(), QList<int>{});
}

SUNNYLEAF_TEST_MAIN(tst_playlistmodel)
#include "tst_playlistmodel.moc"
