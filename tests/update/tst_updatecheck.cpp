// The update check's decisions, the release signature and the swap's parts.

#include "platform/processtree.h"
#include "tests/testfiles.h"
#include "report/trailer.h"
#include "update/releasesignature.h"
#include "update/releaseversion.h"
#include "update/selfupdate.h"
#include "update/updatecheck.h"
#include "tests/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tests the update check's pure decisions and the pieces of the program swap, with no network.
// Covered are: whether a served version text beats the running one, how version texts parse, how
// GBK notes split into lines, the per-mille progress scale, grafting a version into a trailer, and
// whether advertisements stay on. The signing cases need the private key compiled in and skip
// without it; one also runs the openssl command for a second key. The swap cases work on real
// files in temporary folders, and swapscript kills real shell processes and reads /proc. Every
// trailer made here carries the same 16-byte install code.
const QByteArray code = QByteArray::fromHex("00112233445566778899aabbccddeeff");

// Gives the GBK bytes a host would serve for the notes cases; without a GBK codec the encoder is
// invalid, which tst_updateflow checks before its cases.
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

} // namespace

class tst_updatecheck : public QObject
{
    Q_OBJECT

private slots:
    void newerprogram_data();
    void newerprogram();
    void versions_data();
    void versions();
    void notes_data();
    void notes();
    void progress();
    void graftversion();
    void advertisements_data();
    void advertisements();
    void signature();
    void signedfile();
    void signedprogram();
    void appendtrailer();
    void appendtrailerrefused();
    void swapscript();
};

// Each row gives the host's reply bytes, whether the running program has a trailer, the trailer's
// version field and the expected verdict.
void tst_updatecheck::newerprogram_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("trailer");
    QTest::addColumn<QByteArray>("running");
    QTest::addColumn<bool>("newer");
    // The trailer's version field is eight bytes, so a seven-character version is followed by one
    // NUL.
    const QByteArray running = QByteArray("1.0.0.0", 7) + '\0';
    QTest::newRow("equal") << QByteArray("1.0.0.0") << true << running << false;
    QTest::newRow("last number up") << QByteArray("1.0.0.1") << true << running << true;
    QTest::newRow("first number up") << QByteArray("2.0.0.0") << true << running << true;
    // Numbers are weighed from the left: 2 against 1 decides at once, and the nines after it never
    // count.
    QTest::newRow("later numbers weigh less") << QByteArray("2.0.0.0") << true << QByteArray("1.9.9.9") << true;
    // A validly signed older release is never taken back.
    QTest::newRow("older") << QByteArray("0.9.0.0") << true << running << false;
    // The first two numbers tie, then 2 against 3 makes the reply older, although its last number
    // 9 is above 0.
    QTest::newRow("older in a later number") << QByteArray("1.2.2.9") << true << QByteArray("1.2.3.0") << false;
    // The reply is taken as it comes, with no trimming, so a trailing line break refuses even a
    // newer version.
    QTest::newRow("with line break") << QByteArray("1.0.0.1\n") << true << running << false;
    QTest::newRow("equal with line break") << QByteArray("1.0.0.0\n") << true << running << false;
    QTest::newRow("six characters") << QByteArray("1.0.0.") << true << running << false;
    QTest::newRow("eight characters") << QByteArray("1.0.0.10") << true << running << false;
    QTest::newRow("empty reply") << QByteArray() << true << running << false;
    // Without a trailer there is no running version, and no reply is ever newer.
    QTest::newRow("no trailer") << QByteArray("1.0.0.1") << false << QByteArray() << false;
    // Seven characters, but not digits and dots, so the length alone does not pass.
    QTest::newRow("seven Chinese characters") << QByteArray("一二三四五六七") << true << running << false;
    // Nothing can be ordered against a running version that is not four numbers.
    QTest::newRow("running field without NUL") << QByteArray("1.0.0.1") << true << QByteArray("1.0.0.0x") << false;
    QTest::newRow("running version not numbers") << QByteArray("1.0.0.1") << true << QByteArray("dev") << false;
}

void tst_updatecheck::newerprogram()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, trailer);
    QFETCH(QByteArray, running);
    QFETCH(bool, newer);
    // The reply goes through versiontext first, the same conversion the check applies to the
    // host's bytes.
    QCOMPARE(updatecheck::newerprogram(updatecheck::versiontext(reply), trailer, running), newer);
}

