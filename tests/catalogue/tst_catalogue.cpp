/*
 * Tests the catalogue's reads against a fixture Data.db that initTestCase builds once in a
 * temporary folder. init makes that folder current before each test and fails the test on any
 * warning, and cleanup requires every SQL connection to be removed. The fixture rows cover
 * apostrophes, a NULL kind, a NULL time, one url in two categories, an album with its tracks and a
 * 45-row category for paging. Summaries and playlists are checked against wholecategory, a plain
 * newest-first read. missingcatalogue checks that an absent, folder or pipe Data.db gives empty or
 * failed results and creates nothing. loaderkeepsthelastlist checks which playlist catalogueloader
 * reuses and when it reads again.
 */
#include "catalogue/catalogue.h"
#include "catalogue/catalogueloader.h"
#include "library/database.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

// Lets QCOMPARE print every field of a ContentItem when two items differ, with the kind in its
// stored integer form.
char *toString(const ContentItem &item)
{
    return QTest::toString(QStringLiteral("{%1, %2, %3, %4, %5, %6, %7, %8}")
                               .arg(item.dir)
                               .arg(storedkind(item.cat))
                               .arg(item.name)
                               .arg(item.point)
                               .arg(item.time, item.url, item.pic, item.path));
}

namespace {

// A NULL kind is written as kindnull.
constexpr itemkind kindnull = kindfromstored(-100);

// One data row, its fields in the table's column order; a cat of kindnull stands for a NULL kind.
struct row
{
    int dir;
    itemkind cat;
    QString name;
    int point;
    QString time;
    QString url;
    QString pic;
    QString path;
};

QVariant kind(itemkind cat)
{
    // A null int QVariant binds as SQL NULL; any other kind binds as its stored integer.
    return cat == kindnull ? QVariant(QMetaType::fromType<int>()) : QVariant(storedkind(cat));
}

ContentItem item(const row &r, bool withpath)
{
    // The ContentItem the catalogue should return for r. A NULL kind reads back as track, and path
    // is kept only when withpath, because only finditem is expected to return the eighth column.
    return ContentItem{r.dir, r.cat == kindnull ? itemkind::track : r.cat, r.name, r.point, r.time, r.url, r.pic,
                       withpath ? r.path : QString()};
}

// Its idlist names tracks 101 and 103, but not 102.
const QString albumurl = QStringLiteral("/album.html?idlist='101,103'&from=1");

const QList<row> songs = {
    {5, itemkind::song, "Song A", 1, "2020-01-01", "/swf/songa.swf", "/pic/songa.png", "download/song/a.swf"},
    {5, itemkind::song, "Song B", 2, "2021-06-01", "/swf/songb.swf", "/pic/songb.png", ""},
    {5, itemkind::song, "Song C", 3, "2019-03-03", "/swf/songc.swf", "/pic/songc.png", ""},
};
// An apostrophe in the name and the url, plus a non-empty path, to check quoting and the eighth
// column.
const row wolf = {9, itemkind::story, "Wolf's tale", 4, "2020-05-05", "/swf/wolf's.swf", "/pic/wolf.png", "download/story/wolf's.swf"};
const row sharedstory = {9, itemkind::story, "Shared story", 5, "2018-01-01", "/swf/shared.swf", "/pic/shared.png", ""};
// Same name, point and url as sharedstory but in category 12, so searches by name must list this
// url only once.
const row sharedgame = {12, itemkind::game, "Shared story", 5, "2018-01-01", "/swf/shared.swf", "/pic/shared.png", ""};
// The NULL kind makes suggestnames skip it, while findcat reports it as a track.
const row ghost = {12, kindnull, "Ghost game", 6, "2016-01-01", "/swf/ghost.swf", "/pic/ghost.png", ""};
const row album = {232, itemkind::album, "Moon album", 100, "2022-01-01", albumurl, "/pic/moon.png", ""};
const QList<row> tracks = {
    {233, itemkind::track, "Moon track 1", 101, "2022-02-01", "/mp3/moon1.mp3", "/pic/moon1.png", ""},
    {233, itemkind::track, "Moon track 2", 102, "2022-02-02", "/mp3/moon2.mp3", "/pic/moon2.png", ""},
    {233, itemkind::track, "Moon track 3", 103, "2022-02-03", "/mp3/moon3.mp3", "/pic/moon3.png", ""},
};

// Category 20 holds 45 items for paging, "Page item 1" the oldest.
constexpr int pageddir = 20;
// With pages of 20 this gives two full pages and a last page of 5.
constexpr int pageditems = 45;
constexpr int nulltimedir = 21;

QList<row> fixturerows()
{
    // Insertion order does not matter to the tests, which read back ordered by time.
    QList<row> rows = songs;
    rows << wolf << sharedstory << sharedgame << ghost << album << tracks;
    // Nine "Star" games in category 12, more than the seven names suggestnames returns.
    for (int i = 1; i <= 9; ++i)
        rows.append({12, itemkind::game, QStringLiteral("Star %1").arg(i), 10 + i, QStringLiteral("2017-01-0%1").arg(i),
                     QStringLiteral("/swf/star%1.swf").arg(i), QStringLiteral("/pic/star%1.png").arg(i), ""});
    // Times "2015-p01" to "2015-p45", zero-padded so that text order follows the number and item
    // 45 is the newest.
    for (int i = 1; i <= pageditems; ++i)
        rows.append({pageddir, itemkind::song, QStringLiteral("Page item %1").arg(i), 200 + i,
                     QStringLiteral("2015-p%1").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("/swf/page%1.swf").arg(i), QStringLiteral("/pic/page%1.png").arg(i), ""});
    // A row without a time sorts last, below every dated row, and gives the
    // category its kind.
    rows.append({nulltimedir, itemkind::song, "Zed 1", 301, "2014-01-01", "/swf/zed1.swf", "/pic/zed1.png", ""});
    // Its null QString is bound as NULL. As the only story, being last in newest-first order is
    // what makes category 21's summary kind story.
    rows.append({nulltimedir, itemkind::story, "Zed 2", 302, QString(), "/swf/zed2.swf", "/pic/zed2.png", ""});
    rows.append({nulltimedir, itemkind::song, "Zed 3", 303, "2014-02-01", "/swf/zed3.swf", "/pic/zed3.png", ""});
    return rows;
}

// Unlike writecatalogue, this also checks transaction and commit, and names the directory table's
// fourth column page.
bool makecatalogue(const QString &file)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec("create table data(dir integer, cat integer, name text, point integer, time text, url text, pic text, path text)");
        ok = ok && q.exec("create table directory(dir integer, cat integer, name text, page text)");
        // Every insert goes into one transaction; an open, create or prepare that fails turns ok
        // false and skips the later steps.
        ok = ok && db.transaction();
        ok = ok && q.prepare("insert into data values(?,?,?,?,?,?,?,?)");
        const QList<row> rows = fixturerows();
        for (const row &r : rows) {
            for (const QVariant &v : {QVariant(r.dir), kind(r.cat), QVariant(r.name), QVariant(r.point),
                                      QVariant(r.time), QVariant(r.url), QVariant(r.pic), QVariant(r.path)})
                q.addBindValue(v);
            ok = ok && q.exec();
        }
        // Kinds out of order, one of list rows and one without a kind.
        ok = ok && q.prepare("insert into directory values(?,?,?,?)");
        // Dirs 7 (a list-row kind) and 8 (a NULL kind) are the rows readdirectory must leave out;
        // the rest sort to 5, 9, 12, 232.
        const QList<QVariantList> directory = {
            {12, kind(itemkind::game), "games", "youxihead"},
            {5, kind(itemkind::song), "songs", "yinyuehead"},
            {7, kind(itemkind::listrow), "list", "listhead"},
            {232, kind(itemkind::album), "albums", "audiohead"},
            {8, kind(kindnull), "none", "nullhead"},
            {9, kind(itemkind::story), "stories", "gushihead"},
        };
        for (const QVariantList &values : directory) {
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = ok && q.exec();
        }
        ok = ok && db.commit();
        // Releases the prepared statement before the connection is closed and removed.
        q.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

QStringList names(const QList<ContentItem> &items)
{
    QStringList out;
    for (const ContentItem &i : items)
        out.append(i.name);
    return out;
}

QStringList sortedurls(const QList<ContentItem> &items)
{
    QStringList out;
    for (const ContentItem &i : items)
        out.append(i.url);
    // Sorted so the comparison does not depend on the order the search returns rows in.
    out.sort();
    return out;
}

} // namespace

