// A session resting with its list: the keep-alive NOOP that keeps it open, a user action asked
// for while that NOOP is answered, and the message when the server ends the session anyway.
#include "session/session.h"
#include "support/fakemailbox.h"
#include "support/sessionrig.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Drives a Session through a SessionRig against a FakeMailbox of four messages, sizes 10, 20, 30
// and 40, each with one Subject header "Nummer n". The rig's socket keeps every command the
// session sent and takes server replies through inject, so each test plays the server by hand,
// either with Converse for a whole log-on or with ConnectSession, the greeting and AnswerAll. The
// keep-alive is observed by setting a short interval and counting sent NOOP lines with noops.
// WaitUntil waits for a condition while timers run, and qWait lets time pass to show that nothing
// went out.
FakeMailbox mailbox() {
    FakeMailbox box;
    for (int n = 1; n <= 4; ++n)
        box.messages.append({10 * n, QStringLiteral("Subject: Nummer %1\r\n").arg(n), {}});
    return box;
}

// Counts exact "NOOP\r\n" entries in the whole sent list, so each keep-alive adds one and the
// tests can compare it with a round number.
int noops(const SessionRig& rig) {
    return int(rig.socket.sent.count(QStringLiteral("NOOP\r\n")));
}

} // namespace

class TestSessionRest : public QObject {
    Q_OBJECT

private slots:
    void noopKeepsTheRestingSessionOpen();
    void noNoopWhileAReplyIsAwaited();
    void actionDuringTheNoopRunsAfterIt_data();
    void actionDuringTheNoopRunsAfterIt();
    void serverEndingTheSessionTellsWhatIsLost_data();
    void serverEndingTheSessionTellsWhatIsLost();
};

void TestSessionRest::noopKeepsTheRestingSessionOpen() {
    SessionRig rig;
    // The four-minute default is checked first, then cut to 100 ms so the rounds below come
    // quickly.
    QCOMPARE(Session::DefaultKeepAliveInterval, std::chrono::milliseconds(4min));
    rig.session.SetKeepAliveInterval(100ms);
    FakeMailbox box = mailbox();
    Converse(rig, box);
    rig.list.SetChecked(2, true);
    const QStringList rows = rig.rows();

    // Three rounds show the timer starts again after each +OK: NOOP number round goes out, is
    // awaited, is answered, and the session is back at rest.
    for (int round = 1; round <= 3; ++round) {
        QVERIFY(WaitUntil([&] { return noops(rig) == round; }));
        QVERIFY(rig.session.ReplyAwaited());
        QVERIFY(rig.log.text().endsWith(QStringLiteral("--> SEND(1009): NOOP\r\n")));
        rig.socket.inject(QStringLiteral("+OK\r\n"));
        QVERIFY(!rig.session.ReplyAwaited());
        QVERIFY(rig.session.Display().atRest);
    }
    // Neither the rows nor the mark on row 2 changed through the three NOOPs.
    QCOMPARE(rig.rows(), rows);
    QVERIFY(rig.window.buttonEnabled.value(1));
    QVERIFY(rig.prompts.shown.isEmpty());

    // A refused NOOP ends the session like any refused command.
    QVERIFY(WaitUntil([&] { return noops(rig) == 4; }));
    rig.socket.inject(QStringLiteral("-ERR Disconnected for inactivity.\r\n"));
    QVERIFY(rig.expectAbortState());
    QVERIFY(rig.prompts.lastText().startsWith(
        QStringLiteral("Der Server hat den Befehl NOOP abgelehnt, mit dem die ruhende Verbindung "
                       "offen gehalten wird.")));
}

// The interval counts at rest only: a reply that is awaited longer than it gets no NOOP between.
void TestSessionRest::noNoopWhileAReplyIsAwaited() {
    SessionRig rig;
    rig.session.SetKeepAliveInterval(50ms);
    FakeMailbox box = mailbox();
    rig.session.ConnectSession();
    rig.socket.inject(box.greeting);
    // Four 50 ms intervals pass while CAPA is awaited, which is not rest, so no NOOP may go out.
    QTest::qWait(200); // the CAPA is awaited
    rig.socket.inject(box.reply(QStringLiteral("CAPA")));
    AnswerAll(rig, box, 1);
    QVERIFY(rig.session.Record().ListComplete);
    rig.session.RequestPreview(QStringLiteral("3"));
    // Six more intervals pass while TOP 3 200 is awaited; the count stays 0 and TOP is still the
    // last command sent.
    QTest::qWait(300);
    QCOMPARE(noops(rig), 0);
    QCOMPARE(rig.lastSent(), QStringLiteral("TOP 3 200\r\n"));
    rig.socket.inject(box.reply(QStringLiteral("TOP 3 200")));
    // Only after the TOP reply does the session rest, and the timer then sends the first NOOP.
    QVERIFY(WaitUntil([&] { return noops(rig) == 1; }));
}

