/*
 * Generates a demo content world once into a temporary directory and checks it as the client would
 * see it. The checks cover the SQLite catalogue Data.db, the movie, mp3 and thumbnail files under
 * hosts/, the update host with its signed catalogue and notes, and the static pages. initTestCase
 * first writes a catalogue-only world plus stray files, then regenerates over it, so every slot
 * also checks that a re-run replaces leftovers. Most slots read the result through rows and single
 * and compare it with the catalogue model rebuilt from the same seed. The last slots run the
 * generator executable in fresh directories to cover its command-line modes and failures.
 */
#include "democatalogue.h"
#include "gencontent.h"
#include "moviemaker.h"
#include "pacingmovie.h"
#include "swfreader.h"
#include "thumbnails.h"
#include "update/releasesignature.h"
#include "tests/testmain.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <climits>

namespace {

// The world and every rebuilt catalogue model must use the same seed, or the row-by-row
// comparisons no longer line up.
const quint64 seed = 7;
// updatehost expects versionnew.txt to hold exactly this text.
const char *const version = "2.0.1.5";

// Rows of one query as lists of values; the connection is opened per call, as
// the client does it.
QList<QVariantList> rows(const QString &file, const QString &statement,
                         const QVariantList &values = {})
{
    QList<QVariantList> out;
    // Naming the connection after the file keeps queries on Data.db and on the update catalogue
    // apart. A failed open gives no rows, and a failed statement only warns, so both show up as
    // empty results.
    const QString name = QStringLiteral("tst-") + file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(statement);
            // Values are bound by position, in the order of the ? marks.
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values.at(i));
            if (!q.exec())
                qWarning() << statement << q.lastError().text();
            while (q.next()) {
                QVariantList row;
                for (int c = 0; c < q.record().count(); ++c)
                    row << q.value(c);
                out << row;
            }
        }
    }
    // The inner scope has already destroyed the QSqlDatabase and QSqlQuery handles; removing the
    // connection while they lived would leave it in use.
    QSqlDatabase::removeDatabase(name);
    return out;
}

QVariant single(const QString &file, const QString &statement, const QVariantList &values = {})
{
    const QList<QVariantList> r = rows(file, statement, values);
    // Gives a null QVariant when there is no row, which the callers' toInt or toString turn into 0
    // or an empty string.
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

QByteArray readall(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty array, which the callers' size and content checks then
    // fail on.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The client's way of cutting the track list out of an album url.
QString idlistof(const QString &url)
{
    const int at = url.indexOf(QStringLiteral("idlist"));
    if (at < 0)
        return QString();
    // Skips the word and the two characters after it, then keeps everything up to the next single
    // quote. For example, "x?idlist='12,15'" gives "12,15". Without a closing quote, left(-1)
    // keeps the whole rest.
    const QString rest = url.mid(at + 6 + 2);
    return rest.left(rest.indexOf(QLatin1Char('\'')));
}

} // namespace

class tst_gencontent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void directory_data();
    void directory();
    void rowinvariants();
    void sharedanduncategorised();
    void albums();
    void tracks();
    void movies();
    void thumbnails();
    void updatehost();
    void pages();
    void catalogueonly();
    void commandlinefailures_data();
    void commandlinefailures();
    void offerupdate();
    void pacingmovies();

private:
    // The catalogue the client ships with, at the top of the output directory.
    QString db() const { return m_dir.filePath(QStringLiteral("Data.db")); }
    QString host(const QString &path) const
    {
        return m_dir.filePath(QStringLiteral("hosts/") + path);
    }

    // Holds the world that every slot reads, from initTestCase until the test object is destroyed.
    QTemporaryDir m_dir;
    // Filled by the second generation run, whose row counts the slots compare with the databases.
    gensummary m_summary;
    // Stray files planted between the two runs.
    QStringList m_stale;
};

