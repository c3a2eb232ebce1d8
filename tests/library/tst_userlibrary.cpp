/*
 * Tests how userlibrary keeps userinfo.db: creating its tables, keeping a sound file, and setting
 * damaged files aside under time-stamped names. It also covers favourites and downloads, saving
 * and loading playlists, users' own files in saved lists, and localcopy look-ups. init gives each
 * test a fresh temporary folder as the current directory and turns every warning into a failure. A
 * test that expects a warning must declare it with ignoreMessage before the call. Fixtures go
 * straight to SQLite through rawsql on a connection of the test's own. schema() reads back the
 * stored CREATE text, and cleanup fails if any named connection is left open.
 */
#include "library/localcopy.h"
#include "library/userlibrary.h"
#include "tests/testmain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

using namespace userlibrary;

namespace {

// schema() compares these texts as plain strings, so their spacing and parentheses must match what
// SQLite keeps, character for character.
const QString createcollect = QStringLiteral(
    "CREATE TABLE collect(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,url VARCHAR,pic VARCHAR)");
const QString createdownload = QStringLiteral(
    "CREATE TABLE download(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,url VARCHAR,pic VARCHAR,path VARCHAR)");
const QString createplaylist = QStringLiteral("CREATE TABLE playlist(name VARCHAR,url VARCHAR)");
// SQLite keeps a table's statement without the trailing semicolon.
const QString recreatedplaylist = QStringLiteral("CREATE TABLE playlist ( name VARCHAR,url VARCHAR )");
// Same columns as collect. The library creates this table and playlistkeys on a playlist save;
// createuserdb does not.
const QString createmp3playlist = QStringLiteral(
    "CREATE TABLE mp3playlist(dir INT,cat INT,name VARCHAR,point INT DEFAULT ( 0 ),time VARCHAR,url VARCHAR,pic VARCHAR)");
const QString createplaylistkeys = QStringLiteral("CREATE TABLE playlistkeys(localfiles VARCHAR)");

// Plain SQL against userinfo.db on a connection of the test's own.
QList<QStringList> rawsql(const QStringList &statements)
{
    // All statements share one query object, so only the last statement's result rows come back,
    // with every value as a string. The inner block ends before removeDatabase so no handle keeps
    // the connection alive.
    const QString name = QStringLiteral("fixture");
    QList<QStringList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral("userinfo.db"));
        if (!db.open())
            qFatal("fixture cannot open userinfo.db");
        QSqlQuery query(db);
        for (const QString &sql : statements) {
            if (!query.exec(sql))
                qFatal("fixture statement failed: %s", qPrintable(query.lastError().text()));
        }
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i).toString();
            rows << row;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Only type='table' rows are read, so triggers made by tests never appear. The map is keyed by
// table name, so order does not matter.
QMap<QString, QString> schema()
{
    QMap<QString, QString> tables;
    for (const QStringList &row : rawsql({QStringLiteral("select name, sql from sqlite_master where type='table'")}))
        tables.insert(row.at(0), row.at(1));
    return tables;
}

// Flattens an item in column order, with the kind as its stored number. The tests expect story as
// 2 and game as 3. A favourite's path is "".
QStringList fields(const ContentItem &c)
{
    return {QString::number(c.dir), QString::number(storedkind(c.cat)), c.name, QString::number(c.point),
            c.time, c.url, c.pic, c.path};
}

QList<QStringList> fields(const QList<ContentItem> &items)
{
    QList<QStringList> out;
    for (const ContentItem &c : items)
        out << fields(c);
    return out;
}

// Joins name and url with '|' so whole lists compare as string lists in order.
QStringList flat(const QList<playlistentry> &rows)
{
    QStringList out;
    for (const playlistentry &r : rows)
        out << r.first + QLatin1Char('|') + r.second;
    return out;
}

// What finddownload gives for a url with no row: name "error", empty texts and zero numbers.
const QStringList missingdownload = {"0", "0", "error", "0", "", "", "", ""};

// A missing file gives "<missing>" rather than empty bytes, so it never equals an empty file.
QByteArray contents(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// What a start may change in a sound file of an earlier version: the header,
// which then names write-ahead logging (bytes 18 and 19); every page stays.
bool samebutwal(const QByteArray &now, const QByteArray &before)
{
    // Same size, and every byte from offset 100 on (past SQLite's 100-byte header) unchanged.
    // Bytes 18 and 19 must both hold 2.
    return now.size() == before.size() && now.mid(100) == before.mid(100) && now.at(18) == 2 && now.at(19) == 2;
}

void writefile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    // Truncates first, and aborts the run if open fails or fewer bytes than given are written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("fixture cannot write %s", qPrintable(name));
}

} // namespace