class tst_catalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void loaddirectorybuildspages();
    void querypagepages_data();
    void querypagepages();
    void finditemlooksup_data();
    void finditemlooksup();
    void findcatlooksup_data();
    void findcatlooksup();
    void knownurlsonathread();
    void suggestnamesmatch_data();
    void suggestnamesmatch();
    void suggestnameslimited();
    void searchitemsmatch_data();
    void searchitemsmatch();
    void albumidlistcut_data();
    void albumidlistcut();
    void albumitemsbyidlist_data();
    void albumitemsbyidlist();
    void findalbumbypic();
    void missingcatalogue_data();
    void missingcatalogue();
    void loaderkeepsthelastlist();

private:
    // Removed with its Data.db when the test object is destroyed.
    QTemporaryDir fixture;
    QString startdir;
};

void tst_catalogue::initTestCase()
{
    QVERIFY(fixture.isValid());
    QVERIFY(makecatalogue(fixture.filePath(QStringLiteral("Data.db"))));
    // Kept so cleanupTestCase can give the process back its starting folder.
    startdir = QDir::currentPath();
}

void tst_catalogue::init()
{
    // Catches a connection removed while its database or query still lives.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // Run before every test, because missingcatalogue leaves the current folder on a folder of its
    // own.
    QVERIFY(QDir::setCurrent(fixture.path()));
}

