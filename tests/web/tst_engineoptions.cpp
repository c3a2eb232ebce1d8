#include "web/engineoptions.h"

#include <QTest>

class tst_engineoptions : public QObject
{
    Q_OBJECT

private slots:
    void merge_data();
    void merge();
};

void tst_engineoptions::merge_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("backend");
    QTest::addColumn<QByteArray>("wantflags");
    QTest::addColumn<QByteArray>("wantbackend");

    const QByteArray ours = "--renderer-process-limit=1 --js-flags=--wasm-lazy-compilation";
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << ours << QByteArray();
    QTest::newRow("no gpu: software drawing")
        << QByteArray("--disable-gpu") << QByteArray() << "--disable-gpu " + ours << QByteArray("software");
    QTest::newRow("the user's backend wins")
        << QByteArray("--disable-gpu") << QByteArray("opengl") << "--disable-gpu " + ours << QByteArray("opengl");
    QTest::newRow("a flag that only starts alike")
        << QByteArray("--disable-gpu-compositing") << QByteArray() << "--disable-gpu-compositing " + ours
        << QByteArray();
    QTest::newRow("the user's limit and script flags win")
        << QByteArray("  --renderer-process-limit=4   --js-flags=--jitless --disable-gpu ") << QByteArray()
        << QByteArray("  --renderer-process-limit=4   --js-flags=--jitless --disable-gpu ") << QByteArray("software");
    QTest::newRow("a bare limit flag counts")
        << QByteArray("--renderer-process-limit") << QByteArray()
        << QByteArray("--renderer-process-limit --js-flags=--wasm-lazy-compilation") << QByteArray();
}

void tst_engineoptions::merge()
{
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, backend);
    QFETCH(QByteArray, wantflags);
    QFETCH(QByteArray, wantbackend);
    const engineoptions merged = engineoptionsfor({flags, backend});
    QCOMPARE(merged.chromiumflags, wantflags);
    QCOMPARE(merged.quickbackend, wantbackend);
}

QTEST_APPLESS_MAIN(tst_engineoptions)

#include "tst_engineoptions.moc"
