// A program the package manager installed: how it is recognised, where the
// user's data goes, and what the first and later starts lay out there.
#include "platform/packagedinstall.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

// Each test works in a fresh temporary root that holds a package folder and a user data folder,
// and exercises packagedprogram, packageduserfolder and layoutuserfolder against it.
class tst_packagedinstall : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void marker_data();
    void marker();
    void userfolder_data();
    void userfolder();
    void firstandlaterstarts();
    void failures_data();
    void failures();

private:
    // Owned temporary tree, replaced in each init; destroying the old QTemporaryDir removes its
    // files, so rows never see each other's leftovers.
    std::unique_ptr<QTemporaryDir> root;
    QString package() const { return root->filePath(QStringLiteral("usr/lib/sunnyleaf")); }
    QString home() const { return root->filePath(QStringLiteral("home/.local/share/sunnyleaf")); }
};

void tst_packagedinstall::init()
{
    // Qt Test calls init before every test function and every data row, so each row starts with
    // only the three package files below.
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    QVERIFY(writefile(package() + QStringLiteral("/packaged"), "installed by the package manager\n"));
    // The catalogue is 20000 bytes of 'c' and the placeholder has fixed text; the layout checks
    // compare the user's copies against exactly these bytes.
    QVERIFY(writefile(package() + QStringLiteral("/Data.db"), QByteArray(20000, 'c')));
    QVERIFY(writefile(package() + QStringLiteral("/waitlogo.swf"), "FWS placeholder"));
}

void tst_packagedinstall::marker_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("packaged");
    QTest::newRow("file") << "file" << true;
    QTest::newRow("none") << "" << false;
    // Only a file counts: a folder or a link under the name is no marker.
    QTest::newRow("folder") << "folder" << false;
    // A symbolic link to the real marker in package() still resolves to a file, yet must not
    // count: only a regular file under the name marks a packaged program.
    QTest::newRow("link to a file") << "link" << false;
}

void tst_packagedinstall::marker()
{
    QFETCH(QString, kind);
    QFETCH(bool, packaged);
    const QString folder = root->filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(folder));
    const QString marker = folder + QStringLiteral("/packaged");
    if (kind == QLatin1String("file"))
        QVERIFY(writefile(marker, ""));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(marker));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(package() + QStringLiteral("/packaged"), marker));
    QCOMPARE(packagedprogram(folder), packaged);
    // An empty program folder is never packaged, whatever exists in the current directory.
    QVERIFY(!packagedprogram(QString()));
}

void tst_packagedinstall::userfolder_data()
{
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QByteArray>("homeenv");
    QTest::addColumn<QString>("folder");
    // With XDG_DATA_HOME unset, the folder is HOME plus .local/share/sunnyleaf.
    QTest::newRow("default") << QByteArray() << QByteArray("/home/kid") << "/home/kid/.local/share/sunnyleaf";
    // The trailing slash on XDG_DATA_HOME must not double up: "/data/kid/" gives
    // "/data/kid/sunnyleaf".
    QTest::newRow("XDG_DATA_HOME") << QByteArray("/data/kid/") << QByteArray("/home/kid") << "/data/kid/sunnyleaf";
    // A relative one is not the user's: the base directory rules ignore it.
    QTest::newRow("relative XDG_DATA_HOME") << QByteArray("data") << QByteArray("/home/kid")
                                            << "/home/kid/.local/share/sunnyleaf";
    // Without a usable absolute HOME there is no folder, and the result is the empty string.
    QTest::newRow("no HOME") << QByteArray() << QByteArray() << "";
    QTest::newRow("relative HOME") << QByteArray() << QByteArray("kid") << "";
}

void tst_packagedinstall::userfolder()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QByteArray, homeenv);
    QFETCH(QString, folder);
    const QByteArray oldxdg = qgetenv("XDG_DATA_HOME");
    const QByteArray oldhome = qgetenv("HOME");
    qputenv("XDG_DATA_HOME", xdg);
    qputenv("HOME", homeenv);
    const QString found = packageduserfolder();
    // Both variables are put back before QCOMPARE, because a failing comparison returns from the
    // function and would leave them changed for later tests.
    qputenv("XDG_DATA_HOME", oldxdg);
    qputenv("HOME", oldhome);
    QCOMPARE(found, folder);
}