void tst_catalogue::cleanup()
{
    // A connection left registered at the end of any test fails it.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

void tst_catalogue::cleanupTestCase()
{
    QDir::setCurrent(startdir);
}

// What start-up used to read for a category: every row, newest first.
QList<ContentItem> wholecategory(const QString &dir)
{
    // The reference the catalogue's summaries and playlists are compared with.
    QList<ContentItem> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("whole"));
        db.setDatabaseName(QStringLiteral("Data.db"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select * from data where dir=? order by time desc"));
            q.addBindValue(dir);
            q.exec();
            while (q.next())
                rows.append(database::readitem(q));
        }
    }
    // Called after the block, once db and q are gone, so the removal raises no warning that init
    // would turn into a failure.
    QSqlDatabase::removeDatabase(QStringLiteral("whole"));
    return rows;
}

void tst_catalogue::loaddirectorybuildspages()
{
    // Reads the directory table of the fixture Data.db in the current folder.
    const QList<directoryentry> directory = catalogue::readdirectory();
    QStringList keys, dirs;
    for (const directoryentry &entry : directory) {
        keys.append(entry.key);
        dirs.append(entry.dir);
    }
    // Kinds 1 to 4 only, ordered by kind.
    QCOMPARE(keys, QStringList({"yinyuehead", "gushihead", "youxihead", "audiohead"}));
    QCOMPARE(dirs, QStringList({"5", "9", "12", "232"}));

    // Each summary is what the whole category read gave: the first 20 rows,
    // the count, the last row's kind and number. Category 20 pages, 21 ends
    // in a row without a time, 77 has no rows.
    QList<directoryentry> entries = directory;
    // Dirs missing from the directory table: summarise reads any entry it is given, by its dir.
    entries << directoryentry{"20", "paged"} << directoryentry{"21", "nulltime"} << directoryentry{"77", "none"};
    QList<int> seen;
    QList<categorysummary> summaries;
    // The callback gets each entry's position in entries, once per entry and in order.
    QVERIFY(catalogue::summarise(entries, 20, [&](int index, const categorysummary &summary) {
        seen.append(index);
        summaries.append(summary);
    }));
    QCOMPARE(seen, QList<int>({0, 1, 2, 3, 4, 5, 6}));
    for (int i = 0; i < entries.size(); ++i) {
        const QString dir = entries.at(i).dir;
        const QList<ContentItem> rows = wholecategory(dir);
        const categorysummary &summary = summaries.at(i);
        QCOMPARE(summary.count, rows.size());
        QCOMPARE(summary.firstpage, rows.mid(0, 20));
        // An empty category gives kind track and takes its dir from the entry's text, 77.
        QCOMPARE(summary.cat, rows.isEmpty() ? itemkind::track : rows.constLast().cat);
        QCOMPARE(summary.dir, rows.isEmpty() ? dir.toInt() : rows.constLast().dir);
    }
    // Spot checks of what the comparison relies on.
    const QList<ContentItem> songpage = {item(songs[1], false), item(songs[0], false), item(songs[2], false)};
    QCOMPARE(summaries.at(0).firstpage, songpage);
    // Category 12: sharedgame, ghost and the nine Star games.
    QCOMPARE(summaries.at(2).count, 11);
    QCOMPARE(summaries.at(2).cat, itemkind::track); // the kind-less ghost is the oldest game
    QCOMPARE(summaries.at(4).count, pageditems);
    QCOMPARE(summaries.at(4).firstpage.size(), 20);
    QCOMPARE(summaries.at(5).cat, itemkind::story);
    QCOMPARE(summaries.at(6).count, 0);
    QCOMPARE(summaries.at(6).dir, 77);

    // A category's play list: (name, url) of every row, newest first.
    for (const QString dir : {"5", "9", "20", "21", "77"}) {
        QList<playlistentry> expected;
        for (const ContentItem &row : wholecategory(dir))
            expected.append({row.name, row.url});
        // value() assumes the read opened; the fixture is in the current folder, so it does.
        QCOMPARE(catalogue::categoryplaylist(dir.toInt()).value().entries(), expected);
    }
    const QList<playlistentry> songlist = {
        {"Song B", "/swf/songb.swf"}, {"Song A", "/swf/songa.swf"}, {"Song C", "/swf/songc.swf"}};
    QCOMPARE(catalogue::categoryplaylist(5).value().entries(), songlist);
    // What "下载全部" offers: the same rows, whole records, on any thread.
    std::optional<QList<ContentItem>> offered;
    // Run on a thread of its own to show the read does not depend on the GUI thread's connection.
    QThread *reader = QThread::create([&] { offered = catalogue::categoryitems(pageddir); });
    reader->start();
    QVERIFY(reader->wait(30000));
    delete reader;
    QVERIFY(offered.has_value());
    QCOMPARE(offered->size(), pageditems);
    // A page of size 1 holds only the newest row, which must also lead the full list.
    QCOMPARE(offered->first(), catalogue::querypage(pageddir, 1, 1).first());

    // A stop asked for before the start delivers nothing.
    std::atomic<bool> stop{true};
    int delivered = 0;
    catalogue::summarise(entries, 20, [&](int, const categorysummary &) { ++delivered; }, &stop);
    QCOMPARE(delivered, 0);
}