void tst_gencontent::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The world is written over the remains of another one, as a re-run does.
    genoptions options;
    // First run: another version and seed, 3000 items and catalogue only, so any of its rows that
    // survived would break the later checks.
    options.out = m_dir.path();
    options.version = QStringLiteral("0.0.0.1");
    options.seed = 99;
    options.items = 3000;
    options.catalogueonly = true;
    QString error;
    QVERIFY2(generateworld(options, {}, &m_summary, &error), qPrintable(error));
    // Stray host files and half-written .part files. After the second run each must be gone, and
    // the swf/77 folder must not exist at all.
    for (const char *stale : {"hosts/resource/swf/5/2999.swf", "hosts/resource/swf/77/1.swf",
                              "hosts/image/pic/9/1.png.Ab12Cd", "hosts/resource/mp3/99.mp3",
                              "Data.db.part", "hosts/update/Data.db.part"}) {
        const QString path = m_dir.filePath(QString::fromLatin1(stale));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("left over");
        m_stale << path;
    }

    // The run every later slot checks, with the shared seed and the test release key.
    options.version = QString::fromLatin1(version);
    options.privatekey = QStringLiteral(SUNNYLEAF_TEST_PRIVATE_KEY);
    options.seed = seed;
    options.items = 0;
    options.catalogueonly = false;
    QVERIFY2(generateworld(options, {}, &m_summary, &error), qPrintable(error));
    qInfo("world generated in %.1f s", m_summary.seconds);
    for (const QString &path : std::as_const(m_stale))
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(!QFileInfo::exists(host(QStringLiteral("resource/swf/77"))));
}

void tst_gencontent::directory_data()
{
    QTest::addColumn<int>("dir");
    QTest::addColumn<itemkind>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most");

    struct row
    {
        // least and most bound the number of items a directory may hold.
        int dir;
        itemkind kind;
        const char *key, *name;
        int least, most;
    };
    // Pages of 20: the house songs need more than nine of them.
    const row table[] = {
        {5, itemkind::song, "sunnyleafhead", "阳光叶儿歌", 181, INT_MAX},
        {9, itemkind::song, "tongyaohead", "儿歌童谣", 20, 20},
        {10, itemkind::song, "yingwenhead", "英文儿歌", 20, 60},
        {11, itemkind::song, "dongmanhead", "动漫儿歌", 20, 60},
        {34, itemkind::song, "liuxinhead", "流行儿歌", 20, 60},
        {36, itemkind::song, "hanguohead", "韩国儿歌", 20, 60},
        {6, itemkind::story, "tonghuahead", "童话故事", 20, 60},
        {7, itemkind::story, "yuyanhead", "寓言故事", 20, 60},
        {8, itemkind::story, "shuiqianhead", "睡前故事", 20, 60},
        {15, itemkind::story, "chengyuhead", "成语故事", 20, 60},
        {12, itemkind::game, "yizhihead", "益智游戏", 20, 60},
        {13, itemkind::game, "huanzhuanghead", "换装游戏", 20, 60},
        {32, itemkind::game, "tiansehead", "填色游戏", 20, 60},
        {33, itemkind::game, "shizihead", "识字游戏", 20, 60},
        {35, itemkind::game, "zhaochahead", "找茬游戏", 20, 60},
        {232, itemkind::album, "daquanhead", "儿歌大全", 3, 6},
        {233, itemkind::album, "eryuehead", "儿童音乐", 3, 6},
        {234, itemkind::album, "ershihead", "儿童故事", 3, 6},
    };
    // Each row is named by its key, so a failure names the category.
    for (const row &r : table)
        QTest::newRow(r.key) << r.dir << r.kind << QString::fromLatin1(r.key)
                             << QString::fromUtf8(r.name) << r.least << r.most;
}