void tst_updatecheck::versions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QList<quint32>>("numbers");
    QTest::newRow("release") << "1.0.0.1" << true << QList<quint32>{1, 0, 0, 1};
    QTest::newRow("longer numbers") << "10.20.300.4000" << true << QList<quint32>{10, 20, 300, 4000};
    // Leading zeros are read as the value, so "01" becomes 1.
    QTest::newRow("leading zeros") << "01.0.0.9" << true << QList<quint32>{1, 0, 0, 9};
    // 999999999 is accepted while 1000000000 in the refused list is not, so one number tops out
    // there.
    QTest::newRow("nine digits") << "999999999.0.0.0" << true << QList<quint32>{999999999, 0, 0, 0};
    // Every refused text must give no numbers: signs, blanks, line breaks, commas, a fullwidth
    // digit and a prefix all fail, as do too few or too many parts.
    for (const char *text : {"", "1.0.0", "1.0.0.0.0", "1.0..1", ".1.0.0", "1.0.0.", "1.0.0.a", "1.0.0.-1",
                             "1.0.0.+1", " 1.0.0.1", "1.0.0.1 ", "1.0.0.1\n", "1,0,0,1", "1.0.0.0x",
                             "1000000000.0.0.0", "１.0.0.1", "v1.0.0.1"})
        QTest::newRow(qPrintable(QStringLiteral("refused: \"%1\"").arg(QString::fromUtf8(text).replace(QLatin1Char('\n'), QLatin1String("\\n")))))
            << QString::fromUtf8(text) << false << QList<quint32>{};
}

void tst_updatecheck::versions()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QList<quint32>, numbers);
    const std::optional<releaseversion::numbers> parsed = releaseversion::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(QList<quint32>(parsed->begin(), parsed->end()), numbers);
    // A text that is not four numbers is neither newer nor older than anything.
    const bool abovezero = valid && numbers != QList<quint32>(4, 0);
    QCOMPARE(releaseversion::newer(text, QStringLiteral("0.0.0.0")), abovezero);
    if (!valid)
        QVERIFY(!releaseversion::newer(QStringLiteral("9.9.9.9"), text));
}

void tst_updatecheck::notes_data()
{
    // Each note is one line of the GBK text with its own line break kept; a last line without a
    // break is kept as it is.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("two lines") << gbk(QStringLiteral("新增儿歌二十首\n修复播放问题\n"))
                               << QStringList{QStringLiteral("新增儿歌二十首\n"), QStringLiteral("修复播放问题\n")};
    QTest::newRow("last line without break") << gbk(QStringLiteral("一\n二"))
                                             << QStringList{QStringLiteral("一\n"), QStringLiteral("二")};
    QTest::newRow("a line of only its break counts")
        << gbk(QStringLiteral("一\n\n二\n")) << QStringList{QStringLiteral("一\n"), QStringLiteral("\n"), QStringLiteral("二\n")};
    QTest::newRow("windows line ends stay") << gbk(QStringLiteral("一\r\n")) << QStringList{QStringLiteral("一\r\n")};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    // Not UTF-8: the same bytes read as UTF-8 would be garbage.
    QTest::newRow("GBK, not UTF-8") << QByteArray("\xb8\xfc\xd0\xc2\n") << QStringList{QStringLiteral("更新\n")};
}

void tst_updatecheck::notes()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, notes);
    QCOMPARE(updatecheck::notes(text), notes);
    // notelabel puts the number and a dot before the note's text and keeps its break.
    QCOMPARE(updatecheck::notelabel(3, QStringLiteral("新增\n")), QStringLiteral("3.新增\n"));
}

void tst_updatecheck::progress()
{
    // The value is the per-mille share done, truncated: 1 of 3 gives 333, not 334.
    QCOMPARE(updatecheck::progressvalue(0, 100), 0);
    QCOMPARE(updatecheck::progressvalue(1, 3), 333);
    QCOMPARE(updatecheck::progressvalue(100, 100), 1000);
    // 64-bit: a catalogue of some gigabytes does not overflow.
    QCOMPARE(updatecheck::progressvalue(3ll << 30, 4ll << 30), 750);
    // A total of zero or below gives -1 instead of dividing.
    QCOMPARE(updatecheck::progressvalue(5, 0), -1);
    QCOMPARE(updatecheck::progressvalue(5, -1), -1);
}

