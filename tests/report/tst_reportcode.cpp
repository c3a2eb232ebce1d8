/*
 * Tests the install report code: a 64-byte code built from a 16-byte install code and a GUID text,
 * checked against a recomputation from its definition, its hex form, and a request body that must
 * decode back to the install code. Tampered or short codes and malformed bodies must be rejected.
 * A marker kept in QSettings must match the install code in a program file's trailer, and without
 * one no report is sent. The last test sends two reports to a local development host and decodes
 * what it records.
 */
#include "report/installmarker.h"
#include "report/rc4.h"
#include "report/reportcode.h"
#include "report/trailer.h"

#include "devhost.h"

#include <QCryptographicHash>
#include <QFile>
#include "net/netpolicy.h"
#include "tests/testmain.h"
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Sixteen bytes; the 15-byte input below yields an empty code.
const QByteArray installcode = QByteArray::fromHex("00112233445566778899aabbccddeeff");
}

class tst_reportcode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void codedecodesbacktotheinstallcode();
    void guidtextform();
    void codelayout();
    void tamperedcodesarerejected_data();
    void tamperedcodesarerejected();
    void bodyparses_data();
    void bodyparses();
    void markergatesthereport();
    void reportreachestheportalanddecodes();

private:
    // Kept for the whole run so the configuration folder set in initTestCase stays in place until
    // the last test.
    QTemporaryDir settingsdir;
};

void tst_reportcode::initTestCase()
{
    // The marker's store, and QSettings below, under the test's own folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsdir.path()));
}

void tst_reportcode::codedecodesbacktotheinstallcode()
{
    // Two clicks: two different GUIDs, two different codes, the same install code.
    const QByteArray a = makereportcode(installcode, newguidtext());
    const QByteArray b = makereportcode(installcode, newguidtext());
    // 32 interleaved bytes plus the last 32 bytes of the 48-byte cipher text, as codelayout shows.
    QCOMPARE(a.size(), 64);
    // Each call makes a new GUID, so the codes differ even though both decode to the same install
    // code.
    QVERIFY(a != b);
    for (const QByteArray &code : {a, b}) {
        QByteArray t;
        QVERIFY(decodereportcode(code, &t));
        QCOMPARE(t, installcode);
    }
    // Without a GUID the buffer stays zero and the code still decodes.
    QByteArray t;
    QVERIFY(decodereportcode(makereportcode(installcode, QByteArray()), &t));
    QCOMPARE(t, installcode);
    QVERIFY(makereportcode(QByteArray(15, 'x'), newguidtext()).isEmpty());
}

void tst_reportcode::guidtextform()
{
    const QByteArray g = newguidtext();
    QCOMPARE(g.size(), 38);
    QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                .match(QString::fromLatin1(g)).hasMatch());
}

void tst_reportcode::codelayout()
{
    // Recompute the code independently from its definition.
    const QByteArray guid = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    QByteArray g = guid;
    // The 38-character GUID is padded with 26 zero bytes to 64 before hashing.
    g.resize(64, '\0');
    const QByteArray d1 = QCryptographicHash::hash(g, QCryptographicHash::Md5);
    const QByteArray d2 = QCryptographicHash::hash(installcode + d1, QCryptographicHash::Md5);
    // 16 + 16 + 16 = 48 bytes of plain text, keyed by the second digest.
    const QByteArray e = rc4(d2, installcode + d1 + d1);
    const QByteArray code = makereportcode(installcode, guid);
    // The first 32 bytes alternate cipher and key bytes: code[0] is e[0], code[1] is d2[0], and so
    // on up to code[31], which is d2[15].
    for (int k = 0; k < 16; ++k) {
        QCOMPARE(code[2 * k], e[k]);
        QCOMPARE(code[2 * k + 1], d2[k]);
    }
    QCOMPARE(code.mid(32), e.mid(16));
    // 64 bytes give 128 upper-case hex characters.
    QCOMPARE(printablereportcode(code), code.toHex().toUpper());
}

void tst_reportcode::tamperedcodesarerejected_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("digest byte") << 1;
    QTest::newRow("cipher byte, first half") << 0;
    // Code byte 40 is e[24], inside e[16..31], the first copy of d1.
    QTest::newRow("first copy of the GUID digest") << 40;
    // Code byte 60 is e[44], inside e[32..47], the second copy of d1.
    QTest::newRow("second copy of the GUID digest") << 60;
}

