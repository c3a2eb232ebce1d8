/*
 * Checks the helpers that write in the user's folders, each test in a fresh temporary folder that
 * holds only "target". place puts a chosen kind of entry at a name, and the tests then check the
 * outcome of userfile, replacefile, setaside or faultoferror. Most tests finish by checking that
 * "target" keeps its text and that "nowhere" never appears, so a write that went through a link
 * would show up. faults, opens and replaces each run over data rows that pair what is already
 * there with the expected result.
 */
#include "platform/userfile.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

// Files written in the user's folders: never through a link, never into a
// pipe, replaced through a new file, and set aside under a dated name.
class tst_userfile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void faults_data();
    void faults();
    void opens_data();
    void opens();
    void replaces_data();
    void replaces();
    void keepspermissions();
    void setsaside();

private:
    // Valid only after init has created dir for the current test function or data row.
    QString at(const QString &name) const { return dir->filePath(name); }
    // Puts `what` at `name`: nothing, file, link, dangling, pipe or folder.
    void place(const QString &what, const QString &name);

    // Recreated by init before every test function and data row, so each starts from an empty
    // folder; replacing the pointer destroys the previous QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> dir;
};

void tst_userfile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Link rows point at this file; its unchanged text at the end of opens, replaces and setsaside
    // shows nothing was written through a link.
    QVERIFY(writefile(at("target"), "the target"));
}

void tst_userfile::place(const QString &what, const QString &name)
{
    // Any other value, such as the empty string in the data rows, places nothing; that is the
    // "nothing" case.
    if (what == "file")
        QVERIFY(writefile(at(name), "old text"));
    else if (what == "link")
        QVERIFY(QFile::link(at("target"), at(name)));
    else if (what == "dangling")
        QVERIFY(QFile::link(at("nowhere/file"), at(name)));
    else if (what == "pipe")
        QCOMPARE(QProcess::execute("mkfifo", {at(name)}), 0);
    else if (what == "folder")
        QVERIFY(QDir().mkdir(at(name)));
}

void tst_userfile::faults_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("fault");
    // The enum is cast to int here and in faults, so the column holds a plain int.
    QTest::newRow("no space") << ENOSPC << int(filefault::diskfull);
    QTest::newRow("over quota") << EDQUOT << int(filefault::diskfull);
    QTest::newRow("file too large") << EFBIG << int(filefault::toolarge);
    QTest::newRow("permission") << EACCES << int(filefault::denied);
    QTest::newRow("read-only file system") << EROFS << int(filefault::denied);
    // ELOOP and ENXIO are what POSIX open reports for a final link under O_NOFOLLOW and for a
    // write-only, non-blocking FIFO with no reader; both rows expect notregular.
    QTest::newRow("a link") << ELOOP << int(filefault::notregular);
    QTest::newRow("a pipe without reader") << ENXIO << int(filefault::notregular);
    QTest::newRow("input/output error") << EIO << int(filefault::other);
}

void tst_userfile::faults()
{
    QFETCH(int, code);
    QTEST(int(faultoferror(code)), "fault");
}

void tst_userfile::opens_data()
{
    QTest::addColumn<QString>("there");
    QTest::addColumn<bool>("newonly");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("fault");

    // With newonly, only an empty name opens; an existing file or even a link fails as other
    // rather than notregular.
    QTest::newRow("nothing") << "" << false << true << int(filefault::none);
    QTest::newRow("nothing, new only") << "" << true << true << int(filefault::none);
    QTest::newRow("a file is emptied") << "file" << false << true << int(filefault::none);
    QTest::newRow("a file, new only") << "file" << true << false << int(filefault::other);
    QTest::newRow("a link") << "link" << false << false << int(filefault::notregular);
    QTest::newRow("a link, new only") << "link" << true << false << int(filefault::other);
    QTest::newRow("a link to nowhere") << "dangling" << false << false << int(filefault::notregular);
    QTest::newRow("a pipe") << "pipe" << false << false << int(filefault::notregular);
    QTest::newRow("a folder") << "folder" << false << false << int(filefault::notregular);
}