class tst_userlibrary : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createuserdbmakesthetables();
    void createuserdbkeepsasoundfile_data();
    void createuserdbkeepsasoundfile();
    void damagedfileissetaside_data();
    void damagedfileissetaside();
    void damagedplaylistisfoundlater();
    void earliercopiesareneverreplaced();
    void failedwritesarelogged();
    void originalfilereadsunchanged();
    void texts_data();
    void favouriteroundtrip_data() { texts_data(); }
    void favouriteroundtrip();
    void favouriteskeeporderandremoveduplicates();
    void downloadroundtrip_data() { texts_data(); }
    void downloadroundtrip();
    void localcopyofarow_data();
    void localcopyofarow();
    void playlistroundtrip();
    void lookupsgoonduringalongsave();
    void savecreatesmissingplaylisttables_data();
    void savecreatesmissingplaylisttables();
    void userfilesofsavedlists_data();
    void userfilesofsavedlists();
    void userfilessurvivethefile();
    void failedsavekeepspreviousplaylist_data();
    void failedsavekeepspreviousplaylist();
    void somethingelseinthewayfailswithoutharm_data();
    void somethingelseinthewayfailswithoutharm();
    void everyoperationreleasesitsconnection();

private:
    // A new folder per test, made in init and dropped in cleanup. The old current directory is
    // restored first, so the folder is not current when deleted.
    std::unique_ptr<QTemporaryDir> dir;
    QString previousdir;
};

void tst_userlibrary::init()
{
    // Catches connections removed while still in use and duplicate connection names.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    previousdir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir->path()));
}

void tst_userlibrary::cleanup()
{
    // Every library call and fixture must have removed its named connection by the end of each
    // test.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    QDir::setCurrent(previousdir);
    dir.reset();
}

void tst_userlibrary::createuserdbmakesthetables()
{
    QVERIFY(!QFile::exists(QStringLiteral("userinfo.db")));
    createuserdb();
    const QMap<QString, QString> expected{{"collect", createcollect},
                                          {"download", createdownload},
                                          {"playlist", createplaylist}};
    // A new file gets collect, download and playlist only.
    QCOMPARE(schema(), expected);
}

void tst_userlibrary::createuserdbkeepsasoundfile_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::newRow("as created") << QStringList{createcollect, createdownload, createplaylist};
    QTest::newRow("saved before") << QStringList{createcollect, createdownload, recreatedplaylist, createmp3playlist};
    // The playlist tables come back with the next save.
    QTest::newRow("no playlist tables") << QStringList{createcollect, createdownload};
}

void tst_userlibrary::createuserdbkeepsasoundfile()
{
    QFETCH(QStringList, setup);
    rawsql(setup);
    // The favourite written before the snapshot gives the file real pages to keep.
    QVERIFY(addcollect(5, itemkind::song, "a", 1, "t", "/a.swf", "/a.jpg"));
    const QByteArray before = contents("userinfo.db");

    createuserdb(); // any warning fails the test
    // Only the header may change. No copy, journal or log file remains beside it, and the
    // favourite still reads back.
    QVERIFY(samebutwal(contents("userinfo.db"), before));
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{"userinfo.db"});
    QCOMPARE(listcollect().size(), 1);
}

void tst_userlibrary::damagedfileissetaside_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("scramble");
    QTest::addColumn<QString>("fault");
    // Only a file SQLite never opens keeps its journal: on opening, SQLite
    // plays a sound one back and drops one it cannot read.
    QTest::addColumn<bool>("journalmoved");

    const QStringList none;
    // An empty file keeps its journal beside the copy, and it is the only case that does. Every
    // other case below is a file SQLite opens.
    QTest::newRow("empty file") << none << QByteArray() << false << "is empty" << true;
    QTest::newRow("text file") << none << QByteArray("收藏: 小星星\n下载: 三只小猪\n").repeated(200) << false
                               << "cannot be read: file is not a database" << false;
    QTest::newRow("database of something else") << QStringList{"create table other(x)"} << QByteArray() << false
                                                << "has no table collect" << false;
    QTest::newRow("playlist only") << QStringList{createplaylist} << QByteArray() << false << "has no table collect"
                                   << false;
    QTest::newRow("favourites without downloads")
        << QStringList{createcollect, "insert into collect(name,url) values('a','/a.swf')"} << QByteArray() << false
        << "has no table download" << false;
    // The scramble step overwrites three middle pages. The check's message must begin as given.
    QTest::newRow("damaged pages") << QStringList{createcollect, createdownload} << QByteArray() << true
                                   << "fails its check: *** in database main *** Page " << false;
}