void tst_catalogue::querypagepages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("newest"); // number of the page's first item
    QTest::addColumn<int>("count");
    // Page p starts at item 45 - 20 * (p - 1): page 1 holds 45 to 26, page 2 holds 25 to 6 and
    // page 3 holds 5 to 1.
    QTest::newRow("first page") << 1 << 45 << 20;
    QTest::newRow("middle page") << 2 << 25 << 20;
    QTest::newRow("last page, short") << 3 << 5 << 5;
    QTest::newRow("past the end") << 4 << 0 << 0;
}

void tst_catalogue::querypagepages()
{
    QFETCH(int, page);
    QFETCH(int, newest);
    QFETCH(int, count);
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected.append(QStringLiteral("Page item %1").arg(newest - i));

    const QList<ContentItem> items = catalogue::querypage(pageddir, page, 20);
    QCOMPARE(names(items), expected);
    for (const ContentItem &i : items) {
        QCOMPARE(i.dir, pageddir);
        // Paged reads leave path empty, even for rows that have one.
        QVERIFY(i.path.isEmpty());
    }
}

void tst_catalogue::finditemlooksup_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<ContentItem>("expected");
    QTest::newRow("found, url with apostrophe") << wolf.url << item(wolf, true);
    QTest::newRow("found, eighth column") << songs[0].url << item(songs[0], true);
    // An unknown url gives the error record: name "error", dir and point zero, the kind track and
    // empty strings, as missingcatalogue compares with ContentItem::errorrecord.
    QTest::newRow("missing") << "/swf/none.swf" << ContentItem{0, itemkind::track, "error", 0, "", "", "", ""};
}

void tst_catalogue::finditemlooksup()
{
    QFETCH(QString, url);
    QFETCH(ContentItem, expected);
    QCOMPARE(catalogue::finditem(url), expected);
}