void tst_updatecheck::graftversion()
{
    // Trailer layout as these cases show it: channel in bytes 0 to 7, the version field in bytes 8
    // to 15, install code in bytes 16 to 31.
    const QByteArray old = maketrailer("chan0001", "1.0.0.0", code);
    QCOMPARE(old.size(), trailersize);
    // Only the version field changes; channel and install code come through unchanged.
    const QByteArray grafted = updatecheck::graftversion(old, QStringLiteral("1.0.0.1"));
    QCOMPARE(grafted, maketrailer("chan0001", "1.0.0.1", code));
    // Shorter texts are padded with NULs; the eighth byte stays as it was.
    QByteArray odd = old;
    // Byte 15 is the version field's eighth byte.
    odd[15] = 'z';
    const QByteArray shorter = updatecheck::graftversion(odd, QStringLiteral("2.0"));
    // "2.0" takes three bytes and four NULs pad it to seven, leaving the 'z' at the eighth.
    QCOMPARE(shorter.mid(8, 8), QByteArray("2.0\0\0\0\0z", 8));
    QCOMPARE(shorter.left(8), old.left(8));
    QCOMPARE(shorter.right(16), code);
    // A trailer one byte short of its size gives an empty result instead of a partial graft.
    QVERIFY(updatecheck::graftversion(old.left(31), QStringLiteral("1.0.0.1")).isEmpty());
}

void tst_updatecheck::advertisements_data()
{
    // The reply is the portal's loading page. The rows show advertisements turned off only when
    // "404-" is found at index 2 or later; "404 -" with a blank, an empty reply, or the marker at
    // index 0 or 1 leave them on.
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("loading page") << "<html><title>loading</title></html>" << true;
    QTest::newRow("nothing fetched") << "" << true;
    QTest::newRow("missing page") << "HTTP 404 - not found" << true;
    QTest::newRow("missing page marker") << "<h2>404- File or directory not found.</h2>" << false;
    QTest::newRow("marker at the start") << "404- gone" << true;
    QTest::newRow("marker at position 1") << " 404-" << true;
    QTest::newRow("marker at position 2") << "  404-" << false;
}

void tst_updatecheck::advertisements()
{
    QFETCH(QString, reply);
    QFETCH(bool, enabled);
    QCOMPARE(updatecheck::advertisementsenabled(reply), enabled);
}

void tst_updatecheck::signature()
{
    // The macro holds the path of the private key file, as sign takes a file path; it is empty in
    // builds without the key.
    const QString key = QStringLiteral(SUNNYLEAF_TEST_PRIVATE_KEY);
    if (key.isEmpty())
        QSKIP("this build has no private release key");
    // The key built into the program must be the public half of the test key, or no release signed
    // with it could verify.
    QCOMPARE(releasesignature::publickeyof(key), releasesignature::releasekey());
    const QByteArray data = QByteArray(20000, 'p');
    const QByteArray sig = releasesignature::sign(data, key);
    QCOMPARE(sig.size(), releasesignature::signaturesize);
    QVERIFY(releasesignature::verify(data, sig));
    QByteArray changed = data;
    changed[12345] = 'q';
    QVERIFY(!releasesignature::verify(changed, sig));
    QByteArray flipped = sig;
    flipped[0] = char(flipped[0] ^ 1);
    QVERIFY(!releasesignature::verify(data, flipped));
    // Only a signature of exactly the right length can verify: one byte short, one byte long and
    // empty all fail.
    QVERIFY(!releasesignature::verify(data, sig.left(63)));
    QVERIFY(!releasesignature::verify(data, sig + 'x'));
    QVERIFY(!releasesignature::verify(data, QByteArray()));
    // Another key's signature.
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.pem"));
    QProcess openssl;
    // A second, unrelated Ed25519 key is made fresh for this case.
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                               QStringLiteral("ed25519"), QStringLiteral("-out"), other});
    QVERIFY(openssl.waitForFinished(20000) && openssl.exitCode() == 0);
    const QByteArray foreign = releasesignature::sign(data, other);
    QCOMPARE(foreign.size(), 64);
    QVERIFY(!releasesignature::verify(data, foreign));
    // The same signature verifies once its own public key is passed, so the failure before it
    // comes from the key alone.
    QVERIFY(releasesignature::verify(data, foreign, releasesignature::publickeyof(other)));
    // A key file that does not exist gives an empty signature.
    QVERIFY(releasesignature::sign(data, dir.filePath(QStringLiteral("missing.pem"))).isEmpty());
}

