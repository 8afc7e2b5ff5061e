/*
 * Checks the reply time-out that counts seconds of waiting through Tick(): the list of nine minute
 * entries, the position read from the stored setting, the progress bar's maximum and value, and
 * the abort message given when the count reaches the chosen minutes. TimeoutRig builds the
 * time-out over a PopSession with two callbacks, one collecting abort messages and one copying the
 * shown state into a ShownWait on each reported change. Each TimeoutRig test calls
 * FillTimeOutList() first, which fills the list and selects the entry; StartReplyTimer() begins a
 * count and Tick() advances it. One test goes through SessionRig to see when a changed choice is
 * stored.
 */
#include "session/popsession.h"
#include "session/replytimeout.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/sessionrig.h"

#include <QTest>

namespace {

// What a window would show of the wait: taken afresh whenever the time-out reports a change,
// so a change it fails to report is left unseen here.
struct ShownWait {
    bool tickRunning = false;
    int tickBarMaximum = 0;
    int tickBarValue = 0;
    bool tickBarOutOfRange = false;
    QStringList timeOutEntries;
    int timeOutPosition = -1;
};

// Members are built in declaration order, so pop, window and aborts exist before timeout's
// constructor receives pop and the two lambdas that write into them.
struct TimeoutRig {
    TimeoutRig()
        : timeout(
              pop, [this](const QString& m) { aborts << m; }, [this] { show(); }) {}

    void show() {
        // Reads every shown value afresh on each reported change, so window holds what the last
        // report showed.
        window.tickRunning = timeout.Running();
        window.tickBarMaximum = timeout.BarMaximum();
        window.tickBarValue = timeout.BarValue();
        // A real progress bar ignores values outside its range; here that is a fault to see.
        if (window.tickBarValue < 0 || window.tickBarValue > window.tickBarMaximum)
            window.tickBarOutOfRange = true;
        window.timeOutEntries = timeout.Entries();
        window.timeOutPosition = timeout.Position();
    }

    PopSession pop;
    ShownWait window;
    QStringList aborts;
    ReplyTimeout timeout;
};

} // namespace

class TestReplyTimeout : public QObject {
    Q_OBJECT

private slots:
    // Removes the stored time-out before each test, so a test starts from the default entry unless
    // it stores one.
    void init() { KVSAMMLUNG::DeleteSettingValue(SettingKeys::TIMEOUT); }

    void durationText_data();
    void durationText();
    void storedPositionSelectsEntry_data();
    void storedPositionSelectsEntry();
    void sixtiethTickWithOneMinute();
    void eachCommandRestartsTheCount();
    void newChoiceCountsAtTheNextTick();
    void choiceOutsideTheListIsIgnored();
    void loweredLimitKeepsTheBarInRange();
    void lostFocusStoresOnlyWhenReady();
    void ticksWhileIdleDoNothing();
};

void TestReplyTimeout::storedPositionSelectsEntry_data() {
    QTest::addColumn<QString>("stored"); // empty: nothing stored
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("barMaximum");

    // Positions run 0 to 8, each entry position + 1 minutes and the bar maximum 60 per minute: 8
    // gives 9 minutes and 540. A value outside 0..8 or not a number falls back to position 1, two
    // minutes; blanks around a number are ignored.
    QTest::newRow("nothing stored") << QString() << 1 << 120;
    QTest::newRow("0") << "0" << 0 << 60;
    QTest::newRow("8") << "8" << 8 << 540;
    QTest::newRow("9") << "9" << 1 << 120;
    QTest::newRow("-1") << "-1" << 1 << 120;
    QTest::newRow("not a number") << "drei" << 1 << 120;
    QTest::newRow("blanks around") << " 4 " << 4 << 300;
}

