#pragma once

#include "tests/testmain.h"
#include "web/flashcontrol.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

namespace webtest {

// Lets time pass with the event loop running, for checks that something
// does not happen.
inline void run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until COND holds or TIMEOUTMS pass. QTest::qWait and
// the QTRY macros sleep between rounds of events; the web engine's many
// round trips through the GUI thread then take seconds instead of
// milliseconds.
template <typename Cond>
bool waitfor(Cond cond, int timeoutms)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > timeoutms)
            return false;
        run(5);
    }
    return true;
}

} // namespace webtest

#define WAIT_VERIFY(cond, timeout)                                                                 \
    QVERIFY2(webtest::waitfor([&] { return bool(cond); }, timeout), #cond)

#define WAIT_COMPARE(actual, expected, timeout)                                                    \
    do {                                                                                           \
        webtest::waitfor([&] { return (actual) == (expected); }, timeout);                         \
        QCOMPARE(actual, expected);                                                                \
    } while (false)

// The player's URL scheme has to be known before the application exists,
// so web tests bring their own main.
#define SUNNYLEAF_WEBTEST_MAIN(TestClass)                                                          \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        registerflashscheme();                                                                     \
        QApplication app(argc, argv);                                                              \
        int result = 0;                                                                            \
        {                                                                                          \
            TestClass test;                                                                        \
            result = testmain::run(&test, argc, argv);                                             \
        }                                                                                          \
        return result;                                                                             \
    }