void tst_updatecheck::signedfile()
{
    const QString key = QStringLiteral(SUNNYLEAF_TEST_PRIVATE_KEY);
    if (key.isEmpty())
        QSKIP("this build has no private release key");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program"));
    const QByteArray data = QByteArray(300000, 'x');
    QVERIFY(writefile(path, data));
    const QByteArray sig = releasesignature::sign(data, key);
    // verifyfile reads the file's bytes itself; one byte appended after signing is enough to fail.
    QVERIFY(releasesignature::verifyfile(path, sig));
    QVERIFY(writefile(path, data + 'y'));
    QVERIFY(!releasesignature::verifyfile(path, sig));
    QVERIFY(writefile(path, QByteArray()));
    // An empty file is refused even with a genuine signature of no bytes.
    QVERIFY(!releasesignature::verifyfile(path, releasesignature::sign(QByteArray(), key)));
    QVERIFY(!releasesignature::verifyfile(dir.filePath(QStringLiteral("missing")), sig));
}

void tst_updatecheck::signedprogram()
{
    const QString key = QStringLiteral(SUNNYLEAF_TEST_PRIVATE_KEY);
    if (key.isEmpty())
        QSKIP("this build has no private release key");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program"));
    const QByteArray data = QByteArray(300000, 'x');
    QVERIFY(writefile(path, data));
    // signprogram signs the version together with the bytes, not the bytes alone.
    const QByteArray sig = releasesignature::signprogram(data, QStringLiteral("1.0.0.1"), key);
    QCOMPARE(sig.size(), releasesignature::signaturesize);
    QVERIFY(releasesignature::verifyprogram(path, QStringLiteral("1.0.0.1"), sig));
    // The version is part of what is signed: an old release's signature
    // served again under a new version does not verify.
    QVERIFY(!releasesignature::verifyprogram(path, QStringLiteral("1.0.0.2"), sig));
    // The version is compared as text: a trailing blank changes what was signed.
    QVERIFY(!releasesignature::verifyprogram(path, QStringLiteral("1.0.0.1 "), sig));
    // Nor does a signature of the bytes alone.
    QVERIFY(!releasesignature::verifyprogram(path, QStringLiteral("1.0.0.1"), releasesignature::sign(data, key)));
    QVERIFY(writefile(path, data + 'y'));
    QVERIFY(!releasesignature::verifyprogram(path, QStringLiteral("1.0.0.1"), sig));
    QVERIFY(!releasesignature::verifyprogram(dir.filePath(QStringLiteral("missing")), QStringLiteral("1.0.0.1"), sig));
    // What a release signs, spelled out for whoever signs by hand.
    QCOMPARE(releasesignature::programmessage(QStringLiteral("1.0.0.1"), QByteArray(32, '\xab')),
             "sunnyleaf-program\n1.0.0.1\n" + QByteArray("ab").repeated(32) + '\n');
}

void tst_updatecheck::appendtrailer()
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("prog"));
    // The download lies beside the program with ".tmp" appended.
    const QString download = selfupdate::downloadpath(program);
    QCOMPARE(download, program + QStringLiteral(".tmp"));
    const QByteArray body = QByteArray(12000, 'a');
    QVERIFY(writefile(program, QByteArray(15000, 'o') + maketrailer("chan0001", "1.0.0.0", code)));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                       | QFile::ExeGroup);
    QVERIFY(writefile(download, body));
    // The download starts without execute bits; appendtrailer must give it the program's owner and
    // group execute bits.
    QFile::setPermissions(download, QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    // The program's trailer, with the new version grafted in, is appended to the download's body,
    // which stays unchanged at its front.
    QVERIFY2(selfupdate::appendtrailer(program, download, QStringLiteral("1.0.0.1"), &error), qPrintable(error));
    const QByteArray result = readall(download);
    QCOMPARE(result.size(), body.size() + trailersize);
    QCOMPARE(result.left(body.size()), body);
    QByteArray channel, version, installcode;
    QVERIFY(readtrailer(download, &channel, &version));
    QVERIFY(readinstallcode(download, &installcode));
    QCOMPARE(trailertext(channel), QByteArray("chan0001"));
    QCOMPARE(trailertext(version), QByteArray("1.0.0.1"));
    QCOMPARE(installcode, code);
    QVERIFY(QFileInfo(download).permissions().testFlag(QFile::ExeOwner));
    QVERIFY(QFileInfo(download).permissions().testFlag(QFile::ExeGroup));
}

