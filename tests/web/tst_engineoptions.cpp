/*
 * Checks two things in the engine options code. First, that engineoptionsfor merges the user's
 * engine flags, scene-graph backend and OpenGL integration with the program's own defaults, one
 * row of merge_data per case. Second, that quietwithoutgl drops exactly the two notices tied to
 * OpenGL being off, while every other message still reaches the handler installed before it.
 */
#include "web/engineoptions.h"

#include <QTest>

class tst_engineoptions : public QObject
{
    Q_OBJECT

private slots:
    void merge_data();
    void merge();
    void withoutglquiet();
};

void tst_engineoptions::merge_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("backend");
    QTest::addColumn<QByteArray>("gl");
    QTest::addColumn<bool>("baseline");
    QTest::addColumn<QByteArray>("wantflags");
    QTest::addColumn<QByteArray>("wantbackend");
    QTest::addColumn<QByteArray>("wantgl");

    // ours is the block of defaults. Each expected flag string is the user's flags, then one
    // space, then the defaults the user has not already set; with no user flags it is ours alone,
    // with no leading space.
    const QByteArray ours = "--renderer-process-limit=1 --js-flags=\"--wasm-lazy-compilation --liftoff-only\" "
                            "--disable-features=AudioServiceOutOfProcess";
    const QByteArray none;
    QTest::newRow("nothing set") << none << none << none << true << ours << none << none;
    // baseline false removes --liftoff-only from the script flags, and the single remaining value
    // is written bare, without the quotes that two values need.
    QTest::newRow("a processor the baseline compiler cannot serve alone")
        << none << none << none << false
        << QByteArray("--renderer-process-limit=1 --js-flags=--wasm-lazy-compilation "
                      "--disable-features=AudioServiceOutOfProcess")
        << none << none;
    // --disable-gpu with no backend and no integration given yields backend "software" and
    // integration "none". The next two rows show that a value the user supplied for either one is
    // kept as given.
    QTest::newRow("no gpu: software drawing, no OpenGL")
        << QByteArray("--disable-gpu") << none << none << true << "--disable-gpu " + ours << QByteArray("software")
        << QByteArray("none");
    QTest::newRow("the user's backend wins, OpenGL stays")
        << QByteArray("--disable-gpu") << QByteArray("opengl") << none << true << "--disable-gpu " + ours
        << QByteArray("opengl") << none;
    QTest::newRow("the user's OpenGL integration wins")
        << QByteArray("--disable-gpu") << none << QByteArray("xcb_egl") << true << "--disable-gpu " + ours
        << QByteArray("software") << QByteArray("xcb_egl");
    // Flags match whole, not by prefix: --disable-gpu-compositing must leave backend and
    // integration unset.
    QTest::newRow("a flag that only starts alike")
        << QByteArray("--disable-gpu-compositing") << none << none << true << "--disable-gpu-compositing " + ours
        << none << none;
    // Every default is already present, so the flags come back byte for byte, odd spacing
    // included; --disable-gpu still fills in backend and integration.
    QTest::newRow("the user's limit, script and feature flags win")
        << QByteArray("  --renderer-process-limit=4   --js-flags=\"--jitless --no-opt\" --disable-features=X --disable-gpu ")
        << none << none << true
        << QByteArray("  --renderer-process-limit=4   --js-flags=\"--jitless --no-opt\" --disable-features=X --disable-gpu ")
        << QByteArray("software") << QByteArray("none");
    // A limit flag with no =value still counts as set, so only the script and feature defaults are
    // appended.
    QTest::newRow("a bare limit flag counts")
        << QByteArray("--renderer-process-limit") << none << none << true
        << QByteArray("--renderer-process-limit --js-flags=\"--wasm-lazy-compilation --liftoff-only\" "
                      "--disable-features=AudioServiceOutOfProcess")
        << none << none;
}

void tst_engineoptions::merge()
{
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, backend);
    QFETCH(QByteArray, gl);
    QFETCH(bool, baseline);
    QFETCH(QByteArray, wantflags);
    QFETCH(QByteArray, wantbackend);
    QFETCH(QByteArray, wantgl);
    // The braced list fills the input in the order flags, backend, integration, matching the three
    // columns above.
    const engineoptions merged = engineoptionsfor({flags, backend, gl}, baseline);
    QCOMPARE(merged.chromiumflags, wantflags);
    QCOMPARE(merged.quickbackend, wantbackend);
    QCOMPARE(merged.glintegration, wantgl);
}

namespace {
// A QtMessageHandler is a plain function pointer and cannot capture, so the messages it receives
// are collected in this namespace-level list.
QStringList heard;
void listen(QtMsgType, const QMessageLogContext &, const QString &message)
{
    heard << message;
}
} // namespace

void tst_engineoptions::withoutglquiet()
{
    // The two notices that follow from turning OpenGL off go nowhere;
    // everything else, warnings with the same words inside included, goes on.
    const QtMessageHandler before = qInstallMessageHandler(listen);
    // Called after listen is in place; the expected list below requires that the messages it lets
    // through still arrive at listen.
    quietwithoutgl();
    qWarning("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled");
    qWarning("No suitable graphics backend found");
    qWarning("No suitable graphics backend found, and more");
    qInfo("No suitable graphics backend found");
    qWarning("a warning of our own");
    // Puts back the handler from before listen, so later output goes to the terminal again.
    qInstallMessageHandler(before);
    // Gone: the XCB context warning and the exact-text warning. Kept, in order: the longer warning
    // that only begins with the same words, the info-level message with identical text, and the
    // unrelated warning.
    QCOMPARE(heard, QStringList({"No suitable graphics backend found, and more", "No suitable graphics backend found",
                                 "a warning of our own"}));
}

// No QApplication is built; neither test needs one.
QTEST_APPLESS_MAIN(tst_engineoptions)

#include "tst_engineoptions.moc"