void tst_gencontent::directory()
{
    QFETCH(int, dir);
    QFETCH(itemkind, kind);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(int, least);
    QFETCH(int, most);

    // The client's own directory statement; its rows in that order become pages.
    const QList<QVariantList> pages = rows(
        db(),
        QStringLiteral(
            "select * from directory where (cat=1 or cat=2 or cat=3 or cat=4) order by cat"));
    // All eighteen category pages must be there; this row's page is found by its key in column 3.
    QCOMPARE(pages.size(), 18);
    const auto page = std::find_if(pages.cbegin(), pages.cend(), [&](const QVariantList &r) {
        return r.at(3).toString() == key;
    });
    QVERIFY(page != pages.cend());
    QCOMPARE(page->at(0).toInt(), dir);
    QCOMPARE(kindfromstored(page->at(1).toInt()), kind);
    QCOMPARE(page->at(2).toString(), name);
    // Within a kind, the order of the category list.
    const int previous = int(page - pages.cbegin()) - 1;
    // Two neighbouring pages of the same kind must be different directories.
    if (previous >= 0 && kindfromstored(pages.at(previous).at(1).toInt()) == kind)
        QVERIFY(pages.at(previous).at(0).toInt() != dir);

    const QString number = QString::number(dir);
    // The client's item statement, built by string as the client does; rows come newest first.
    const QList<QVariantList> items = rows(db(),
                                           QStringLiteral("select * from data where dir='") + number
                                               + QStringLiteral("' order by time desc;"));
    QVERIFY2(items.size() >= least && items.size() <= most,
             qPrintable(QStringLiteral("%1 items").arg(items.size())));
    // Every row has eight columns. The picture path starts with a slash and the last column is
    // empty. Every url except an album's has the /swf/N/N.swf form.
    for (const QVariantList &item : items) {
        QCOMPARE(item.size(), 8);
        QCOMPARE(kindfromstored(item.at(1).toInt()), kind);
        QVERIFY(!item.at(2).toString().isEmpty());
        QVERIFY(item.at(6).toString().startsWith(QLatin1Char('/')));
        QCOMPARE(item.at(7).toString(), QString());
        if (kind != itemkind::album)
            QVERIFY(QRegularExpression(QStringLiteral("^/swf/\\d+/\\d+\\.swf$"))
                        .match(item.at(5).toString())
                        .hasMatch());
    }

    // The last page of 20 holds what is left over.
    const int lastpage = (int(items.size()) + 19) / 20;
    const QList<QVariantList> tail
        = rows(db(),
               QStringLiteral("select * from data where dir='%1' order by time desc limit %2,20")
                   .arg(number)
                   .arg((lastpage - 1) * 20));
    QCOMPARE(tail.size(), items.size() - (lastpage - 1) * 20);
}

void tst_gencontent::rowinvariants()
{
    QCOMPARE(single(db(), QStringLiteral("select count(*) from data")).toInt(), m_summary.rows);
    // Points and times are each distinct across all rows, as many as the summary counts.
    QCOMPARE(single(db(), QStringLiteral("select count(distinct point) from data")).toInt(),
             m_summary.rows);
    // Newest first is a total order.
    QCOMPARE(single(db(), QStringLiteral("select count(distinct time) from data")).toInt(),
             m_summary.rows);
    // Every time is text of the form YYYY-MM-DD HH:MM:SS, which the glob checks one character
    // class at a time.
    QCOMPARE(
        single(db(),
               QStringLiteral(
                   "select count(*) from data where time not glob "
                   "'[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'"))
            .toInt(),
        0);
    // No directory lists the same url, or the same name, twice.
    QVERIFY(rows(db(),
                 QStringLiteral("select dir, url from data group by dir, url having count(*) > 1"))
                .isEmpty());
    QVERIFY(
        rows(db(),
             QStringLiteral("select dir, name from data group by dir, name having count(*) > 1"))
            .isEmpty());

    // An English title with an apostrophe, which breaks the client's quoted
    // statements on purpose.
    QCOMPARE(single(db(), QStringLiteral("select dir from data where name = ?"),
                    {QStringLiteral("Old MacDonald's Farm")})
                 .toInt(),
             10);

    // Rows carry exactly what the catalogue model says about each item.
    const democatalogue expected = builddemocatalogue({seed, 0});
    // Model items indexed by point, to look up each stored row.
    QHash<int, const demoitem *> bypoint;
    for (const demoitem &item : expected.items)
        bypoint.insert(item.point, &item);
    for (const QVariantList &row : rows(db(), QStringLiteral("select * from data"))) {
        const demoitem *item = bypoint.value(row.at(3).toInt());
        // Every stored row needs a model item that is not marked newer; newer items belong only to
        // the update catalogue.
        QVERIFY(item && !item->newer);
        QCOMPARE(row.at(0).toInt(), item->dir);
        // A null cat column maps to the model's nullkind.
        QCOMPARE(row.at(1).isNull() ? demoitem::nullkind : kindfromstored(row.at(1).toInt()), item->cat);
        QCOMPARE(row.at(2).toString(), item->name);
        QCOMPARE(row.at(4).toString(), item->timetext());
        QCOMPARE(row.at(5).toString(), item->url());
        QCOMPARE(row.at(6).toString(), item->pic());
    }

    // The column order the client reads by position.
    const QList<QVariantList> columns = rows(db(), QStringLiteral("pragma table_info(data)"));
    QStringList names;
    for (const QVariantList &c : columns)
        names << c.at(1).toString();
    QCOMPARE(names, (QStringList {"dir", "cat", "name", "point", "time", "url", "pic", "path"}));
    // The client never writes the file, so lookups get indexes.
    const QString plan
        = rows(db(),
               QStringLiteral("explain query plan select * from data where url='/swf/5/1.swf'"))
              .value(0)
              .value(3)
              .toString();
    QVERIFY2(plan.contains(QStringLiteral("INDEX")), qPrintable(plan));
}

