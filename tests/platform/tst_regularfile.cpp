/*
 * Checks readregularfile(path, limit) against a small file, an empty file, a 4 GiB sparse file, a
 * named pipe, a symbolic link, a directory, /dev/zero and a missing path. Only a regular file, or
 * a link to one, whose size is within the limit yields ok with its bytes; every other case yields
 * no bytes and a non-empty error, and each call has to return within 2 s. initTestCase builds
 * every fixture once in dir, and all rows share them.
 */
#include "platform/regularfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class tst_regularfile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reads_data();
    void reads();

private:
    QTemporaryDir dir;
};

void tst_regularfile::initTestCase()
{
    QVERIFY(dir.isValid());
    // True only when the file opened and every byte was written.
    auto write = [this](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(write(QStringLiteral("small"), "0123456789"));
    QVERIFY(write(QStringLiteral("empty"), {}));
    // Sparse: a large size costs no disk and must not be read.
    QFile sparse(dir.filePath(QStringLiteral("sparse")));
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    // qint64(4) << 30 is 4 GiB, far more than any row allows.
    QVERIFY(sparse.resize(qint64(4) << 30));
    sparse.close();
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {dir.filePath(QStringLiteral("pipe"))}), 0);
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("small")), dir.filePath(QStringLiteral("link"))));
}

void tst_regularfile::reads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");

    const QString d = dir.path() + QLatin1Char('/');
    QTest::newRow("regular file") << d + "small" << qint64(100) << true << QByteArray("0123456789");
    // The limit is inclusive: 10 bytes pass with a limit of 10 and fail with 9.
    QTest::newRow("exactly the limit") << d + "small" << qint64(10) << true << QByteArray("0123456789");
    QTest::newRow("one byte over") << d + "small" << qint64(9) << false << QByteArray();
    QTest::newRow("empty file") << d + "empty" << qint64(10) << true << QByteArray();
    QTest::newRow("link to a regular file") << d + "link" << qint64(100) << true << QByteArray("0123456789");
    // 64 << 20 is 64 MiB, well below the sparse file's size, so the file has to be refused by its
    // size rather than read.
    QTest::newRow("sparse, over the limit") << d + "sparse" << (qint64(64) << 20) << false << QByteArray();
    QTest::newRow("named pipe without a writer") << d + "pipe" << qint64(100) << false << QByteArray();
    QTest::newRow("directory") << dir.path() << qint64(100) << false << QByteArray();
    QTest::newRow("endless device") << QStringLiteral("/dev/zero") << qint64(100) << false << QByteArray();
    QTest::newRow("missing") << d + "nothere" << qint64(100) << false << QByteArray();
}

void tst_regularfile::reads()
{
    QFETCH(QString, path);
    QFETCH(qint64, limit);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);

    QElapsedTimer clock;
    clock.start();
    const regularfile r = readregularfile(path, limit);
    // Refusals come at once: nothing waits for a writer or reads a device.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.bytes, bytes);
    // The error is empty exactly when the read succeeds.
    QCOMPARE(r.error.isEmpty(), ok);
}

QTEST_APPLESS_MAIN(tst_regularfile)

#include "tst_regularfile.moc"