void tst_packagedinstall::firstandlaterstarts()
{
    // First start: the folder as an installer lays out a program folder.
    userlayout first = layoutuserfolder(package(), home());
    QVERIFY2(first.ok, qPrintable(first.failure));
    // first is true because home() did not exist before this call.
    QVERIFY(first.first);
    for (const char *name : {"cache", "download/儿歌", "download/故事", "download/游戏"})
        QVERIFY2(QFileInfo(home() + u'/' + QString::fromUtf8(name)).isDir(), name);
    QCOMPARE(readall(home() + QStringLiteral("/Data.db")), QByteArray(20000, 'c'));
    QCOMPARE(readall(home() + QStringLiteral("/waitlogo.swf")), QByteArray("FWS placeholder"));
    // Nothing else: no temporary names left behind.
    QCOMPARE(QDir(home()).entryList(QDir::Files), (QStringList{"Data.db", "waitlogo.swf"}));

    // Later starts: the user's catalogue (refreshed by the update check), and
    // what the user put there, stay; a newer package's placeholder comes in.
    QVERIFY(writefile(home() + QStringLiteral("/Data.db"), "the user's refreshed catalogue"));
    QVERIFY(writefile(home() + QStringLiteral("/userinfo.db"), "the user's library"));
    QVERIFY(writefile(home() + QStringLiteral("/download/儿歌/小星星.swf"), "a download"));
    // The package now carries a 30000-byte catalogue of 'n'; it must not replace the user's
    // Data.db, while the newer placeholder must replace the old one.
    QVERIFY(writefile(package() + QStringLiteral("/Data.db"), QByteArray(30000, 'n')));
    QVERIFY(writefile(package() + QStringLiteral("/waitlogo.swf"), "FWS newer placeholder"));
    const userlayout later = layoutuserfolder(package(), home());
    QVERIFY2(later.ok, qPrintable(later.failure));
    QVERIFY(!later.first);
    QCOMPARE(readall(home() + QStringLiteral("/Data.db")), QByteArray("the user's refreshed catalogue"));
    QCOMPARE(readall(home() + QStringLiteral("/userinfo.db")), QByteArray("the user's library"));
    QCOMPARE(readall(home() + QStringLiteral("/download/儿歌/小星星.swf")), QByteArray("a download"));
    QCOMPARE(readall(home() + QStringLiteral("/waitlogo.swf")), QByteArray("FWS newer placeholder"));

    // A catalogue the user lost comes back from the package.
    QVERIFY(QFile::remove(home() + QStringLiteral("/Data.db")));
    // The third layout finds Data.db missing and copies the package's current one, hence the 30000
    // bytes of 'n' checked next.
    QVERIFY(layoutuserfolder(package(), home()).ok);
    QCOMPARE(readall(home() + QStringLiteral("/Data.db")), QByteArray(30000, 'n'));
}

void tst_packagedinstall::failures_data()
{
    QTest::addColumn<QString>("broken");
    QTest::addColumn<QString>("named");
    // A file where the user's folder should be.
    QTest::newRow("file in the way") << "home" << "home/.local/share";
    // A package without its catalogue or placeholder: said, not half laid out.
    QTest::newRow("no catalogue") << "Data.db" << "usr/lib/sunnyleaf/Data.db";
    QTest::newRow("placeholder a pipe") << "waitlogo.swf" << "usr/lib/sunnyleaf/waitlogo.swf";
    // An empty broken value clears the target, standing for a user without HOME; the failure text
    // must contain the word HOME.
    QTest::newRow("no home") << "" << "HOME";
}

void tst_packagedinstall::failures()
{
    QFETCH(QString, broken);
    QFETCH(QString, named);
    // Only the "no home" row clears this; every other row lays out into the normal user folder.
    QString target = home();
    if (broken == QLatin1String("home"))
        QVERIFY(writefile(root->filePath(QStringLiteral("home/.local/share")), "not a folder"));
    else if (broken == QLatin1String("Data.db"))
        QVERIFY(QFile::remove(package() + QStringLiteral("/Data.db")));
    else if (broken == QLatin1String("waitlogo.swf")) {
        QVERIFY(QFile::remove(package() + QStringLiteral("/waitlogo.swf")));
        // A named pipe takes the placeholder's name, so the package holds something other than a
        // regular file there, and the layout must refuse it.
        QCOMPARE(::mkfifo(QFile::encodeName(package() + QStringLiteral("/waitlogo.swf")).constData(), 0600), 0);
    } else
        target.clear();
    const userlayout layout = layoutuserfolder(package(), target);
    QVERIFY(!layout.ok);
    // Rows that name a path are turned into absolute paths under root, so the failure text must
    // name the full path that caused the failure.
    QVERIFY2(layout.failure.contains(named.startsWith(QLatin1String("HOME")) ? named : root->filePath(named)),
             qPrintable(layout.failure));
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_packagedinstall)
#include "tst_packagedinstall.moc"