void tst_gencontent::sharedanduncategorised()
{
    // One song is listed in two song categories with the same files.
    const QList<QVariantList> shared
        = rows(db(),
               QStringLiteral(
                   "select url, count(distinct dir), count(distinct name), count(distinct pic), "
                   "min(cat), max(cat) from data group by url having count(*) > 1"));
    // Exactly one url appears more than once: in two directories, under one name and one picture,
    // with both rows songs.
    QCOMPARE(shared.size(), 1);
    QCOMPARE(shared.first().at(1).toInt(), 2);
    QCOMPARE(shared.first().at(2).toInt(), 1);
    QCOMPARE(shared.first().at(3).toInt(), 1);
    QCOMPARE(kindfromstored(shared.first().at(4).toInt()), itemkind::song);
    QCOMPARE(kindfromstored(shared.first().at(5).toInt()), itemkind::song);
    // Search groups by url, so it lists the song once.
    const QString url = shared.first().at(0).toString();
    const QString name
        = single(db(), QStringLiteral("select name from data where url = ?"), {url}).toString();
    // The client's search statement, which groups by url, must list the shared song's url exactly
    // once.
    const QList<QVariantList> found
        = rows(db(),
               QStringLiteral("select * from data where cat!=4 and name like '%") + name
                   + QStringLiteral("%' group by url;"));
    QCOMPARE(std::count_if(found.cbegin(), found.cend(),
                           [&](const QVariantList &r) { return r.at(5) == url; }),
             1);

    // One row without a kind, outside every page; suggestions skip it.
    const QList<QVariantList> nokind
        = rows(db(), QStringLiteral("select dir, name from data where cat is null"));
    // Exactly one row has a null cat, and its directory has no page.
    QCOMPARE(nokind.size(), 1);
    QCOMPARE(single(db(), QStringLiteral("select count(*) from directory where dir = ?"),
                    {nokind.first().at(0)})
                 .toInt(),
             0);
    // The first three characters of that row's name, so the search below matches at least that
    // row.
    const QString word = nokind.first().at(1).toString().left(3);
    const QList<QVariantList> all = rows(db(),
                                         QStringLiteral("select name from data where name like '%")
                                             + word + QStringLiteral("%' group by url"));
    // A null cat makes cat!='NULL' null, which filters the row out, while every integer cat
    // differs from the text. So suggestions hold all matches but the kindless row, capped at 7.
    const QList<QVariantList> suggested
        = rows(db(),
               QStringLiteral("select name from data where name like '%") + word
                   + QStringLiteral("%' and cat!='NULL' group by url limit 7;"));
    QVERIFY(!suggested.isEmpty());
    QCOMPARE(suggested.size(), std::min<qsizetype>(7, all.size() - 1));
    for (const QVariantList &s : suggested)
        QVERIFY(s.first() != nokind.first().at(1));
}

void tst_gencontent::albums()
{
    const QList<QVariantList> albums
        = rows(db(), QStringLiteral("select url, pic, name from data where cat=4"));
    // At least nine albums.
    QVERIFY(albums.size() >= 9);
    for (const QVariantList &album : albums) {
        const QString ids = idlistof(album.at(0).toString());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+(,\\d+)*$")).match(ids).hasMatch(),
                 qPrintable(album.at(0).toString()));
        // Every album lists 4 to 8 comma-separated track points.
        const int count = int(ids.split(QLatin1Char(',')).size());
        QVERIFY(count >= 4 && count <= 8);
        // The audio page's statement; every point names a track.
        const QList<QVariantList> tracks
            = rows(db(),
                   QStringLiteral("select * from data where point in (") + ids
                       + QStringLiteral(") order by time desc"));
        // Every point names exactly one row.
        QCOMPARE(tracks.size(), count);
        for (const QVariantList &t : tracks) {
            QCOMPARE(kindfromstored(t.at(1).toInt()), itemkind::track);
            // A null cat reads as 0 through toInt and would pass as a track, so null is checked on
            // its own.
            QVERIFY(!t.at(1).isNull());
        }
        // The album page finds its album back by the picture.
        QCOMPARE(rows(db(),
                      QStringLiteral("select dir,name from data where pic='")
                          + album.at(1).toString() + QStringLiteral("'"))
                     .value(0)
                     .value(1)
                     .toString(),
                 album.at(2).toString());
    }
}