void tst_updatecheck::appendtrailerrefused()
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("prog"));
    const QString download = dir.filePath(QStringLiteral("prog.tmp"));
    QVERIFY(writefile(download, QByteArray(12000, 'a')));
    // No program, then a program too short for a trailer: the download stays as it came.
    QVERIFY(!selfupdate::appendtrailer(program, download, QStringLiteral("1.0.0.1")));
    // Twenty bytes is shorter than a trailer, so no trailer can be copied from it.
    QVERIFY(writefile(program, QByteArray(20, 'o')));
    QVERIFY(!selfupdate::appendtrailer(program, download, QStringLiteral("1.0.0.1")));
    QCOMPARE(QFileInfo(download).size(), 12000);
}

void tst_updatecheck::swapscript()
{
    // The script against a stand-in: a shell with a helper process of its
    // own, in a folder whose name needs quoting, replaced by a script that
    // leaves a mark when it starts.
    QTemporaryDir dir;
    // The apostrophe in the folder name forces the script to quote paths.
    const QString folder = dir.filePath(QStringLiteral("it's a folder"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/prog");
    const QString download = selfupdate::downloadpath(program);
    const QString mark = folder + QStringLiteral("/started");
    const QString helperpid = folder + QStringLiteral("/helper");
    // The new program writes its working folder into "started", showing that it runs in the
    // program's folder.
    QVERIFY(writefile(program, "#!/bin/sh\nexit 3\n"));
    QVERIFY(writefile(download, "#!/bin/sh\necho \"$PWD\" > started\n"));
    // The download is not executable; after the swap the program must be.
    QFile::setPermissions(download, QFile::ReadOwner | QFile::WriteOwner);

    QProcess old;
    // The shell backgrounds a helper sleep, writes its pid to the file, then execs sleep 60, so
    // the old process's own pid stays that of the sleep.
    old.start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("sleep 61 & echo $! > \"$1\"; exec sleep 60"), QStringLiteral("sh"),
               helperpid});
    QVERIFY(old.waitForStarted());
    // Wait for the pid file to be written before reading it.
    QTRY_VERIFY(!readall(helperpid).trimmed().isEmpty());
    const qint64 helper = readall(helperpid).trimmed().toLongLong();
    // The helper must be the old process's only descendant, the set startswap has to kill along
    // with it.
    QTRY_COMPARE(descendantprocesses(old.processId()), QList<qint64>{helper});
    // While the helper lives its /proc exe link has a target; the link empties once it is gone.
    const QString helperexe = QStringLiteral("/proc/%1/exe").arg(helper);
    QVERIFY(!QFileInfo(helperexe).symLinkTarget().isEmpty());

    QElapsedTimer clock;
    clock.start();
    QVERIFY(selfupdate::startswap(old.processId(), program, download));
    QVERIFY(old.waitForFinished(10000));
    // The old process dies from a signal, not by exiting.
    QCOMPARE(old.exitStatus(), QProcess::CrashExit);
    // The helper goes with it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(helperexe).symLinkTarget().isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 15000);
    // About a second between the end of the old process and the swap.
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!QFile::exists(download));
    QCOMPARE(readall(program), QByteArray("#!/bin/sh\necho \"$PWD\" > started\n"));
    QVERIFY(QFileInfo(program).isExecutable());
    // The new program ran with the program's folder as its working folder.
    QTRY_COMPARE(readall(mark).trimmed(), folder.toUtf8());

    // Fixed pids let the text be checked: kill the old process and its descendants, wait while the
    // old pid still answers, then rename the download over the program by quoted relative names.
    const QString script = selfupdate::swapscript(4321, {4400, 4401}, program, download);
    QVERIFY(script.startsWith(QStringLiteral("kill -KILL 4321 4400 4401 ")));
    QVERIFY(script.contains(QStringLiteral("while kill -0 4321 ")));
    QVERIFY(script.contains(QStringLiteral("mv -f 'prog.tmp' 'prog'")));
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_updatecheck)
#include "tst_updatecheck.moc"