void TestReplyTimeout::storedPositionSelectsEntry() {
    QFETCH(QString, stored);
    QFETCH(int, position);
    QFETCH(int, barMaximum);

    if (!stored.isEmpty())
        KVSAMMLUNG::SaveSettingValue(SettingKeys::TIMEOUT, stored);
    TimeoutRig rig;
    rig.timeout.FillTimeOutList();
    QCOMPARE(rig.window.timeOutEntries, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    QCOMPARE(rig.window.timeOutPosition, position);
    QCOMPARE(rig.timeout.TimeOutMinutes(), position + 1);
    QCOMPARE(rig.window.tickBarMaximum, barMaximum);
    QCOMPARE(rig.window.tickBarValue, 0);
}

void TestReplyTimeout::sixtiethTickWithOneMinute() {
    TimeoutRig rig;
    rig.timeout.FillTimeOutList();
    rig.timeout.SetTimeOutPosition(0);
    rig.timeout.ResetTickBar();
    rig.timeout.StartReplyTimer();
    QVERIFY(rig.window.tickRunning);
    // With one minute the limit is 60 ticks; the first 59 each move the bar one step and abort
    // nothing.
    for (int i = 1; i < 60; ++i) {
        rig.timeout.Tick();
        QCOMPARE(rig.window.tickBarValue, i);
    }
    QVERIFY(rig.aborts.isEmpty());
    // The 60th tick reaches the limit: one abort message, the timer stops and the bar goes back to
    // 0.
    rig.timeout.Tick();
    QCOMPARE(rig.aborts,
             QStringList{"Keine Antwort seit 1 Minute(n). Die Verbindung wird daher abgebrochen."});
    QVERIFY(!rig.window.tickRunning);
    QCOMPARE(rig.window.tickBarValue, 0);
    QCOMPARE(rig.pop.WaitSeconds, 60); // kept after the stop
}

void TestReplyTimeout::eachCommandRestartsTheCount() {
    TimeoutRig rig;
    rig.timeout.FillTimeOutList(); // "2": 120 seconds
    // Five commands of 119 ticks each, 595 in all: StartReplyTimer() starts the count at zero
    // again, so no wait reaches the 120-second limit.
    for (int command = 0; command < 5; ++command) {
        rig.timeout.StartReplyTimer();
        for (int i = 0; i < 119; ++i)
            rig.timeout.Tick();
    }
    QVERIFY(rig.aborts.isEmpty());
    QCOMPARE(rig.pop.WaitSeconds, 119);
}

void TestReplyTimeout::newChoiceCountsAtTheNextTick() {
    TimeoutRig rig;
    rig.timeout.FillTimeOutList();
    rig.timeout.StartReplyTimer();
    for (int i = 0; i < 70; ++i)
        rig.timeout.Tick();
    // The new limit of 60 applies at the next tick without the list losing focus; that tick makes
    // the count 71, past it, so it aborts with the one-minute message.
    rig.timeout.SetTimeOutPosition(0); // chosen during the wait, before the list loses focus
    rig.timeout.Tick();
    QCOMPARE(rig.aborts.size(), 1);
    QVERIFY(rig.aborts[0].startsWith(QStringLiteral("Keine Antwort seit 1 Minute(n).")));
}

void TestReplyTimeout::choiceOutsideTheListIsIgnored() {
    TimeoutRig rig;
    rig.timeout.FillTimeOutList();
    rig.timeout.StartReplyTimer();
    // Positions below 0 and from 9 up are no entries; the choice and the two-minute limit stay, so
    // 119 ticks still abort nothing.
    for (const int position : {-1, 9, 100})
        rig.timeout.SetTimeOutPosition(position);
    QCOMPARE(rig.window.timeOutPosition, 1);
    QCOMPARE(rig.timeout.TimeOutMinutes(), 2);
    for (int i = 0; i < 119; ++i)
        rig.timeout.Tick();
    QVERIFY(rig.aborts.isEmpty());
}

void TestReplyTimeout::loweredLimitKeepsTheBarInRange() {
    TimeoutRig rig;
    rig.timeout.FillTimeOutList();
    rig.timeout.StartReplyTimer();
    for (int i = 0; i < 100; ++i)
        rig.timeout.Tick();
    rig.timeout.SetTimeOutPosition(0);
    rig.timeout.TimeOutListLostFocus(false); // maximum 60 while 100 seconds have passed
    QCOMPARE(rig.window.tickBarMaximum, 60);
    // This tick reaches the lowered limit and aborts; show() runs on each reported change, so a
    // bar value above 60 at any point would have set the flag.
    rig.timeout.Tick();
    QVERIFY(!rig.window.tickBarOutOfRange);
    QCOMPARE(rig.aborts.size(), 1);
}

// Through the session, as the window drives it: the user's choice, then the list's lost focus.
void TestReplyTimeout::lostFocusStoresOnlyWhenReady() {
    SessionRig rig;
    QCOMPARE(rig.window.timeOutPosition, 1);
    // The choice changes the shown position at once, the bar maximum only when the list loses
    // focus: then 420, seven minutes of 60 seconds.
    rig.window.selectTimeOutEntry(6);
    QCOMPARE(rig.window.timeOutPosition, 6);
    QCOMPARE(rig.window.tickBarMaximum, 120); // until the list loses the focus
    rig.session.TimeOutListLostFocus();
    // Before MarkTimeOutReady() the lost focus stores nothing, so the lookup returns its default
    // -1 as text.
    QCOMPARE(KVSAMMLUNG::GetSettingValue(SettingKeys::TIMEOUT, -1), QStringLiteral("-1"));
    QCOMPARE(rig.window.tickBarMaximum, 420);

    rig.session.MarkTimeOutReady();
    rig.session.TimeOutListLostFocus();
    QCOMPARE(KVSAMMLUNG::GetSettingValue(SettingKeys::TIMEOUT, -1), QStringLiteral("6"));
}

void TestReplyTimeout::ticksWhileIdleDoNothing() {
    TimeoutRig rig;
    rig.timeout.FillTimeOutList();
    // Without StartReplyTimer() no wait is running, so even 500 ticks leave the count at zero.
    for (int i = 0; i < 500; ++i)
        rig.timeout.Tick();
    QVERIFY(rig.aborts.isEmpty());
    QCOMPARE(rig.pop.WaitSeconds, 0);
}

// How long an incomplete reply kept arriving, as its message names it.
void TestReplyTimeout::durationText_data() {
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("text");
    // Under a second still reads as one second; above that, seconds and minutes are cut down to
    // whole units, so 45999 ms is 45 seconds and 119999 ms one minute, singular or plural as the
    // number needs.
    QTest::newRow("under a second") << qint64(300) << "1 Sekunde";
    QTest::newRow("seconds") << qint64(45999) << "45 Sekunden";
    QTest::newRow("one minute") << qint64(119999) << "1 Minute";
    QTest::newRow("minutes") << qint64(10 * 60000 + 500) << "10 Minuten";
}

void TestReplyTimeout::durationText() {
    QFETCH(qint64, milliseconds);
    QTEST(ReplyTimeout::DurationText(milliseconds), "text");
}

QTEST_GUILESS_MAIN(TestReplyTimeout)
#include "tst_replytimeout.moc"