void tst_gencontent::tracks()
{
    const QList<QVariantList> tracks = rows(
        db(),
        QStringLiteral("select dir, url, pic, name from data where cat=0 and cat is not null"));
    // 24 to 36 tracks, none with a directory page or a picture, each with a /mp3/N.mp3 url.
    QVERIFY2(tracks.size() >= 24 && tracks.size() <= 36,
             qPrintable(QString::number(tracks.size())));
    for (const QVariantList &t : tracks) {
        QCOMPARE(
            single(db(), QStringLiteral("select count(*) from directory where dir = ?"), {t.at(0)})
                .toInt(),
            0);
        const QString url = t.at(1).toString();
        QVERIFY(QRegularExpression(QStringLiteral("^/mp3/\\d+\\.mp3$")).match(url).hasMatch());
        QVERIFY(t.at(2).toString().isEmpty());
        const QByteArray mp3 = readall(host(QStringLiteral("resource") + url));
        QVERIFY2(mp3.size() > 4 * 8000 * 3 / 4, qPrintable(url)); // about 4 s at 64 kbit/s at least
        // Upper bound: 21 s at 8000 bytes per second, plus 4096 bytes of slack.
        QVERIFY2(mp3.size() < 21 * 8000 + 4096, qPrintable(url));
        // A file must begin with an ID3 tag or directly with an MPEG frame sync: eleven set bits
        // across the first two bytes.
        const bool tagged = mp3.startsWith("ID3");
        const bool framesync = quint8(mp3[0]) == 0xff && (quint8(mp3[1]) & 0xe0) == 0xe0;
        QVERIFY2(tagged || framesync, qPrintable(url));
    }
}

void tst_gencontent::movies()
{
    // The same catalogue again, for the frame counts the movies were made with.
    const democatalogue expected = builddemocatalogue({seed, 0});
    // Expected frame count per url, only for movies in the shipped catalogue.
    QHash<QString, int> frames;
    for (const demoitem &item : expected.items)
        if (item.isswf() && !item.newer)
            frames.insert(item.url(), moviemaker::framecount(item, seed));

    const QList<QVariantList> items
        = rows(db(), QStringLiteral("select url, cat from data where cat between 1 and 3"));
    QCOMPARE(items.size(), frames.size() + 1); // the shared song twice
    QSet<QRgb> backgrounds;
    for (const QVariantList &item : items) {
        const QString url = item.at(0).toString();
        const QByteArray file = readall(host(QStringLiteral("resource") + url));
        const swfreader::movie m = swfreader::read(file);
        QVERIFY2(m.error.isEmpty(), qPrintable(url + QStringLiteral(": ") + m.error));
        // The declared length must equal the file size. Every movie is version 10 at 15 fps on a
        // 550 x 400 pixel stage in twips.
        QCOMPARE(qsizetype(m.declaredlength), file.size());
        QCOMPARE(m.version, 10);
        QCOMPARE(m.framerate(), 15.0);
        QCOMPARE(m.framecount, frames.value(url));
        QCOMPARE(m.showframes, m.framecount);
        // At least 45 frames (3 s at 15 fps). At most 450 (30 s) for games and 300 (20 s) for the
        // rest.
        QVERIFY(m.framecount >= 45 && m.framecount <= (kindfromstored(item.at(1).toInt()) == itemkind::game ? 450 : 300));
        QCOMPARE(m.stage, QRect(0, 0, 550 * 20, 400 * 20));
        backgrounds.insert(m.background.rgb());
    }
    // More than 50 distinct backgrounds across all movies.
    QVERIFY2(backgrounds.size() > 50, qPrintable(QString::number(backgrounds.size())));

    // The waiting logo sits at the top of the output, beside Data.db.
    const swfreader::movie logo
        = swfreader::read(readall(m_dir.filePath(QStringLiteral("waitlogo.swf"))));
    QVERIFY2(logo.error.isEmpty(), qPrintable(logo.error));
    QCOMPARE(logo.framecount, moviemaker::waitlogoframes);
    QCOMPARE(logo.showframes, moviemaker::waitlogoframes);
    QCOMPARE(logo.framerate(), 15.0);
}

