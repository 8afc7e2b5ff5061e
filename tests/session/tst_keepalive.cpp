// The keep-alive on its own: when a user's action is held for the NOOP's reply, that it runs
// once and only from the event loop, that a dropped connection forgets it, and that the NOOP goes
// out only while the session still rests when the interval has passed.
#include "session/keepalive.h"
#include "session/popsession.h"
#include "session/replytimeout.h"
#include "session/steps.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

struct KeepAliveRig {
    KeepAliveRig()
        : timeout(
              pop, [](const QString&) {}, [] {})
        , keepAlive(
              pop, timeout, [this] { return resting; }, [this] { ++noops; }) {}

    // A NOOP has gone out and its reply is awaited.
    void noopAwaited() {
        pop.Step = StepKeepAlive;
        timeout.StartReplyTimer();
    }

    PopSession pop;
    ReplyTimeout timeout;
    bool resting = false;
    int noops = 0;
    KeepAlive keepAlive;
};

} // namespace

class TestKeepAlive : public QObject {
    Q_OBJECT

private slots:
    void actionHeldOnlyWhileTheNoopIsAnswered_data();
    void actionHeldOnlyWhileTheNoopIsAnswered();
    void heldActionRunsOnceAfterTheReply();
    void droppedConnectionForgetsTheHeldAction();
    void noopOnlyWhileStillResting();
};

void TestKeepAlive::actionHeldOnlyWhileTheNoopIsAnswered_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("awaited");
    QTest::addColumn<bool>("held");

    QTest::newRow("noop awaited") << StepKeepAlive << true << true;
    QTest::newRow("noop answered") << StepKeepAlive << false << false;
    QTest::newRow("preview awaited") << StepPreview << true << false;
}

// Any other reply awaited is the session's to refuse, with its "please wait".
void TestKeepAlive::actionHeldOnlyWhileTheNoopIsAnswered() {
    QFETCH(int, step);
    QFETCH(bool, awaited);
    QFETCH(bool, held);

    KeepAliveRig rig;
    rig.pop.Step = step;
    if (awaited)
        rig.timeout.StartReplyTimer();
    int runs = 0;
    QCOMPARE(rig.keepAlive.Defer([&] { ++runs; }), held);
    rig.keepAlive.Answered();
    QTest::qWait(10);
    QCOMPARE(runs, held ? 1 : 0);
}

// Answered() runs inside the step machine's handling of the reply: the action waits until that
// has returned, and a second reply finds nothing held.
void TestKeepAlive::heldActionRunsOnceAfterTheReply() {
    KeepAliveRig rig;
    rig.noopAwaited();
    int runs = 0;
    QVERIFY(rig.keepAlive.Defer([&] { ++runs; }));
    rig.keepAlive.Answered();
    QCOMPARE(runs, 0);
    QTRY_COMPARE(runs, 1);
    rig.keepAlive.Answered();
    QTest::qWait(10);
    QCOMPARE(runs, 1);
}

void TestKeepAlive::droppedConnectionForgetsTheHeldAction() {
    KeepAliveRig rig;
    rig.noopAwaited();
    int runs = 0;
    QVERIFY(rig.keepAlive.Defer([&] { ++runs; }));
    rig.keepAlive.Forget();
    rig.keepAlive.Answered();
    QTest::qWait(10);
    QCOMPARE(runs, 0);
}

// The interval runs from the start of a rest; a rest that ended before it passed sends nothing,
// even when no Follow() stopped it.
void TestKeepAlive::noopOnlyWhileStillResting() {
    KeepAliveRig rig;
    QCOMPARE(KeepAlive::DefaultInterval, std::chrono::milliseconds(4min));
    rig.keepAlive.SetInterval(20ms);
    rig.keepAlive.Follow();
    QTest::qWait(60);
    QCOMPARE(rig.noops, 0);

    rig.resting = true;
    rig.keepAlive.Follow();
    QTRY_COMPARE(rig.noops, 1);

    rig.keepAlive.Follow();
    rig.resting = false;
    QTest::qWait(60);
    QCOMPARE(rig.noops, 1);

    rig.resting = true;
    rig.keepAlive.Follow();
    rig.resting = false;
    rig.keepAlive.Follow();
    rig.resting = true;
    QTest::qWait(60);
    QCOMPARE(rig.noops, 1);
}

QTEST_GUILESS_MAIN(TestKeepAlive)
#include "tst_keepalive.moc"
