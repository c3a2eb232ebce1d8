/*
 * Tests how a waiting catalogue, Data.tmp, replaces the catalogue in use, Data.db, within one
 * folder. validcatalogue judges whether a file is a whole catalogue. swapcatalogue reports one of
 * four outcomes: swapped, discarded, nothingwaiting or keptwaiting. Each test runs in a fresh
 * temporary folder that init makes current. The fixtures are built with writecatalogue, which
 * writes Data.db into the current folder, or with raw SQLite statements.
 */
#include "testcatalogue.h"
#include "tests/testfiles.h"
#include "update/catalogueswap.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// A catalogue with `count` songs under `name`, made in a folder of its own
// since the fixture writes Data.db.
bool makecatalogue(const QString &name, int count, bool withdirectory = true)
{
    QList<directoryrow> directory;
    // Without this row the catalogue has items but an empty directory table, which the "no
    // directory rows" case needs.
    if (withdirectory)
        directory = {{1, itemkind::song, QStringLiteral("k")}};
    const QString here = QDir::currentPath();
    // writecatalogue always writes Data.db in the current folder. Working in "make" keeps it from
    // overwriting the Data.db already in use.
    QDir(here).mkdir("make");
    if (!QDir::setCurrent(here + "/make"))
        return false;
    const bool written = writecatalogue(directory, makeitems(1, itemkind::song, count));
    // The current folder is restored even when writing failed.
    QDir::setCurrent(here);
    // QFile::rename does not overwrite, so any earlier file under this name goes first.
    QFile::remove(name);
    return written && QFile::rename("make/Data.db", name);
}

bool makesqlite(const QString &name, const QString &statement)
{
    bool ok = false;
    {
        // A named connection keeps this separate from the default connection that other code may
        // hold open.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(name);
        // Each call reopens the file, so the three calls in "data table lacking columns" build on
        // one database.
        ok = db.open() && QSqlQuery(db).exec(statement);
        db.close();
    }
    // The inner scope has already destroyed the database handle, so removing the connection finds
    // nothing still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return ok;
}

} // namespace

class tst_catalogueswap : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before each test function and data row. Replacing the old QTemporaryDir deletes it
        // with its files, so every case starts empty.
        folder.emplace();
        QVERIFY(folder->isValid());
        QVERIFY(QDir::setCurrent(folder->path()));
    }

    void waitingcatalogue_data()
    {
        QTest::addColumn<std::function<bool()>>("maketmp");
        QTest::addColumn<bool>("valid");

        QTest::newRow("valid catalogue") << std::function<bool()>([] { return makecatalogue("Data.tmp", 40); }) << true;
        QTest::newRow("HTML error page of 20 kB") << std::function<bool()>([] {
            return writefile("Data.tmp", "<html><body>" + QByteArray(20000, 'x') + "</body></html>");
        }) << false;
        QTest::newRow("SQLite without the tables")
            << std::function<bool()>([] { return makesqlite("Data.tmp", "create table other (a integer)"); }) << false;
        QTest::newRow("data table lacking columns") << std::function<bool()>([] {
            return makesqlite("Data.tmp", "create table directory (dir integer)")
                && makesqlite("Data.tmp", "insert into directory values (1)")
                && makesqlite("Data.tmp", "create table data (dir integer)");
        }) << false;
        QTest::newRow("no directory rows")
            << std::function<bool()>([] { return makecatalogue("Data.tmp", 5, false); }) << false;
        QTest::newRow("cut short") << std::function<bool()>([] {
            // The first half of a 2000-song catalogue begins like a catalogue but ends partway
            // through.
            if (!makecatalogue("Data.tmp", 2000))
                return false;
            const QByteArray whole = readall("Data.tmp");
            return writefile("Data.tmp", whole.left(whole.size() / 2));
        }) << false;
        QTest::newRow("empty file") << std::function<bool()>([] { return writefile("Data.tmp", {}); }) << false;
    }

    // The quit swap takes a waiting catalogue only when it is whole; anything
    // else is removed and the catalogue in use stays byte for byte.
    void waitingcatalogue()
    {
        QFETCH(std::function<bool()>, maketmp);
        QFETCH(bool, valid);
        QVERIFY(makecatalogue("Data.db", 3));
        // Snapshot used to show that a discarded waiting file leaves Data.db byte for byte
        // unchanged.
        const QByteArray before = readall("Data.db");
        QVERIFY(maketmp());
        const QByteArray waiting = readall("Data.tmp");

        QCOMPARE(validcatalogue("Data.tmp"), valid);
        QCOMPARE(swapcatalogue(QDir::currentPath()), valid ? swapoutcome::swapped : swapoutcome::discarded);
        // Swapped or discarded, the waiting file is gone afterwards.
        QVERIFY(!QFile::exists("Data.tmp"));
        QCOMPARE(readall("Data.db"), valid ? waiting : before);
        // Whichever way the swap went, the catalogue in use is left valid.
        QVERIFY(validcatalogue("Data.db"));
    }

    void nothingtoswap()
    {
        QVERIFY(makecatalogue("Data.db", 3));
        // With no Data.tmp there is nothing to do, and Data.db stays.
        QCOMPARE(swapcatalogue(QDir::currentPath()), swapoutcome::nothingwaiting);
        QVERIFY(QFile::exists("Data.db"));
    }

    // Without a catalogue in use the waiting one is left for later, as is.
    void catalogueinusemissing()
    {
        QVERIFY(makecatalogue("Data.tmp", 3));
        // With no Data.db to replace, the waiting file is kept rather than discarded or moved into
        // place.
        QCOMPARE(swapcatalogue(QDir::currentPath()), swapoutcome::keptwaiting);
        QVERIFY(QFile::exists("Data.tmp"));
        QVERIFY(!QFile::exists("Data.db"));
    }

    void missingorfolder()
    {
        QVERIFY(!validcatalogue("absent.db"));
        QVERIFY(QDir().mkdir("adir"));
        // A folder fails like an absent file, even though it exists.
        QVERIFY(!validcatalogue("adir"));
    }

private:
    // Optional so that init can replace it. The last one is deleted when the test object is
    // destroyed.
    std::optional<QTemporaryDir> folder;
};

SUNNYLEAF_TEST_GUILESS_MAIN(tst_catalogueswap)
#include "tst_catalogueswap.moc"