void tst_gencontent::thumbnails()
{
    const QList<QVariantList> items
        = rows(db(), QStringLiteral("select pic, cat from data where pic != '' group by pic"));
    // More than 600 distinct pictures, each a /pic/N/N.png that loads as a PNG.
    QVERIFY(items.size() > 600);
    for (const QVariantList &item : items) {
        const QString pic = item.at(0).toString();
        QVERIFY(QRegularExpression(QStringLiteral("^/pic/\\d+/\\d+\\.png$")).match(pic).hasMatch());
        QImage image;
        QVERIFY2(image.load(host(QStringLiteral("image") + pic), "PNG"), qPrintable(pic));
        // The size comes from the kind of the row grouped under that picture; the sizes themselves
        // are pinned below.
        QCOMPARE(image.size(), thumbnails::sizefor(kindfromstored(item.at(1).toInt())));
    }
    QCOMPARE(thumbnails::sizefor(itemkind::song), QSize(145, 80));
    QCOMPARE(thumbnails::sizefor(itemkind::story), QSize(145, 80));
    QCOMPARE(thumbnails::sizefor(itemkind::game), QSize(75, 75));
    QCOMPARE(thumbnails::sizefor(itemkind::album), QSize(125, 125));
}

void tst_gencontent::updatehost()
{
    // Nothing but the version text, with no trailing newline.
    QCOMPARE(readall(host(QStringLiteral("update/versionnew.txt"))), QByteArray(version));

    const QByteArray notes = readall(host(QStringLiteral("update/updatecontent.txt")));
    QStringDecoder gbk("GBK");
    const QString text = gbk.decode(notes);
    QVERIFY(!gbk.hasError());
    QVERIFY(notes != text.toUtf8()); // really GBK, not UTF-8
    // Three to five non-empty lines, each with at least one CJK ideograph.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 3 && lines.size() <= 5);
    for (const QString &line : lines) {
        QVERIFY(line.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))));
        QVERIFY(!line.contains(QChar(0xfffd)));
        // 0xE000 to 0xF8FF is the Unicode private use area; any character there fails as an
        // undecodable byte.
        for (QChar c : line)
            QVERIFY2(c.unicode() < 0xe000 || c.unicode() > 0xf8ff, "undecodable byte");
    }

    // The refreshed catalogue: everything of the shipped one, and newer items.
    const QString updated = host(QStringLiteral("update/Data.db"));
    QVERIFY(QFileInfo(updated).size() > 10000);
    // Signed by the release key, or the client throws it away.
    if (!QStringLiteral(SUNNYLEAF_TEST_PRIVATE_KEY).isEmpty())
        QVERIFY(releasesignature::verify(readall(updated), readall(updated + QStringLiteral(".sig"))));
    // The update catalogue holds more rows than the shipped one, as many as the summary counts.
    const int before = single(db(), QStringLiteral("select count(*) from data")).toInt();
    const int after = single(updated, QStringLiteral("select count(*) from data")).toInt();
    QVERIFY(after > before);
    QCOMPARE(after, m_summary.updaterows);
    const QString newest = single(db(), QStringLiteral("select max(time) from data")).toString();
    // Comparing times as text works because of their fixed-width form. Exactly the added rows are
    // newer than the shipped newest, and the directory table is unchanged.
    QCOMPARE(single(updated, QStringLiteral("select count(*) from data where time > ?"), {newest})
                 .toInt(),
             after - before);
    QCOMPARE(rows(updated, QStringLiteral("select * from directory")),
             rows(db(), QStringLiteral("select * from directory")));
    // Newer items come with their files.
    for (const QVariantList &item :
         rows(updated, QStringLiteral("select url, pic from data where time > ?"), {newest})) {
        QVERIFY(QFileInfo::exists(host(QStringLiteral("resource") + item.at(0).toString())));
        if (!item.at(1).toString().isEmpty())
            QVERIFY(QFileInfo::exists(host(QStringLiteral("image") + item.at(1).toString())));
    }
}