void tst_userlibrary::damagedfileissetaside()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, scramble);
    QFETCH(QString, fault);
    QFETCH(bool, journalmoved);

    if (!setup.isEmpty())
        rawsql(setup);
    else
        writefile("userinfo.db", bytes);
    if (scramble) {
        // Enough rows for several pages, then garbage over the middle ones;
        // the first page with the schema stays readable.
        QStringList rows{"begin"};
        // 400 rows, each with a name of 60 wide characters, spread over more than six 4096-byte
        // pages.
        for (int i = 0; i < 400; ++i)
            rows << QStringLiteral("insert into collect(name,url) values('%1','/swf/%2.swf')")
                        .arg(QString(60, QChar(u'歌'))).arg(i);
        rawsql(rows << "commit");
        QByteArray file = contents("userinfo.db");
        QVERIFY(file.size() > 6 * 4096);
        // Bytes 8192 to 20479, the third to fifth pages, become 0x5a. The first page, with the
        // schema, stays intact.
        file.replace(2 * 4096, 3 * 4096, QByteArray(3 * 4096, '\x5a'));
        writefile("userinfo.db", file);
    }
    // A journal beside it would be played into the new file.
    writefile("userinfo.db-journal", "journal of the damaged file");
    const QByteArray before = contents("userinfo.db");

    // The warning names the fault, then the copy's name: "damaged-", eight digits, '-', six
    // digits. It ends with "and a new one is started".
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^userinfo\\.db " + QRegularExpression::escape(fault)
                                            + ".* - kept as userinfo\\.db\\.damaged-\\d{8}-\\d{6} and a new one is started$"));
    createuserdb();

    const QStringList aside = QDir().entryList({"userinfo.db.damaged-*"}, QDir::Files);
    QVERIFY(!aside.isEmpty());
    const QString copy = aside.at(0);
    // The copy holds exactly the damaged bytes.
    QCOMPARE(contents(copy), before);
    QStringList expected{"userinfo.db", copy};
    if (journalmoved) {
        QCOMPARE(contents(copy + "-journal"), QByteArray("journal of the damaged file"));
        expected << copy + "-journal";
    }
    // Nothing else: no journal beside the new file, no temporary left over.
    QCOMPARE(QDir().entryList(QDir::Files), expected);

    const QMap<QString, QString> fresh{{"collect", createcollect}, {"download", createdownload}, {"playlist", createplaylist}};
    QCOMPARE(schema(), fresh);
    // Favourites work again, and the next start keeps them.
    QVERIFY(addcollect(5, itemkind::song, "小星星", 0, "t", "/swf/x.swf", "/pic/x.jpg"));
    QVERIFY(iscollected("/swf/x.swf"));
    createuserdb();
    QCOMPARE(listcollect().size(), 1);
    // The second start finds a sound file and sets nothing more aside.
    QCOMPARE(QDir().entryList({"userinfo.db.damaged-*"}, QDir::Files), aside);
}

void tst_userlibrary::damagedplaylistisfoundlater()
{
    // Damage in the saved playlist alone: the start keeps the file (its
    // check reads the favourites and downloads, not the long list); the
    // whole-file check finds it and the file is set aside as at a start.
    QStringList rows{createcollect, createdownload, createplaylist,
                     "insert into collect(name,url) values('小星星','/swf/x.swf')", "begin"};
    // A long playlist pushes its rows past the favourites' pages. Pages six and seven (bytes 20480
    // to 28671) are then overwritten.
    for (int i = 0; i < 400; ++i)
        rows << QStringLiteral("insert into playlist(name,url) values('%1','/swf/%2.swf')")
                    .arg(QString(60, QChar(u'歌'))).arg(i);
    rawsql(rows << "commit");
    QByteArray file = contents("userinfo.db");
    QVERIFY(file.size() > 8 * 4096);
    file.replace(5 * 4096, 2 * 4096, QByteArray(2 * 4096, '\x5a'));
    writefile("userinfo.db", file);

    createuserdb(); // any warning fails the test
    // The start changes only the header, and the favourite on the undamaged page still reads.
    QVERIFY(samebutwal(contents("userinfo.db"), file));
    QVERIFY(iscollected("/swf/x.swf"));

    QString fault;
    // The full check reports damage and fills fault with a text starting "fails its check: ".
    QVERIFY(userdbdamaged(&fault));
    QVERIFY2(fault.startsWith("fails its check: "), qPrintable(fault));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^userinfo\\.db fails its check: .* - kept as userinfo\\.db\\.damaged-"));
    // Setting the file aside leaves one copy and a new empty file: it passes the check, has no
    // favourite and has an empty playlist.
    replacedamaged(fault);
    QCOMPARE(QDir().entryList({"userinfo.db.damaged-*"}, QDir::Files).size(), 1);
    QVERIFY(!userdbdamaged());
    QVERIFY(!iscollected("/swf/x.swf"));
    QVERIFY(loadplaylist().isEmpty());
}

