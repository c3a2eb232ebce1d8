/*
 * Tests the 32-byte trailer at the end of the built program and the RC4 code that its setup run
 * stores. The trailer holds an 8-byte channel field, an 8-byte version field and a 16-byte install
 * code. readtrailer needs all 32 bytes, while readinstallcode needs only the last 16. maketrailer
 * builds the 32 bytes or returns an empty array when an input does not fit. rc4 with markerkey
 * turns the stored marker back into the install code.
 */
#include "report/installmarker.h"
#include "report/rc4.h"
#include "report/trailer.h"
#include "tests/testmain.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class tst_trailer : public QObject
{
    Q_OBJECT

private slots:
    void builtexecutablecarriestrailer();
    void trailertoolreadsit();
    void shortfilesfail_data();
    void shortfilesfail();
    void maketrailerrejects_data();
    void maketrailerrejects();
    void rc4knownvectors_data();
    void rc4knownvectors();
    void setuprunstoresmarker();
};

void tst_trailer::builtexecutablecarriestrailer()
{
    QByteArray channel, version, code;
    QVERIFY(readtrailer(QStringLiteral(SUNNYLEAF_EXE), &channel, &version));
    QVERIFY(readinstallcode(QStringLiteral(SUNNYLEAF_EXE), &code));
    // Both fields always come back at their full fixed width, and trailertext strips the padding
    // before the text is compared.
    QCOMPARE(channel.size(), 8);
    QCOMPARE(version.size(), 8);
    QCOMPARE(trailertext(channel), QByteArray(EXPECT_CHANNEL));
    QCOMPARE(trailertext(version), QByteArray(EXPECT_VERSION));
    // The version text may use at most 7 of the 8 bytes, so the last byte is always NUL.
    QCOMPARE(version.at(7), '\0');
    // toHex yields lowercase digits, so the expected code is lowered before the comparison.
    QCOMPARE(code.toHex(), QByteArray(EXPECT_CODE).toLower());
}

void tst_trailer::trailertoolreadsit()
{
    QProcess p;
    p.start(QStringLiteral(TRAILERTOOL_EXE), {QStringLiteral("read"), QStringLiteral(SUNNYLEAF_EXE)});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray out = p.readAllStandardOutput();
    // Each expected line ends in a newline, so a shorter value such as "1.0" cannot match as a
    // prefix of "1.0.0".
    QVERIFY(out.contains("version=" EXPECT_VERSION "\n"));
    QVERIFY(out.contains("channel=" EXPECT_CHANNEL "\n"));
}

void tst_trailer::shortfilesfail_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("trailerok");
    QTest::addColumn<bool>("codeok");
    QTest::newRow("empty") << 0 << false << false;
    // 16 bytes are enough for the install code alone. readtrailer needs the full 32, so 31 bytes
    // still fail.
    QTest::newRow("code only") << 16 << false << true;
    QTest::newRow("one short") << 31 << false << true;
    // readtrailer accepts any 32 bytes, even all 'x' with no NUL in the version field, since this
    // row expects success.
    QTest::newRow("exact") << 32 << true << true;
}

void tst_trailer::shortfilesfail()
{
    QFETCH(int, size);
    QFETCH(bool, trailerok);
    QFETCH(bool, codeok);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    f.close();
    QByteArray a, b, c;
    QCOMPARE(readtrailer(path, &a, &b), trailerok);
    QCOMPARE(readinstallcode(path, &c), codeok);
    // A file that does not exist fails like a short one.
    QVERIFY(!readtrailer(dir.filePath(QStringLiteral("missing")), &a, &b));
}

void tst_trailer::maketrailerrejects_data()
{
    QTest::addColumn<QByteArray>("channel");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("codesize");
    QTest::addColumn<bool>("ok");
    QTest::newRow("fits") << QByteArray("12345678") << QByteArray("1.0.0.0") << 16 << true;
    // Eight channel bytes fit ("12345678" passes), but a ninth does not.
    QTest::newRow("channel too long") << QByteArray("123456789") << QByteArray("1.0.0.0") << 16 << false;
    // An 8-character version fills its field with no room for the NUL.
    QTest::newRow("version leaves no NUL") << QByteArray("c") << QByteArray("1.0.0.00") << 16 << false;
    QTest::newRow("short code") << QByteArray("c") << QByteArray("1.0.0.0") << 15 << false;
}

void tst_trailer::maketrailerrejects()
{
    QFETCH(QByteArray, channel);
    QFETCH(QByteArray, version);
    QFETCH(int, codesize);
    QFETCH(bool, ok);
    const QByteArray t = maketrailer(channel, version, QByteArray(codesize, '\x7f'));
    // A rejected input gives an empty array rather than a partial trailer.
    QCOMPARE(t.size(), ok ? 32 : 0);
    if (ok) {
        QCOMPARE(trailertext(t.left(8)), channel);
        QCOMPARE(trailertext(t.mid(8, 8)), version);
    }
}

void tst_trailer::rc4knownvectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipherhex");
    QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext") << QByteArray("bbf316e8d940af0ad3");
    QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray("1021bf0420");
    QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                            << QByteArray("45a01f645fc35b383552544b9bf5");
}

void tst_trailer::rc4knownvectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipherhex);
    QCOMPARE(rc4(key, plain).toHex(), cipherhex);
    // Enciphering twice with the same key restores the plaintext, because RC4 XORs the same
    // keystream both times.
    QCOMPARE(rc4(key, rc4(key, plain)), plain);
}

void tst_trailer::setuprunstoresmarker()
{
    // The built program runs with its trailer and stores the enciphered code.
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so the settings the run writes
    // land there.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("HOME"), home.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SUNNYLEAF_EXE), {QStringLiteral("setup")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);

    // With XDG_CONFIG_HOME set to the temporary folder, the program's settings file is found at
    // vizarar/app.conf inside it.
    QSettings stored(home.filePath(QStringLiteral("vizarar/app.conf")), QSettings::IniFormat);
    const QByteArray marker = stored.value(QStringLiteral("property")).toByteArray();
    // RC4 keeps the length, so the stored marker has the install code's 16 bytes.
    QCOMPARE(marker.size(), 16);
    QCOMPARE(rc4(markerkey, marker).toHex(), QByteArray(EXPECT_CODE).toLower());
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_trailer)
#include "tst_trailer.moc"