void tst_catalogue::findcatlooksup_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<std::optional<itemkind>>("expected");
    const std::optional<itemkind> none;
    QTest::newRow("song") << songs[0].url << std::optional(itemkind::song);
    QTest::newRow("url with apostrophe") << wolf.url << std::optional(itemkind::story);
    QTest::newRow("audio track") << tracks[0].url << std::optional(itemkind::track);
    // A NULL kind reads back as track, not as no answer.
    QTest::newRow("NULL kind") << ghost.url << std::optional(itemkind::track);
    QTest::newRow("missing") << "/swf/none.swf" << none;
    // The quotes close the string and add an always-true condition if spliced into the statement
    // text, so an empty answer shows the url is matched as a plain value.
    QTest::newRow("quote injection") << "x' or '1'='1" << none;
}

void tst_catalogue::findcatlooksup()
{
    QFETCH(QString, url);
    QFETCH(std::optional<itemkind>, expected);
    QCOMPARE(catalogue::findcat(url), expected);
}

void tst_catalogue::suggestnamesmatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // The name occurs in categories 9 and 12, but it is suggested once.
    QTest::newRow("two categories, one url") << "Shared" << QStringList{"Shared story"};
    QTest::newRow("apostrophe") << "Wolf's" << QStringList{"Wolf's tale"};
    QTest::newRow("NULL kind skipped") << "Ghost" << QStringList{};
    // SQLite's LIKE folds case only for ASCII letters.
    QTest::newRow("like ignores latin case") << "song b" << QStringList{"Song B"};
    QTest::newRow("no match") << "Zebra" << QStringList{};
}

void tst_catalogue::suggestnamesmatch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(catalogue::suggestnames(text), expected);
}

void tst_catalogue::suggestnameslimited()
{
    const QStringList names = catalogue::suggestnames(QStringLiteral("Star"));
    // Seven distinct names out of the nine Star games.
    QCOMPARE(names.size(), 7);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 7);
    for (const QString &name : names)
        QVERIFY2(name.startsWith(QLatin1String("Star ")), qPrintable(name));
}

void tst_catalogue::searchitemsmatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // urls, sorted
    QTest::newRow("two categories, listed once") << "Shared" << QStringList{"/swf/shared.swf"};
    // The album row whose name matches is left out, while its three tracks are kept.
    QTest::newRow("album left out, tracks kept")
        << "Moon" << QStringList{"/mp3/moon1.mp3", "/mp3/moon2.mp3", "/mp3/moon3.mp3"};
    QTest::newRow("apostrophe") << "Wolf's" << QStringList{"/swf/wolf's.swf"};
    // The text would widen the match to every name if it were spliced in; it is matched as plain
    // text, and no row contains it.
    QTest::newRow("quote injection") << "' or name like '" << QStringList{};
    QTest::newRow("no match") << "Zebra" << QStringList{};
}

void tst_catalogue::searchitemsmatch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    const std::optional<QList<ContentItem>> items = catalogue::searchitems(text);
    QVERIFY(items.has_value());
    QCOMPARE(sortedurls(*items), expected);
    for (const ContentItem &i : *items)
        QVERIFY(i.path.isEmpty());
}

void tst_catalogue::albumidlistcut_data()
{
    QTest::addColumn<QString>("itemstext");
    QTest::addColumn<QString>("expected");
    // albumidlist returns the text between "idlist='" and the next single quote.
    QTest::newRow("album url") << albumurl << "101,103";
    QTest::newRow("at the start") << "idlist='7'" << "7";
    QTest::newRow("first closing quote") << "idlist='1,2' x='3'" << "1,2";
    // Empty when the marker is missing, in another case, or has no closing quote.
    QTest::newRow("no idlist") << "/album.html?ids='1,2'" << "";
    QTest::newRow("case-sensitive") << "IDLIST='1,2'" << "";
    QTest::newRow("no closing quote") << "idlist='1,2" << "";
}

void tst_catalogue::albumidlistcut()
{
    QFETCH(QString, itemstext);
    QFETCH(QString, expected);
    QCOMPARE(catalogue::albumidlist(itemstext), expected);
}

