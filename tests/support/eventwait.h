#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include <functional>

// Runs the event loop until done() holds or the time is up, looking at done() after every
// batch of events. Unlike QTRY_VERIFY and QTest::qWaitFor it never sleeps between looks, so a
// conversation over loopback runs at the pace of its events rather than of a polling step.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake; // ends the wait for events when the time is up
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return false;
        // A timer may fire a little early: then it is started again for the rest.
        if (!wake.isActive())
            wake.start(int(remaining));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// QTRY_VERIFY and QTRY_COMPARE on WaitUntil: a failure reports the values as QVERIFY and
// QCOMPARE do.
#define WAIT_VERIFY(expr)                                                                          \
    do {                                                                                           \
        WaitUntil([&] { return bool(expr); });                                                     \
        QVERIFY(expr);                                                                             \
    } while (false)

#define WAIT_COMPARE(actual, expected)                                                             \
    do {                                                                                           \
        WaitUntil([&] { return (actual) == (expected); });                                         \
        QCOMPARE(actual, expected);                                                                \
    } while (false)