void tst_userlibrary::earliercopiesareneverreplaced()
{
    // Copies under every name the next few seconds would give.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    // One copy for each of the next five seconds' names. Two set-asides within that time must pick
    // other names and leave these as they are.
    for (int s = 0; s < 5; ++s) {
        earlier << "userinfo.db.damaged-" + now.addSecs(s).toString("yyyyMMdd-HHmmss");
        writefile(earlier.last(), "earlier copy " + QByteArray::number(s));
    }
    // Text that is no database: each start warns, sets it aside and starts a fresh file.
    for (const QByteArray &damaged : {QByteArray("first damage"), QByteArray("second damage")}) {
        writefile("userinfo.db", damaged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^userinfo\\.db cannot be read: .* - kept as "));
        createuserdb();
    }
    for (int s = 0; s < 5; ++s)
        QCOMPARE(contents(earlier.at(s)), "earlier copy " + QByteArray::number(s));
    QStringList kept;
    for (const QString &name : QDir().entryList({"userinfo.db.damaged-*"}, QDir::Files)) {
        if (!earlier.contains(name))
            kept << QString::fromUtf8(contents(name));
    }
    kept.sort();
    // Apart from the prepared copies, exactly the two damaged files remain, each under its own
    // name. The fresh file has its three tables.
    QCOMPARE(kept, (QStringList{"first damage", "second damage"}));
    QCOMPARE(schema().size(), 3);
}

void tst_userlibrary::failedwritesarelogged()
{
    createuserdb();
    QVERIFY(addcollect(1, itemkind::song, "a", 0, "t", "/a.swf", "p"));
    QVERIFY(adddownload(1, itemkind::song, "a", 0, "t", "/a.swf", "p", "/d/a.swf"));
    QStringList triggers;
    for (const char *event : {"INSERT ON collect", "DELETE ON collect", "INSERT ON download", "DELETE ON download"})
        triggers << QStringLiteral("CREATE TRIGGER \"%1\" BEFORE %1 BEGIN SELECT RAISE(FAIL, 'refused'); END").arg(event);
    rawsql(triggers);

    const QList<std::pair<QString, std::function<bool()>>> writes{
        {"adding a favourite", [] { return addcollect(2, itemkind::song, "b", 0, "t", "/b.swf", "p"); }},
        {"removing a favourite", [] { return removecollect("/a.swf"); }},
        {"adding a download", [] { return adddownload(2, itemkind::song, "b", 0, "t", "/b.swf", "p", "/d/b.swf"); }},
        {"removing a download", [] { return removedownload("/a.swf"); }},
    };
    // Each refused write must return false and log "userinfo.db: <what> failed: refused". The rows
    // written earlier stay.
    for (const auto &[what, run] : writes) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^userinfo\\.db: " + what + " failed: refused"));
        QVERIFY2(!run(), qPrintable(what));
    }
    QVERIFY(iscollected("/a.swf"));
    QVERIFY(isdownloaded("/a.swf"));
}

void tst_userlibrary::originalfilereadsunchanged()
{
    // The playlist statement ends in a semicolon, and collect rows have no path column. Both must
    // read back as shown.
    rawsql({createcollect, createdownload, recreatedplaylist + ';', createmp3playlist,
            "insert into collect(dir,cat,name,point,time,url,pic) "
            "values(5,1,'小星星',1201,'2011-03-02 10:00:00','/swf/xxx.swf','/pic/xxx.jpg')",
            "insert into collect(dir,cat,name,point,time,url,pic) values(9,2,'三只小猪',0,'2010-01-01','/swf/pig.swf','/pic/pig.jpg')",
            "insert into download(dir,cat,name,point,time,url,pic,path) "
            "values(9,2,'三只小猪',0,'2010-01-01','/swf/pig.swf','/pic/pig.jpg','/home/u/sunnyleaf/download/故事/pig.swf')",
            "insert into playlist(name,url)values('三只小猪','/swf/pig.swf')",
            "insert into playlist(name,url)values('local','/home/u/film.swf')"});

    // Favourites come back in insertion order, with every stored column as written and an empty
    // path.
    QCOMPARE(fields(listcollect()),
             (QList<QStringList>{{"5", "1", "小星星", "1201", "2011-03-02 10:00:00", "/swf/xxx.swf", "/pic/xxx.jpg", ""},
                                 {"9", "2", "三只小猪", "0", "2010-01-01", "/swf/pig.swf", "/pic/pig.jpg", ""}}));
    const QStringList pig{"9", "2", "三只小猪", "0", "2010-01-01", "/swf/pig.swf", "/pic/pig.jpg",
                          "/home/u/sunnyleaf/download/故事/pig.swf"};
    QCOMPARE(fields(listdownloads()), QList<QStringList>{pig});
    QCOMPARE(fields(finddownload("/swf/pig.swf")), pig);
    QVERIFY(iscollected("/swf/xxx.swf"));
    QVERIFY(isdownloaded("/swf/pig.swf"));
    QVERIFY(!isdownloaded("/swf/xxx.swf"));
    QCOMPARE(flat(loadplaylist()), (QStringList{"三只小猪|/swf/pig.swf", "local|/home/u/film.swf"}));
}

// Apostrophes, Chinese text and null strings. The two roundtrip tests share these rows through
// their inline _data slots.
void tst_userlibrary::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "song" << "/swf/song.swf" << "/d/song.swf";
    QTest::newRow("apostrophe in name") << "Tom's song" << "/swf/tom.swf" << "/d/tom.swf";
    QTest::newRow("apostrophes in url and path") << "x" << "/swf/it's.swf" << "/d/it's.swf";
    QTest::newRow("chinese") << "两只老虎" << "/swf/两只老虎.swf" << "/d/儿歌/两只老虎.swf";
    QTest::newRow("empty texts") << QString() << QString() << QString();
}