void tst_gencontent::pages()
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The featured page must decode as UTF-8 and declare it. It must carry the guarded call to
    // window.external.test2 and name the house songs category.
    const QString soft = utf8.decode(readall(host(QStringLiteral("update/soft.html"))));
    QVERIFY(!utf8.hasError());
    QVERIFY(soft.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    QVERIFY(soft.contains(
        QStringLiteral("try { if (window.external && typeof window.external.test2 === 'function') "
                       "window.external.test2('soft', 'ready'); } catch (e) {}")));
    QVERIFY2(!soft.contains(QStringLiteral("://")),
             "the featured page loads nothing from elsewhere");
    QVERIFY(soft.contains(QStringLiteral("阳光叶儿歌")));

    // Any "404-" past the second character would switch the advertisements off.
    const QByteArray loading = readall(host(QStringLiteral("portal/desk/adm/loading.html")));
    QVERIFY(loading.size() > 100);
    QCOMPARE(QString::fromUtf8(loading).indexOf(QStringLiteral("404-")), -1);

    const QString ad
        = QString::fromUtf8(readall(host(QStringLiteral("portal/desk/adm/listad.html"))));
    // The advertisement page needs a title and the fixed 180 by 150 box.
    const QRegularExpressionMatch title
        = QRegularExpression(QStringLiteral("<title>([^<]+)</title>")).match(ad);
    QVERIFY(title.hasMatch());
    QVERIFY(ad.contains(QStringLiteral("width:180px;height:150px")));

    QVERIFY(readall(host(QStringLiteral("portal/index.html"))).contains("<html"));
}

void tst_gencontent::catalogueonly()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // Leftovers of an earlier run must not survive into the new catalogue.
    QFile stale(out.filePath(QStringLiteral("Data.db")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("not a database");
    stale.close();

    QProcess gen;
    // Runs the executable with 20000 items and waits up to two minutes. Its output must mention
    // the count.
    gen.start(QStringLiteral(GENCONTENT_EXECUTABLE),
              {QStringLiteral("--out"), out.path(), QStringLiteral("--items"),
               QStringLiteral("20000"), QStringLiteral("--catalogue-only")});
    QVERIFY(gen.waitForFinished(120000));
    QCOMPARE(gen.exitStatus(), QProcess::NormalExit);
    QVERIFY2(gen.exitCode() == 0, gen.readAllStandardError().constData());
    QVERIFY(gen.readAllStandardOutput().contains("20000"));

    const QString file = out.filePath(QStringLiteral("Data.db"));
    const int total = single(file, QStringLiteral("select count(*) from data")).toInt();
    // Within 1000 of the requested count, nearly all of it in directory 5, with directory 9 still
    // at 20. Times and points stay distinct.
    QVERIFY2(total >= 19000 && total <= 21000, qPrintable(QString::number(total)));
    QVERIFY(single(file, QStringLiteral("select count(*) from data where dir=5")).toInt() > 19000);
    QCOMPARE(single(file, QStringLiteral("select count(*) from data where dir=9")).toInt(), 20);
    QCOMPARE(single(file, QStringLiteral("select count(distinct time) from data")).toInt(), total);
    QCOMPARE(single(file, QStringLiteral("select count(distinct point) from data")).toInt(), total);
    // Nothing but the catalogue.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList {QStringLiteral("Data.db")});
}

void tst_gencontent::commandlinefailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("path"); // PATH for the run; empty keeps ours

    // The message column is text the run's standard error must contain.
    QTest::newRow("no folder") << QStringList {QStringLiteral("--catalogue-only")}
                               << QStringLiteral("--out") << QString();
    QTest::newRow("short version")
        << QStringList {QStringLiteral("--out"), QStringLiteral("@"), QStringLiteral("--version"),
                        QStringLiteral("1.0"), QStringLiteral("--catalogue-only")}
        << QStringLiteral("7 characters") << QString();
    QTest::newRow("bad item count")
        << QStringList {QStringLiteral("--out"), QStringLiteral("@"), QStringLiteral("--items"),
                        QStringLiteral("many"), QStringLiteral("--catalogue-only")}
        << QStringLiteral("--items") << QString();
    for (const char *offer : {"1.0.0", "1.0.0.a", "1.0.0.10", "1-0-0-1"})
        QTest::newRow(qPrintable(QStringLiteral("offered version %1").arg(QLatin1String(offer))))
            << QStringList {QStringLiteral("--out"), QStringLiteral("@"), QStringLiteral("--offer-update"),
                            QString::fromLatin1(offer), QStringLiteral("--key"), QStringLiteral("@/none.pem")}
            << QStringLiteral("four numbers") << QString();
    // A PATH with no encoder in it; the message must name the package to install.
    QTest::newRow("no encoder") << QStringList {QStringLiteral("--out"), QStringLiteral("@")}
                                << QStringLiteral("lame (Debian package lame)")
                                << QStringLiteral("/nonexistent");
}