void tst_catalogue::albumitemsbyidlist_data()
{
    QTest::addColumn<QString>("itemstext");
    // Results come newest first, not in the order the ids are listed.
    QTest::addColumn<QList<int>>("points"); // newest first
    QTest::addColumn<bool>("cut");
    QTest::newRow("album url") << albumurl << QList<int>{103, 101} << false;
    QTest::newRow("spaces") << "idlist='101, 102'" << QList<int>{102, 101} << false;
    QTest::newRow("unknown id") << "idlist='102,999'" << QList<int>{102} << false;
    QTest::newRow("empty list") << "idlist=''" << QList<int>{} << false;
    // A part that is not a plain number makes the whole list give nothing; an empty part counts as
    // such a part.
    QTest::newRow("not numeric") << "idlist='101,x'" << QList<int>{} << false;
    QTest::newRow("empty part") << "idlist='101,,102'" << QList<int>{} << false;
    QTest::newRow("statement text") << "idlist='1) or (1=1'" << QList<int>{} << false;
    QTest::newRow("no idlist") << "/album.html" << QList<int>{} << false;

    // Bounded: the first 2000 ids, within the first 64 KiB of the list.
    QString many = QStringLiteral("101,");
    for (int i = 0; i < 1998; ++i)
        many += QStringLiteral("99999,");
    many += QStringLiteral("103,102");
    QTest::newRow("2000 ids read, the 2001st not") << "idlist='" + many + "'" << QList<int>{103, 101} << true;
    // An id cut in two by the limit ("102" of "10299") is not read as another.
    QString wide = QStringLiteral("101");
    // 40 characters per padding id, each the unknown id 7 written with 38 leading zeros.
    const QString padding = QStringLiteral(",") + QString(38, u'0') + QStringLiteral("7");
    // Adds padding while ",102" (4 characters) still fits within 65536 characters after it.
    while (wide.size() + padding.size() + 4 <= 64 * 1024)
        wide += padding;
    // Leading zeros bring ",102" up to the limit exactly.
    wide = QString(64 * 1024 - 4 - wide.size(), u'0') + wide + QStringLiteral(",10299,103");
    QTest::newRow("64 KiB of text read, no more") << "idlist='" + wide + "'" << QList<int>{101} << true;
}

void tst_catalogue::albumitemsbyidlist()
{
    QFETCH(QString, itemstext);
    QFETCH(QList<int>, points);
    QFETCH(bool, cut);
    // In the cut cases the warning about a cut list is expected; init fails the test on any other
    // warning.
    if (cut)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^an album lists .* only the first ")));
    const std::optional<QList<ContentItem>> items = catalogue::albumitems(catalogue::albumidlist(itemstext));
    QVERIFY(items.has_value());
    QList<int> got;
    for (const ContentItem &i : *items)
        got.append(i.point);
    QCOMPARE(got, points);
    if (!items->isEmpty())
        QCOMPARE(items->first(), item(tracks[points.first() - 101], false));
}

void tst_catalogue::findalbumbypic()
{
    // Albums are found by their picture; the found dir and name come from the album row.
    const albuminfo found = catalogue::findalbum(album.pic);
    QCOMPARE(found.dir, 232);
    QCOMPARE(found.name, album.name);
    const albuminfo missing = catalogue::findalbum(QStringLiteral("/pic/none.png"));
    // An unknown picture gives dir 0 and an empty name.
    QCOMPARE(missing.dir, 0);
    QCOMPARE(missing.name, QString());
}

void tst_catalogue::knownurlsonathread()
{
    // Many more than one statement's worth, on a thread of their own, with
    // the GUI thread's connection in use meanwhile.
    QStringList asked{wolf.url, songs[1].url, QStringLiteral("x' or '1'='1")};
    for (int i = 0; i < 900; ++i)
        asked.append(QStringLiteral("/home/u/%1.swf").arg(i));
    asked.append(tracks[0].url);
    QSet<QString> known;
    QThread *reader = QThread::create([&] { known = catalogue::knownurls(asked); });
    reader->start();
    // Uses the GUI thread's own connection while the reader is still working.
    QCOMPARE(catalogue::findcat(songs[0].url), std::optional(itemkind::song));
    QVERIFY(reader->wait(30000));
    delete reader;
    QCOMPARE(known, (QSet<QString>{wolf.url, songs[1].url, tracks[0].url}));
    // An empty question gives an empty set.
    QVERIFY(catalogue::knownurls({}).isEmpty());
}

void tst_catalogue::missingcatalogue_data()
{
    QTest::addColumn<QString>("maker");
    QTest::newRow("no file") << QString();
    QTest::newRow("a folder") << "mkdir";
    // Opened, it would hold the window in its first read for good.
    QTest::newRow("a named pipe") << "mkfifo";
}