void tst_userlibrary::favouriteroundtrip()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    createuserdb();

    QVERIFY(addcollect(7, itemkind::story, name, 42, "2012-05-01", url, "/pic/p.jpg"));
    QVERIFY(iscollected(url));
    // The look-up needs the whole url: a longer url is not a favourite.
    QVERIFY(!iscollected(url + "x"));
    QCOMPARE(fields(listcollect()),
             (QList<QStringList>{{"7", "2", name, "42", "2012-05-01", url, "/pic/p.jpg", ""}}));

    QVERIFY(removecollect(url));
    QVERIFY(!iscollected(url));
    QVERIFY(listcollect().isEmpty());
}

void tst_userlibrary::favouriteskeeporderandremoveduplicates()
{
    createuserdb();
    // Adding an existing url adds a second row, so "/a.swf" is listed twice, in place.
    for (const char *u : {"/c.swf", "/a.swf", "/b.swf", "/a.swf"})
        QVERIFY(addcollect(1, itemkind::song, "n", 0, "t", u, "p"));

    auto urls = [] {
        QStringList out;
        for (const ContentItem &c : listcollect())
            out << c.url;
        return out;
    };
    QCOMPARE(urls(), (QStringList{"/c.swf", "/a.swf", "/b.swf", "/a.swf"}));
    // One removal drops every row with that url. Removing a url with no row still returns true.
    QVERIFY(removecollect("/a.swf"));
    QCOMPARE(urls(), (QStringList{"/c.swf", "/b.swf"}));
    QVERIFY(removecollect("/nothing.swf"));
    QCOMPARE(urls().size(), 2);
}

void tst_userlibrary::downloadroundtrip()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(QString, path);
    createuserdb();
    // Before any download, the look-up gives the missing-download fields.
    QCOMPARE(fields(finddownload(url)), missingdownload);

    QVERIFY(adddownload(10, itemkind::game, name, 8, "2013-01-01", url, "/pic/g.jpg", path));
    QVERIFY(adddownload(10, itemkind::game, "other", 9, "2013-01-02", "/swf/other.swf", "/pic/o.jpg", "/d/other.swf"));
    const QStringList item{"10", "3", name, "8", "2013-01-01", url, "/pic/g.jpg", path};
    QVERIFY(isdownloaded(url));
    QCOMPARE(fields(finddownload(url)), item);
    // The first row listed is the first one added.
    QCOMPARE(fields(listdownloads()).value(0), item);
    QCOMPARE(listdownloads().size(), 2);

    QVERIFY(removedownload(url));
    QVERIFY(!isdownloaded(url));
    QCOMPARE(fields(finddownload(url)), missingdownload);
    QCOMPARE(listdownloads().size(), 1);
}

void tst_userlibrary::localcopyofarow_data()
{
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("plays");

    // `recorded`: the path the record names, relative to the test's folder
    // ("" for no record); `contents`: the file made there ("<folder>" for a
    // folder, "<none>" for nothing).
    QTest::newRow("recorded and there") << "download/儿歌/小星星.swf" << QByteArray("FWS") << true;
    QTest::newRow("no record") << "" << QByteArray("FWS") << false;
    QTest::newRow("file gone") << "download/儿歌/gone.swf" << QByteArray("<none>") << false;
    QTest::newRow("file emptied") << "download/儿歌/empty.swf" << QByteArray() << false;
    QTest::newRow("a folder at its name") << "download/儿歌/folder.swf" << QByteArray("<folder>") << false;
    QTest::newRow("a relative path is no finished download") << "relative:download/儿歌/小星星.swf"
                                                              << QByteArray("FWS") << false;
}

void tst_userlibrary::localcopyofarow()
{
    QFETCH(QString, recorded);
    QFETCH(QByteArray, contents);
    QFETCH(bool, plays);

    createuserdb();
    QVERIFY(QDir().mkpath(QStringLiteral("download/儿歌")));
    // "relative:" is nine characters, so mid(9) leaves the relative path, which is recorded as it
    // is.
    const bool relative = recorded.startsWith(QLatin1String("relative:"));
    const QString name = relative ? recorded.mid(9) : recorded;
    // Without a record, a file is still made elsewhere. Only the missing record can make the
    // look-up fail.
    const QString file = name.isEmpty() ? QStringLiteral("download/儿歌/unrecorded.swf") : name;
    if (contents == "<folder>")
        QVERIFY(QDir().mkpath(file));
    else if (contents != "<none>")
        writefile(file, contents);
    // The recorded path is absolute in every row but the relative one.
    const QString path = relative ? name : QDir::current().absoluteFilePath(file);
    const QString url = QStringLiteral("/swf/1/小星星.swf");
    if (!name.isEmpty())
        QVERIFY(adddownload(1, itemkind::song, "小星星", 1, "2013-01-01", url, "/pic/1.jpg", path));
    // Another row's copy is never this row's.
    writefile(QStringLiteral("download/儿歌/other.swf"), "FWS");
    QVERIFY(adddownload(1, itemkind::song, "other", 2, "2013-01-01", "/swf/1/other.swf", "/pic/2.jpg",
                        QDir::current().absoluteFilePath(QStringLiteral("download/儿歌/other.swf"))));

    // A path comes back only for a record naming an absolute, non-empty regular file; otherwise
    // the result is empty.
    QCOMPARE(localcopy::of(url), plays ? path : QString());
    QCOMPARE(localcopy::of(QStringLiteral("/swf/1/nothing.swf")), QString());
}