void tst_gencontent::commandlinefailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QString, path);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    // Each @ in the arguments becomes the run's own temporary directory.
    arguments.replaceInStrings(QStringLiteral("@"), out.path());
    QProcess gen;
    if (!path.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), path);
        gen.setProcessEnvironment(env);
    }
    gen.start(QStringLiteral(GENCONTENT_EXECUTABLE), arguments);
    QVERIFY(gen.waitForFinished(60000));
    QVERIFY(gen.exitCode() != 0);
    QVERIFY2(QString::fromLocal8Bit(gen.readAllStandardError()).contains(message),
             qPrintable(message));
    // A failed run must leave no catalogue behind.
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("Data.db"))));
}

void tst_gencontent::offerupdate()
{
    const QString key = QStringLiteral(SUNNYLEAF_TEST_PRIVATE_KEY);
    if (key.isEmpty())
        QSKIP("this build has no private release key");
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString program = out.filePath(QStringLiteral("program"));
    // 30000 'p' bytes that the update host must hold byte for byte under sunnyleafnew.
    const QByteArray bytes(30000, 'p');
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QProcess gen;
    gen.start(QStringLiteral(GENCONTENT_EXECUTABLE),
              {QStringLiteral("--out"), out.path(), QStringLiteral("--offer-update"), QStringLiteral("1.0.0.1"),
               QStringLiteral("--program"), program, QStringLiteral("--key"), key});
    QVERIFY(gen.waitForFinished(60000));
    QVERIFY2(gen.exitCode() == 0, gen.readAllStandardError().constData());
    const QString update = out.filePath(QStringLiteral("hosts/update/"));
    QCOMPARE(readall(update + QStringLiteral("versionnew.txt")), QByteArray("1.0.0.1"));
    QCOMPARE(readall(update + QStringLiteral("sunnyleafnew")), bytes);
    // The signature is of the program as that version, and of no other.
    const QByteArray signature = readall(update + QStringLiteral("sunnyleafnew.sig"));
    QVERIFY(releasesignature::verifyprogram(update + QStringLiteral("sunnyleafnew"), QStringLiteral("1.0.0.1"), signature));
    QVERIFY(!releasesignature::verifyprogram(update + QStringLiteral("sunnyleafnew"), QStringLiteral("1.0.0.2"), signature));
}

void tst_gencontent::pacingmovies()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess gen;
    // This mode writes only three movies, with no world around them.
    gen.start(QStringLiteral(GENCONTENT_EXECUTABLE), {QStringLiteral("--pacing-movies"), out.path()});
    QVERIFY(gen.waitForFinished(60000));
    QVERIFY2(gen.exitCode() == 0, gen.readAllStandardError().constData());
    // Only the movies: no world around them.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList {QStringLiteral("pacing-12.swf"), QStringLiteral("pacing-24.swf"),
                           QStringLiteral("pacing-30.swf")}));
    for (const int rate : {12, 24, 30}) {
        const QString name = QStringLiteral("pacing-%1.swf").arg(rate);
        const QByteArray file = readall(out.filePath(name));
        const swfreader::movie m = swfreader::read(file);
        QVERIFY2(m.error.isEmpty(), qPrintable(name + QStringLiteral(": ") + m.error));
        QCOMPARE(m.version, 10);
        QCOMPARE(m.framerate(), double(rate));
        // 25 seconds at each rate: 12 fps gives 300 frames, and 30 fps gives 750.
        QCOMPARE(m.framecount, 25 * rate);
        QCOMPARE(m.showframes, m.framecount);
        // Each frame shows one new fill covering the stage, in the shade
        // that names that frame.
        int frame = 0;
        int fillsshown = 0;
        for (const swfreader::tag &t : m.tags) {
            if (t.code == 2) {
                const swfreader::shape s = swfreader::readshape(t.body);
                QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
                QVERIFY(s.bounds.contains(m.stage));
                QCOMPARE(pacingmovie::frameof(s.fill.rgb()), frame);
            } else if (t.code == 26) {
                ++fillsshown;
            } else if (t.code == 1) {
                QCOMPARE(fillsshown, frame + 1);
                ++frame;
            }
        }
        QCOMPARE(frame, m.framecount);
    }
}

int main(int argc, char *argv[])
{
    // QGuiApplication needs a platform plugin. offscreen lets the test run without a display,
    // while a platform the caller set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    tst_gencontent test;
    return testmain::run(&test, argc, argv);
}

#include "tst_gencontent.moc"