void tst_catalogue::missingcatalogue()
{
    QFETCH(QString, maker);
    // A fresh empty folder for each case, made current so the catalogue looks for Data.db there.
    QTemporaryDir place;
    QVERIFY(QDir::setCurrent(place.path()));
    if (!maker.isEmpty())
        QCOMPARE(QProcess::execute(maker, {QStringLiteral("Data.db")}), 0);
    // Taken before the reads, so the later comparison shows they created nothing.
    const QStringList there = QDir(place.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);

    QVERIFY(catalogue::readdirectory().isEmpty());
    int delivered = 0;
    QVERIFY(!catalogue::summarise({{"5", "yinyuehead"}}, 20, [&](int, const categorysummary &) { ++delivered; }));
    QCOMPARE(delivered, 0);
    QVERIFY(!catalogue::categoryplaylist(5).has_value());
    QVERIFY(!catalogue::categoryitems(5).has_value());

    QVERIFY(catalogue::querypage(5, 1, 20).isEmpty());
    QCOMPARE(catalogue::finditem(songs[0].url), ContentItem::errorrecord());
    QVERIFY(!catalogue::findcat(songs[0].url).has_value());
    QVERIFY(catalogue::knownurls({songs[0].url}).isEmpty());
    QVERIFY(catalogue::suggestnames(QStringLiteral("Song")).isEmpty());
    QVERIFY(!catalogue::searchitems(QStringLiteral("Song")).has_value());
    QVERIFY(!catalogue::albumitems(QStringLiteral("101,103")).has_value());
    QCOMPARE(catalogue::findalbum(album.pic).dir, 0);
    // readrows reports opened false when the file cannot be used as a catalogue.
    QVERIFY(!catalogue::readrows(catalogue::searchstatement, {QStringLiteral("%Song%")}, nullptr, {},
                                 [](const QSqlQuery &) { return true; })
                 .opened);

    // Nothing is created in its place.
    QCOMPARE(QDir(place.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), there);
}

void tst_catalogue::loaderkeepsthelastlist()
{
    struct answer
    {
        bool opened = false;
        QList<playlistentry> rows;
        // -1 stands for no row matching the clicked key.
        qsizetype keyrow = -1;
    };
    catalogueloader loader;
    std::optional<answer> got;
    connect(&loader, &catalogueloader::playlist, this,
            [&](quint64, int, bool opened, const playlisttable &rows, qsizetype keyrow) {
                got = answer{opened, rows.entries(), keyrow};
            });
    const auto ask = [&](int dir, const QString &key) {
        got.reset();
        loader.requestplaylist(dir, key);
        // Waits up to ten seconds while running the event loop, so the loader's signal can arrive.
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    };
    const QList<playlistentry> songlist = {
        {"Song B", "/swf/songb.swf"}, {"Song A", "/swf/songa.swf"}, {"Song C", "/swf/songc.swf"}};

    ask(5, QStringLiteral("/swf/songa.swf"));
    QVERIFY(got->opened);
    QCOMPARE(got->rows, songlist);
    // Song A is second in the newest-first list.
    QCOMPARE(got->keyrow, 1);
    // The same category again is the list kept, its clicked row found anew,
    // even with the file gone meanwhile.
    QVERIFY(QFile::rename(QStringLiteral("Data.db"), QStringLiteral("Data.away")));
    ask(5, QStringLiteral("/swf/songc.swf"));
    QVERIFY(got->opened);
    QCOMPARE(got->rows, songlist);
    QCOMPARE(got->keyrow, 2);
    // Another category is read: here it cannot be, and nothing is kept.
    ask(9, QString());
    QVERIFY(!got->opened);
    QVERIFY(got->rows.isEmpty());
    // The file is restored, so category 5 is read again from disk now that nothing is kept.
    QVERIFY(QFile::rename(QStringLiteral("Data.away"), QStringLiteral("Data.db")));
    ask(5, QStringLiteral("/swf/none.swf"));
    QVERIFY(got->opened);
    QCOMPARE(got->rows, songlist);
    // A key found in no row gives -1 while the list itself is still delivered.
    QCOMPARE(got->keyrow, -1);
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_catalogue)
#include "tst_catalogue.moc"