void tst_userlibrary::lookupsgoonduringalongsave()
{
    // The saver writes a long list on a thread of its own; the window's
    // look-ups read the file meanwhile instead of waiting for the write.
    createuserdb();
    QVERIFY(addcollect(5, itemkind::song, "a", 1, "t", "/a.swf", "/a.jpg"));
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        writer.setDatabaseName(QStringLiteral("userinfo.db"));
        QVERIFY(writer.open());
        QSqlQuery query(writer);
        // A one-page cache makes the write reach the file mid-transaction,
        // as a long list does.
        QVERIFY(query.exec(QStringLiteral("PRAGMA cache_size = 1")));
        QVERIFY(writer.transaction());
        QVERIFY(query.exec(QStringLiteral("delete from playlist")));
        QVERIFY(query.prepare(QStringLiteral("insert into playlist(name,url) values(?,?)")));
        for (int i = 0; i < 2000; ++i) {
            query.addBindValue(QString(40, QLatin1Char('x')));
            query.addBindValue(QStringLiteral("/swf/%1.swf").arg(i));
            QVERIFY(query.exec());
        }
        // These reads run while the write is still open and uncommitted. "/a.swf" has no download,
        // so finddownload gives "error".
        QVERIFY(iscollected("/a.swf"));
        QCOMPARE(listcollect().size(), 1);
        QCOMPARE(finddownload("/a.swf").name, QStringLiteral("error"));
        // finish() releases the prepared statement before the rollback discards the 2000 rows.
        query.finish();
        QVERIFY(writer.rollback());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    // The last connection gone, the log is folded back into the file.
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{"userinfo.db"});
}

void tst_userlibrary::playlistroundtrip()
{
    createuserdb();
    QCOMPARE(loadplaylist().size(), 0);

    const QList<playlistentry> first{{"小兔子乖乖", "/swf/rabbit.swf"},
                                   {"Tom's story", "/swf/tom's.swf"},
                                   {"local", "/home/u/my film.swf"},
                                   {"小兔子乖乖", "/swf/rabbit.swf"}};
    // Duplicates, apostrophes and spaces all come back, in order.
    saveplaylists(first);
    QCOMPARE(flat(loadplaylist()), flat(first));

    const QList<playlistentry> second{{"b", "/b.swf"}, {"a", "/a.swf"}};
    saveplaylists(second);
    QCOMPARE(flat(loadplaylist()), flat(second));

    // An empty save empties the table but keeps it.
    saveplaylists({});
    QCOMPARE(loadplaylist().size(), 0);
    QVERIFY(schema().contains("playlist"));

    // Long lists are written many rows a statement: every length around the
    // statement size keeps every row, in order, empty names included.
    for (const int length : {399, 400, 401, 1201, 25000}) {
        QList<playlistentry> rows;
        for (int i = 0; i < length; ++i)
            rows.append({i % 7 == 3 ? QString() : QStringLiteral("歌 %1").arg(i), QStringLiteral("/swf/%1.swf").arg(i)});
        saveplaylists(rows);
        const QList<playlistentry> back = loadplaylist();
        QCOMPARE(back.size(), length);
        QCOMPARE(flat(back), flat(rows));
    }

    // Read on another thread while the GUI thread reads too.
    QList<playlistentry> elsewhere;
    // The lambda captures by reference, so elsewhere is read only after wait() returns. The thread
    // is deleted once it has finished.
    QThread *reader = QThread::create([&] { elsewhere = loadplaylist(); });
    reader->start();
    QCOMPARE(loadplaylist().size(), 25000);
    QVERIFY(reader->wait(30000));
    delete reader;
    QCOMPARE(elsewhere.size(), 25000);
}

void tst_userlibrary::savecreatesmissingplaylisttables_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("playlistsql");
    // A table that already exists keeps its own text. A missing one is made from the library's
    // statement, which schema shows with spaces.
    QTest::newRow("first start") << QStringList{createcollect, createdownload, createplaylist} << createplaylist;
    QTest::newRow("no playlist tables") << QStringList{createcollect, createdownload} << recreatedplaylist;
}

void tst_userlibrary::savecreatesmissingplaylisttables()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, playlistsql);
    rawsql(setup);

    saveplaylists({{"a", "/a.swf"}});
    const QMap<QString, QString> expected{{"collect", createcollect},
                                          {"download", createdownload},
                                          {"playlist", playlistsql},
                                          {"mp3playlist", createmp3playlist},
                                          {"playlistkeys", createplaylistkeys}};
    QCOMPARE(schema(), expected);
    QCOMPARE(flat(loadplaylist()), QStringList{"a|/a.swf"});
}