void tst_userfile::opens()
{
    QFETCH(QString, there);
    QFETCH(bool, newonly);
    QFETCH(bool, opened);
    place(there, "name");

    userfile file(at("name"));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(file.open(newonly), opened);
    // A pipe without a reader is refused at once, not waited on.
    QVERIFY(clock.elapsed() < 5000);
    QTEST(int(file.fault()), "fault");
    // The error text must be empty exactly when the open succeeded.
    QCOMPARE(file.errortext().isEmpty(), opened);
    if (opened) {
        QVERIFY(file.write("new"));
        QVERIFY(file.close());
        // Only "new" is left of "old text", so opening emptied the existing file.
        QCOMPARE(readall(at("name")), QByteArray("new"));
    }
    // Whatever a link pointed at stays as it was, and nothing appears
    // where a dangling one pointed.
    QCOMPARE(readall(at("target")), QByteArray("the target"));
    QVERIFY(!QFileInfo::exists(at("nowhere")));
}

void tst_userfile::replaces_data()
{
    QTest::addColumn<QString>("there");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("a file") << "file" << true;
    QTest::newRow("a link: the link goes, its target stays") << "link" << true;
    QTest::newRow("a link to nowhere") << "dangling" << true;
    QTest::newRow("a pipe") << "pipe" << true;
    // Every row except the folder is replaced; a link or pipe becomes a regular file.
    QTest::newRow("a folder") << "folder" << false;
}

void tst_userfile::replaces()
{
    QFETCH(QString, there);
    QFETCH(bool, replaced);
    place(there, "name");

    QString error;
    QCOMPARE(replacefile(at("name"), "new text", &error), replaced);
    QCOMPARE(error.isEmpty(), replaced);
    if (replaced) {
        const QFileInfo info(at("name"));
        QVERIFY(!info.isSymLink() && info.isFile());
        QCOMPARE(readall(at("name")), QByteArray("new text"));
    }
    QCOMPARE(readall(at("target")), QByteArray("the target"));
    QVERIFY(!QFileInfo::exists(at("nowhere")));
    // No temporary file is left beside it, whether it worked or not.
    QStringList left = QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, (QStringList{"name", "target"}));
}

void tst_userfile::keepspermissions()
{
    QVERIFY(writefile(at("private"), "secret"));
    QVERIFY(QFile::setPermissions(at("private"), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(replacefile(at("private"), "still secret"));
    // The mask keeps only the owner, group and other bits, so Qt's ReadUser-style bits for the
    // current user don't enter the comparison.
    const QFile::Permissions mask = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                                    | QFile::ExeOther;
    QCOMPARE(QFileInfo(at("private")).permissions() & mask, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(readall(at("private")), QByteArray("still secret"));
}

void tst_userfile::setsaside()
{
    // The dated name of userinfo.db's copies; a second one in the same
    // second is numbered, and nothing is ever moved over another file.
    place("pipe", "soft.conf");
    const QString first = setaside(at("soft.conf"));
    QVERIFY2(QRegularExpression("^.*/soft\\.conf\\.damaged-\\d{8}-\\d{6}$").match(first).hasMatch(),
             qPrintable(first));
    QVERIFY(!QFileInfo::exists(at("soft.conf")));
    // The moved entry is still a pipe, so it was renamed, not copied.
    QVERIFY(!QFileInfo(first).isFile() && QFileInfo::exists(first));

    place("link", "soft.conf");
    // Takes the "-2" name first, so a second set-aside in the same second would have to pass over
    // it.
    QVERIFY(QFile::copy(at("target"), first + "-2"));
    const QString second = setaside(at("soft.conf"));
    // Dropping the six time digits leaves the prefix up to the date, so the check still holds if
    // the clock has moved on to the next second.
    QVERIFY2(second.startsWith(first.left(first.size() - 6)), qPrintable(second));
    QVERIFY(second != first && second != first + "-2");
    // A link moves as a link.
    QVERIFY(QFileInfo(second).isSymLink());
    QCOMPARE(readall(at("target")), QByteArray("the target"));
    QCOMPARE(readall(first + "-2"), QByteArray("the target"));

    // Nothing there: nothing to move.
    QVERIFY(setaside(at("soft.conf")).isEmpty());
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_userfile)
#include "tst_userfile.moc"
