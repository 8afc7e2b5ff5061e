/*
 * Table-driven tests of the connection rules, run against a FakeInternet that logs each query as
 * text and a FakePrompts that records boxes and is told its next answer. Each row fixes the fake's
 * state and expects both the returned outcome and the exact log, so the order and number of
 * queries are part of what is checked.
 */
#include "connection/internetrules.h"
#include "support/fakeinternet.h"
#include "support/fakeprompts.h"
#include "support/hangupcases.h"

#include <QTest>
#include <QTimer>

// The decisions around the connection: the check before a log-on and the hang-up offer at exit.
class TestInternetRules : public QObject {
    Q_OBJECT

private slots:
    void checkBeforeLogOn_data();
    void checkBeforeLogOn();
    void offerAtExit_data();
    void offerAtExit();
};

// Lets the enum serve as a QTest data column and be compared by QCOMPARE.
Q_DECLARE_METATYPE(InternetCheck)

void TestInternetRules::checkBeforeLogOn_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("modem");
    QTest::addColumn<bool>("dialSucceeds");
    QTest::addColumn<bool>("closedWhileDialling");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<InternetCheck>("result");

    // Short names for the entries FakeInternet writes into its call log.
    const QString c = QStringLiteral("connected?"), m = QStringLiteral("modem?"),
                  d = QStringLiteral("dial");
    // Every row queries the connection first and then the modem; only an offline machine with a
    // modem dials.
    QTest::newRow("network") << true << false << true << false << QStringList{c, m}
                             << InternetCheck::Online;
    QTest::newRow("modem line up")
        << true << true << true << false << QStringList{c, m} << InternetCheck::Online;
    // What the connect then meets is the session's business.
    QTest::newRow("offline, no modem")
        << false << false << true << false << QStringList{c, m} << InternetCheck::Online;
    QTest::newRow("dial succeeds")
        << false << true << true << false << QStringList{c, m, d} << InternetCheck::Dialed;
    QTest::newRow("dial fails") << false << true << false << false << QStringList{c, m, d}
                                << InternetCheck::Failed;
    // The program closing ends the dial: the log-on ends too, without a word.
    QTest::newRow("dial ended by closing")
        << false << true << true << true
        << QStringList{c, m, d, QStringLiteral("cancel"), QStringLiteral("dial ended")}
        << InternetCheck::Failed;
}

void TestInternetRules::checkBeforeLogOn() {
    QFETCH(bool, connected);
    QFETCH(bool, modem);
    QFETCH(bool, dialSucceeds);
    QFETCH(bool, closedWhileDialling);
    QFETCH(QStringList, calls);
    QFETCH(InternetCheck, result);

    FakeInternet internet;
    internet.connected = connected;
    internet.modem = modem;
    internet.dialSucceeds = dialSucceeds;
    // The dial is made to last a minute so it is still running when the timer cancels it after 50
    // ms; since the check is one blocking call, the timer can only fire if the dial keeps events
    // flowing.
    if (closedWhileDialling) {
        internet.dialWaitMs = 60000;
        QTimer::singleShot(50, this, [&internet] { internet.CancelWait(); });
    }
    FakePrompts prompts;
    QCOMPARE(EnsureInternetForLogOn(internet, prompts), result);

    QCOMPARE(internet.calls, calls);
    // An ordinary failure is reported in one error box; a dial ended by closing shows none, and
    // neither does any success.
    if (result == InternetCheck::Failed && !closedWhileDialling) {
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].text, QStringLiteral("Keine Verbindung ins Internet!"));
        QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(prompts.shown[0].buttons, Prompts::Buttons::Ok);
    } else {
        QVERIFY(prompts.shown.isEmpty());
    }
}

void TestInternetRules::offerAtExit_data() {
    AddHangUpCases();
}

void TestInternetRules::offerAtExit() {
    QFETCH(HangUpCase, hangUp);
    // The binding order must match the field order of HangUpCase.
    const auto [modem, connected, hangUpRequested, dialedByProgram, commandLineSession, asked] =
        hangUp;

    // The bare decision is checked first, then the whole exit flow must agree with it.
    QCOMPARE(
        ShouldOfferHangUp(modem, connected, hangUpRequested, dialedByProgram, commandLineSession),
        asked);

    // Both answers are tried; when no box is shown, the queued answer goes unused and the calls
    // must not change.
    for (const Prompts::Answer answer : {Prompts::Answer::Yes, Prompts::Answer::No}) {
        FakeInternet internet;
        internet.modem = modem;
        internet.connected = connected;
        FakePrompts prompts;
        prompts.answerNext(answer);
        OfferHangUpAtExit(internet, prompts, hangUpRequested, dialedByProgram, commandLineSession);

        // Both queries on every exit, the modem query first; the hang-up only on Yes.
        QStringList calls{QStringLiteral("modem?"), QStringLiteral("connected?")};
        if (asked && answer == Prompts::Answer::Yes)
            calls << QStringLiteral("hangup");
        QCOMPARE(internet.calls, calls);
        // Exactly one question box when the offer is made, none otherwise.
        QCOMPARE(prompts.shown.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(prompts.shown[0].text,
                     QStringLiteral("Soll die Internetverbindung beendet werden?"));
            QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Question);
            QCOMPARE(prompts.shown[0].buttons, Prompts::Buttons::YesNo);
        }
    }
}

QTEST_GUILESS_MAIN(TestInternetRules)
#include "tst_internetrules.moc"