void tst_userlibrary::userfilesofsavedlists_data()
{
    // keys are row keys in order. marked says whether the saved list carries the mark. userfiles
    // holds the indexes of rows taken as the user's own files.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QStringList>("keysafter");
    QTest::addColumn<QList<int>>("userfiles");

    // Files here: /home/u/a.swf and /etc/passwd; the catalogue lists
    // /swf/1.swf and /etc/passwd.
    QTest::newRow("marked: file: rows are the user's, paths are catalogue rows")
        << QStringList{"/swf/1.swf", "file:///home/u/a.swf", "/etc/passwd", "/home/u/a.swf"} << true
        << QStringList{"/swf/1.swf", "file:///home/u/a.swf", "/etc/passwd", "/home/u/a.swf"} << QList<int>{1};
    // Unmarked: a path naming a file that the catalogue does not list is rekeyed as a file: key.
    QTest::newRow("earlier version: a file here the catalogue does not list is the user's")
        << QStringList{"/swf/1.swf", "/home/u/a.swf"} << false
        << QStringList{"/swf/1.swf", "file:///home/u/a.swf"} << QList<int>{1};
    QTest::newRow("earlier version: a path the catalogue lists stays its row")
        << QStringList{"/etc/passwd"} << false << QStringList{"/etc/passwd"} << QList<int>{};
    QTest::newRow("earlier version: a path naming no file here stays a catalogue row")
        << QStringList{"/home/u/gone.swf"} << false << QStringList{"/home/u/gone.swf"} << QList<int>{};
    // Those versions never keyed the user's files so: a catalogue row did.
    QTest::newRow("earlier version: a file: row came from the catalogue")
        << QStringList{"file:///home/u/a.swf"} << false << QStringList{"file:///home/u/a.swf"} << QList<int>{};
}

void tst_userlibrary::userfilesofsavedlists()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, marked);
    QFETCH(QStringList, keysafter);
    QFETCH(QList<int>, userfiles);

    playlisttable rows;
    for (const QString &key : keys)
        rows.append(QStringLiteral("name of ") + key, key);
    QStringList asked;
    // The first callback says whether a path names a file: only /home/u/a.swf and /etc/passwd do.
    // The second returns those urls that the catalogue knows among the ones asked.
    const savedplaylist saved = userfilesof(
        rows, marked, [](const QString &path) { return path == "/home/u/a.swf" || path == "/etc/passwd"; },
        [&](const QStringList &urls) {
            asked += urls;
            QSet<QString> known;
            for (const QString &url : urls)
                if (url == "/swf/1.swf" || url == "/etc/passwd")
                    known.insert(url);
            return known;
        });
    QStringList after;
    for (qsizetype row = 0; row < saved.rows.size(); ++row) {
        // Names were made from keys, so this shows the rows kept their order.
        QCOMPARE(saved.rows.name(row), QStringLiteral("name of ") + keys.at(row));
        after << saved.rows.key(row);
    }
    QCOMPARE(after, keysafter);
    QCOMPARE(saved.userfiles, userfiles);
    // Every unmarked list reports a change, even when no key was rekeyed. A marked one never does.
    QCOMPARE(saved.changed, !marked);
    // Only paths that name a file here are looked up.
    for (const QString &url : std::as_const(asked))
        QVERIFY(url == "/home/u/a.swf" || url == "/etc/passwd");
}

void tst_userlibrary::userfilessurvivethefile()
{
    QVERIFY(QDir().mkpath("mine"));
    writefile("mine/a.swf", "FWS");
    const QString path = QDir::current().absoluteFilePath("mine/a.swf");
    const auto nothingknown = [](const QStringList &) { return QSet<QString>(); };

    // As an earlier version left it: the user's file under its path, no mark.
    rawsql({createcollect, createdownload, createplaylist,
            QStringLiteral("insert into playlist values('song','/swf/1.swf')"),
            QStringLiteral("insert into playlist values('mine','%1')").arg(path)});
    // An unmarked list with a catalogue that knows nothing: the row naming a real file becomes the
    // user's, and its key maps back to the path.
    savedplaylist saved = loadsavedplaylist(nothingknown);
    QCOMPARE(saved.userfiles, QList<int>{1});
    QCOMPARE(saved.rows.key(1), playlisttable::filekey(path));
    QCOMPARE(playlisttable::filepath(saved.rows.key(1)), path);
    QVERIFY(saved.changed);

    // Saved again, the mark says how the user's files are keyed: the path
    // of a catalogue row is never taken for one, file or not.
    playlisttable rows = saved.rows;
    // A catalogue row keyed by the same plain path. The save writes the mark, so on reload only
    // row 1 is the user's and row 2 keeps the plain path.
    rows.append(QStringLiteral("catalogue"), path);
    QVERIFY(saveplaylisttable(rows));
    saved = loadsavedplaylist(nothingknown);
    QCOMPARE(saved.userfiles, QList<int>{1});
    QCOMPARE(saved.rows.size(), 3);
    QCOMPARE(saved.rows.key(2), path);
    QVERIFY(!saved.changed);
}