void TestSessionRest::actionDuringTheNoopRunsAfterIt_data() {
    QTest::addColumn<bool>("deletion");
    QTest::newRow("preview") << false;
    QTest::newRow("deletion") << true;
}

// A user who acts while the NOOP is on its way sees no "please wait": the action follows it.
void TestSessionRest::actionDuringTheNoopRunsAfterIt() {
    QFETCH(bool, deletion);

    SessionRig rig;
    rig.session.SetKeepAliveInterval(50ms);
    FakeMailbox box = mailbox();
    Converse(rig, box);
    rig.list.SetChecked(2, true);
    QVERIFY(WaitUntil([&] { return noops(rig) == 1; }));
    // With a one-hour interval no second keep-alive can come, so whatever is sent next belongs to
    // the user's action.
    rig.session.SetKeepAliveInterval(1h);
    if (deletion) {
        rig.prompts.answerNext(Prompts::Answer::Yes);
        rig.session.RequestDeletion();
    } else {
        rig.session.RequestPreview(QStringLiteral("2"));
    }
    // While the NOOP is awaited the action neither prompts nor sends; NOOP stays the last command.
    QVERIFY(rig.prompts.shown.isEmpty());
    QCOMPARE(rig.lastSent(), QStringLiteral("NOOP\r\n"));
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    // Once the +OK arrives, a preview sends TOP 2 200 and waits for it, while a deletion is
    // expected to have a NOOP awaiting its reply again.
    const QString next = deletion ? QStringLiteral("NOOP\r\n") : QStringLiteral("TOP 2 200\r\n");
    QVERIFY(WaitUntil([&] {
        return rig.socket.sent.size() > 0 && rig.lastSent() == next && rig.session.ReplyAwaited();
    }));
    if (deletion) {
        // The deletion's confirmation appears only now, after the first NOOP was answered.
        QCOMPARE(rig.prompts.shown.size(), 1);
        QCOMPARE(rig.prompts.lastText(), QStringLiteral("Alle markierten Nachrichten löschen?"));
        // The answers start at the last sent command, and the deletion must reach DELE 2 for the
        // row marked earlier.
        AnswerAll(rig, box, int(rig.socket.sent.size()) - 1);
        QVERIFY(rig.socket.sent.contains(QStringLiteral("DELE 2\r\n")));
    }
}

void TestSessionRest::serverEndingTheSessionTellsWhatIsLost_data() {
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<QString>("text");

    // Every row ends with this hint on how to go on; only the part about the marks differs.
    const QString tail = QStringLiteral("\r\rUm weiterzuarbeiten, melden Sie sich erneut an („Bei "
                                        "POP3-Server anmelden“).");
    QTest::newRow("nothing marked")
        << QList<int>{} << QStringLiteral("Der POP3-Server hat die Verbindung beendet.") + tail;
    QTest::newRow("one marked") << QList<int>{3}
                                << QStringLiteral("Der POP3-Server hat die Verbindung beendet. "
                                                  "Ihre Markierungen (1 Nachricht) gelten damit "
                                                  "nicht mehr: Der Server hat nichts gelöscht, "
                                                  "und nach einer neuen Anmeldung markieren Sie "
                                                  "die Nachrichten noch einmal.") +
                                       tail;
    QTest::newRow("three marked") << QList<int>{1, 2, 4}
                                  << QStringLiteral("Der POP3-Server hat die Verbindung beendet. "
                                                    "Ihre Markierungen (3 Nachrichten) gelten "
                                                    "damit nicht mehr: Der Server hat nichts "
                                                    "gelöscht, und nach einer neuen Anmeldung "
                                                    "markieren Sie die Nachrichten noch einmal.") +
                                         tail;
}

// The idle farewell of a server: the log and status say it, and a message box names the marks
// that are lost and how to go on.
void TestSessionRest::serverEndingTheSessionTellsWhatIsLost() {
    QFETCH(QList<int>, marked);
    QFETCH(QString, text);

    SessionRig rig;
    FakeMailbox box = mailbox();
    Converse(rig, box);
    for (int row : marked)
        rig.list.SetChecked(row, true);
    rig.socket.inject(QStringLiteral("-ERR Disconnected for inactivity.\r\n"));
    // The -ERR alone shows nothing; the message box comes only when the connection drops.
    QVERIFY(rig.prompts.shown.isEmpty());
    rig.socket.dropConnection();

    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown.last().icon, Prompts::Icon::Information);
    QCOMPARE(rig.prompts.lastText(), text);
    QCOMPARE(rig.window.status, QStringLiteral(" Verbindung vom Server beendet"));
    QVERIFY(rig.window.buttonEnabled.value(0));
    QVERIFY(!rig.window.buttonEnabled.value(1));
    // The marks stay visible until the next log-on.
    for (int row : marked)
        QVERIFY(rig.list.IsChecked(row));
    // No keep-alive follows once the session has ended.
    QTest::qWait(50);
    QCOMPARE(noops(rig), 0);
}

QTEST_GUILESS_MAIN(TestSessionRest)
#include "tst_sessionrest.moc"