void tst_reportcode::tamperedcodesarerejected()
{
    QFETCH(int, index);
    QByteArray code = makereportcode(installcode, newguidtext());
    code[index] = static_cast<char>(code[index] ^ 0x01);
    QByteArray t;
    QVERIFY(!decodereportcode(code, &t));
    // One byte short is rejected as well.
    QVERIFY(!decodereportcode(code.left(63), &t));
}

void tst_reportcode::bodyparses_data()
{
    const QByteArray hex = printablereportcode(makereportcode(installcode, newguidtext()));
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::newRow("good") << QByteArray("tid=demo0001&version=1.0.0.0&code=" + hex) << true;
    QTest::newRow("lower-case hex") << QByteArray("tid=demo0001&version=1.0.0.0&code=" + hex.toLower()) << true;
    // 126 hex characters make only 63 bytes.
    QTest::newRow("short code") << QByteArray("tid=demo0001&version=1.0.0.0&code=" + hex.left(126)) << false;
    QTest::newRow("not hex") << QByteArray("tid=demo0001&version=1.0.0.0&code=" + hex.left(127) + "G") << false;
    QTest::newRow("fields missing") << QByteArray("tid=demo0001&code=" + hex) << false;
}

void tst_reportcode::bodyparses()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    const decodedreport r = decodereportbody(body);
    QCOMPARE(r.ok, ok);
    if (ok) {
        QCOMPARE(r.channel, QByteArray("demo0001"));
        QCOMPARE(r.version, QByteArray("1.0.0.0"));
        QCOMPARE(r.installcode, installcode);
    }
}

void tst_reportcode::markergatesthereport()
{
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("program"));
    QFile f(exe);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 100 filler bytes, then the trailer with channel, version and install code.
    f.write(QByteArray(100, '\x7f') + maketrailer("chan", "2.0.0.1", installcode));
    f.close();

    // Clears any marker left by an earlier run so the first check starts with none.
    QSettings(QStringLiteral("vizarar"), QStringLiteral("app")).remove(QStringLiteral("property"));
    QVERIFY(!markermatches(exe));
    QVERIFY(!sendinstallreport(netpolicy::shared(), exe));

    // A marker for another install code (the file copied elsewhere) does not match either.
    QSettings(QStringLiteral("vizarar"), QStringLiteral("app"))
        .setValue(QStringLiteral("property"), rc4(markerkey, QByteArray(16, 'z')));
    QVERIFY(!markermatches(exe));

    // Writes the marker for the trailer's install code, which is the encrypted value checked
    // below.
    registerinstall(exe);
    QVERIFY(markermatches(exe));
    QCOMPARE(QSettings(QStringLiteral("vizarar"), QStringLiteral("app")).value(QStringLiteral("property")).toByteArray(),
             rc4(markerkey, installcode));
}

void tst_reportcode::reportreachestheportalanddecodes()
{
    QTemporaryDir root;
    devhost host;
    QVERIFY2(host.start(root.path()), qPrintable(host.errorstring()));
    // Sends the reports to the local host's portal instead of the configured one.
    qputenv("SUNNYLEAF_PORTAL_HOST", host.baseurl(devhost::portal).toUtf8());

    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("program"));
    QFile f(exe);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(64, '\x7f') + maketrailer("chan0001", "2.0.0.1", installcode));
    f.close();
    registerinstall(exe);

    // Two clicks: two reports, two codes, one install code.
    QSignalSpy recorded(&host, &devhost::statsrecorded);
    QVERIFY(sendinstallreport(netpolicy::shared(), exe));
    QVERIFY(sendinstallreport(netpolicy::shared(), exe));
    // QTRY_COMPARE spins the event loop until the host has recorded both bodies.
    QTRY_COMPARE(recorded.count(), 2);
    const QByteArray a = recorded.at(0).at(0).toByteArray();
    const QByteArray b = recorded.at(1).at(0).toByteArray();
    QVERIFY(a != b);
    for (const QByteArray &body : {a, b}) {
        // Channel and version come from the trailer written above, in this field order.
        QVERIFY(body.startsWith("tid=chan0001&version=2.0.0.1&code="));
        const decodedreport r = decodereportbody(body);
        QVERIFY(r.ok);
        QCOMPARE(r.installcode, installcode);
    }
    // Later tests must not reach this host, which goes away at the end of this test.
    qunsetenv("SUNNYLEAF_PORTAL_HOST");
}

SUNNYLEAF_TEST_GUILESS_MAIN(tst_reportcode)
#include "tst_reportcode.moc"