void tst_userlibrary::failedsavekeepspreviousplaylist_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("raise");
    // The trigger rejects the row named "boom" at four positions, with three RAISE kinds.
    QTest::newRow("first row") << 0 << "ABORT";
    QTest::newRow("last row") << 3 << "ABORT";
    QTest::newRow("middle row, statement fails") << 1 << "FAIL";
    QTest::newRow("middle row, engine rolls back") << 2 << "ROLLBACK";
}

void tst_userlibrary::failedsavekeepspreviousplaylist()
{
    QFETCH(int, at);
    QFETCH(QString, raise);
    createuserdb();
    const QList<playlistentry> previous{{"老", "/old1.swf"}, {"old's", "/old2.swf"}};
    saveplaylists(previous);
    rawsql({"CREATE TRIGGER refuse BEFORE INSERT ON playlist WHEN NEW.name = 'boom' "
            "BEGIN SELECT RAISE(" + raise + ", 'refused'); END"});

    QList<playlistentry> next{{"一", "/1.swf"}, {"二", "/2.swf"}, {"三", "/3.swf"}};
    next.insert(at, {"boom", "/boom.swf"});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^userinfo\\.db: saving the playlist failed: "));
    // The save is all or nothing: whichever row fails, the earlier list reads back whole.
    saveplaylists(next);
    QCOMPARE(flat(loadplaylist()), flat(previous));

    // Nothing is left locked or half-open: the next save goes through.
    next.removeAt(at);
    // Without the failing row the same save succeeds, so the failure left no lock or open
    // transaction.
    saveplaylists(next);
    QCOMPARE(flat(loadplaylist()), flat(next));
}

void tst_userlibrary::somethingelseinthewayfailswithoutharm_data()
{
    QTest::addColumn<QString>("maker");
    QTest::newRow("directory") << "mkdir";
    // Opening it for reading would block the window for good.
    QTest::newRow("named pipe") << "mkfifo";
}

void tst_userlibrary::somethingelseinthewayfailswithoutharm()
{
    QFETCH(QString, maker);
    // The command makes a folder or a named pipe called userinfo.db and must exit with 0.
    QCOMPARE(QProcess::execute(maker, {"userinfo.db"}), 0);

    // Never moved or opened; every write says it failed.
    QTest::ignoreMessage(QtWarningMsg, "userinfo.db is not a file; favourites and downloads are not kept");
    createuserdb();
    // Each write must warn with "userinfo.db: <what> failed: ".
    for (const char *what : {"adding a favourite", "adding a download", "removing a favourite", "removing a download",
                             "saving the playlist"})
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^userinfo\\.db: %1 failed: ").arg(what)));
    QVERIFY(!addcollect(1, itemkind::song, "a", 0, "t", "/a.swf", "p"));
    QVERIFY(!adddownload(1, itemkind::song, "a", 0, "t", "/a.swf", "p", "/d/a.swf"));
    QVERIFY(!removecollect("/a.swf"));
    QVERIFY(!removedownload("/a.swf"));
    saveplaylists({{"a", "/a.swf"}});
    QVERIFY(!iscollected("/a.swf"));
    QVERIFY(listcollect().isEmpty());
    QVERIFY(!isdownloaded("/a.swf"));
    QCOMPARE(fields(finddownload("/a.swf")), missingdownload);
    QVERIFY(listdownloads().isEmpty());
    QVERIFY(loadplaylist().isEmpty());
    // System entries are included so the pipe is listed. Only userinfo.db is there: nothing was
    // moved, copied or created beside it.
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{"userinfo.db"});
}

void tst_userlibrary::everyoperationreleasesitsconnection()
{
    const QList<std::pair<const char *, std::function<void()>>> operations{
        {"createuserdb", [] { createuserdb(); }},
        {"addcollect", [] { addcollect(1, itemkind::song, "a", 0, "t", "/a.swf", "p"); }},
        {"iscollected", [] { iscollected("/a.swf"); }},
        {"listcollect", [] { listcollect(); }},
        {"removecollect", [] { removecollect("/a.swf"); }},
        {"adddownload", [] { adddownload(1, itemkind::song, "a", 0, "t", "/a.swf", "p", "/d/a.swf"); }},
        {"isdownloaded", [] { isdownloaded("/a.swf"); }},
        {"finddownload", [] { finddownload("/a.swf"); }},
        {"listdownloads", [] { listdownloads(); }},
        {"removedownload", [] { removedownload("/a.swf"); }},
        {"saveplaylists", [] { saveplaylists({{"a", "/a.swf"}}); }},
        {"loadplaylist", [] { loadplaylist(); }},
    };
    // The calls run in order against one file, createuserdb first. After each call no connection
    // may remain, and the failure message names the call.
    for (const auto &[name, run] : operations) {
        run();
        QVERIFY2(QSqlDatabase::connectionNames().isEmpty(), name);
    }
}

// Runs the test class through the shared main from testmain.h.
SUNNYLEAF_TEST_GUILESS_MAIN(tst_userlibrary)
#include "tst_userlibrary.moc"
