#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QMessageLogContext>
#include <QMetaObject>
#include <QTest>
#include <QThread>

// The tests' main: QTest::qExec() with one difference. A message logged on
// another thread (a thumbnail loader, a saver, a download) reaches the test
// log from the main thread. Each time the test library writes a message it
// reads the current test's function and data tag, which the main thread
// clears between test functions without a lock; a loader's warning written
// at that moment read a tag already gone and crashed the whole test.
namespace testmain {

// The test library's own handler, which writes the log.
inline QtMessageHandler testlog = nullptr;

inline void frommainthread(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (type == QtFatalMsg || !app || QThread::currentThread() == app->thread()) {
        testlog(type, context, message);
        return;
    }
    // The context's strings need not outlive the call.
    const QByteArray file(context.file);
    const QByteArray function(context.function);
    const QByteArray category(context.category);
    const int line = context.line;
    QMetaObject::invokeMethod(
        app,
        [=] {
            const QMessageLogContext copy(file.isNull() ? nullptr : file.constData(), line,
                                          function.isNull() ? nullptr : function.constData(),
                                          category.isNull() ? nullptr : category.constData());
            testlog(type, copy, message);
        },
        Qt::QueuedConnection);
}

// Writes what other threads have logged so far: for a test that has joined a
// thread without running the event loop and expects the thread's messages.
inline void flushlog()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
}

inline int run(QObject *test, int argc, char **argv)
{
    // qInit() starts the log and puts its handler in place; ours goes above it.
    QTest::qInit(test, argc, argv);
    testlog = qInstallMessageHandler(frommainthread);
    const int result = QTest::qRun();
    // Messages still on their way are written before the log ends.
    flushlog();
    qInstallMessageHandler(testlog);
    QTest::qCleanup();
    return result;
}

} // namespace testmain

#define SUNNYLEAF_TEST_MAIN_WRAPPER(TestObject, ...)                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        __VA_ARGS__                                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return testmain::run(&tc, argc, argv);                                                     \
    }

// QTEST_MAIN and QTEST_GUILESS_MAIN with the main above.
#define SUNNYLEAF_TEST_MAIN(TestObject) SUNNYLEAF_TEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define SUNNYLEAF_TEST_GUILESS_MAIN(TestObject)                                                    \
    SUNNYLEAF_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
