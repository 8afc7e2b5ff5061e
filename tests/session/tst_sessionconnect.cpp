/*
 * Drives Session through SessionRig, whose fake socket, internet check, window, list, log and
 * prompts record what the session does, and checks the log-on, aborts, command logging, password
 * masking, connect failures and the published at-rest state. Each test builds its own Rig, calls
 * Session methods such as ConnectSession, AbortSession, SendCommand or DeleteMarked, feeds server
 * text in through rig.socket.inject and then compares what the fakes recorded. A FakeMailbox gives
 * the greeting and a reply to each command, so a listing can be replayed answer by answer.
 * Converse brings a rig to a complete list, as the checks after it show.
 */
#include "support/fakemailbox.h"
#include "support/sessionrig.h"

#include <QTest>

namespace {

using Rig = SessionRig;

// The 90 underscores and CRLF that each ConnectSession is expected to log, in black, ahead of its
// red connecting line.
const QString separator = QString(90, QLatin1Char('_')) + QStringLiteral("\r\n");

} // namespace

// QTest runs each private slot as one test, in declaration order; a slot ending in _data fills the
// rows for the slot of the same name without that suffix, which reads them with QFETCH.
class TestSessionConnect : public QObject {
    Q_OBJECT

private slots:
    void connectSessionPreparesWindowAndLog();
    void secondConnectAppendsToTheSameLog();
    void internetCheck_data();
    void internetCheck();
    void failedDialKeepsEverything();
    void abortSession();
    void abortWithoutMessageShowsNoBox();
    void sendCommandLogsAndSends();
    void passwordIsMasked_data();
    void passwordIsMasked();
    void immediateConnectFailure_data();
    void immediateConnectFailure();
    void connectFailureAfterDataIsIgnored();
    void dataBeforeAnyLogOnIsOnlyLogged();
    void atRestIsPublished();
};

// After a finished listing, a new ConnectSession must start over: the list emptied and unsorted,
// ListComplete off, Step 1000, button 0 off, and the old socket closed before the new connect to
// mailhost:110.
void TestSessionConnect::connectSessionPreparesWindowAndLog() {
    Rig rig;
    // A list read and sorted before: the new log-on starts it afresh.
    FakeMailbox box;
    box.messages = {{10, QStringLiteral("Subject: a\r\n"), {}}};
    Converse(rig, box);
    QVERIFY(rig.session.Record().ListComplete);
    QCOMPARE(rig.window.buttonEnabled[1], true);
    // Sorting is switched on only so that the check below can see ConnectSession switch it off
    // again.
    rig.list.SetSortingOn(true);
    const QString logBefore = rig.log.text();
    // Cleared so that the compare below sees only what ConnectSession does to the socket: close,
    // then connect.
    rig.socket.calls.clear();
    rig.session.ConnectSession();

    QCOMPARE(rig.window.windowCaption, QStringLiteral("Boxfeger - MAILHOST für ANNA"));
    QCOMPARE(rig.window.buttonEnabled[0], false);
    QCOMPARE(rig.window.buttonEnabled[1], true); // unchanged
    QCOMPARE(rig.session.Record().ListComplete, false);
    QCOMPARE(rig.session.Record().Step, 1000);
    QCOMPARE(rig.list.SortingOn(), false);
    QCOMPARE(rig.list.Count(), 0);
    QCOMPARE(rig.socket.calls,
             QStringList({QStringLiteral("close"), QStringLiteral("connect mailhost:110")}));
    QCOMPARE(rig.window.status, QStringLiteral(" Das Mailkonto wird eingelesen ..."));

    const QString connectLine = QStringLiteral("--> Connecting to mailhost, Port 110\r\n\r\n");
    // The old log stays in front; only the separator and the connect line are added, each in its
    // own colour.
    QVERIFY(rig.log.text().startsWith(logBefore));
    QCOMPARE(rig.log.text().mid(logBefore.size()), separator + connectLine);
    QCOMPARE(rig.log.colourAt(int(logBefore.size())), ProtocolLog::black());
    QCOMPARE(rig.log.colourAt(int(logBefore.size() + separator.size())), ProtocolLog::red());
    QVERIFY(rig.prompts.shown.isEmpty());
}

// Two log-ons on one rig share one log: the second adds its separator and a connect line with the
// port from SetAccount, 995, after everything the first wrote.
void TestSessionConnect::secondConnectAppendsToTheSameLog() {
    Rig rig;
    rig.session.ConnectSession();
    // The greeting gives the first session a received line, so its part of the log is more than a
    // bare connect.
    rig.socket.inject(QStringLiteral("+OK hi\r\n"));
    const QString first = rig.log.text();
    rig.session.SetAccount(
        {QStringLiteral("mailhost"), 995, QStringLiteral("anna"), QStringLiteral("geheim")});
    rig.session.ConnectSession();

    QVERIFY(first.startsWith(separator +
                             QStringLiteral("--> Connecting to mailhost, Port 110\r\n\r\n") +
                             QStringLiteral("<-- RECEIVED: +OK hi\r\n")));
    QVERIFY(rig.log.text().startsWith(first));
    QCOMPARE(rig.log.text().mid(first.size()),
             separator + QStringLiteral("--> Connecting to mailhost, Port 995\r\n\r\n"));
}

// Each row gives the fake's connected, modem and dial result, then the expected check calls,
// DialedByProgram and whether the log-on started. The dial is tried only when offline with a
// modem, and only its failure stops the log-on; offline without a modem still goes on to connect.
void TestSessionConnect::internetCheck_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("modem");
    QTest::addColumn<bool>("dialSucceeds");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("dialed");
    QTest::addColumn<bool>("started");

    // The call names the fake internet records, in the order the session is expected to ask.
    const QString c = QStringLiteral("connected?"), m = QStringLiteral("modem?"),
                  d = QStringLiteral("dial");
    QTest::newRow("network") << true << false << false << QStringList{c, m} << false << true;
    QTest::newRow("online via modem")
        << true << true << false << QStringList{c, m} << false << true;
    QTest::newRow("offline, no modem")
        << false << false << false << QStringList{c, m} << false << true;
    QTest::newRow("dial succeeds") << false << true << true << QStringList{c, m, d} << true << true;
    QTest::newRow("dial fails") << false << true << false << QStringList{c, m, d} << false << false;
}

// Started means Step reached 1000 and the socket was told to connect; a log-on that did not start
// must show exactly one error box with only an OK button.
void TestSessionConnect::internetCheck() {
    QFETCH(bool, connected);
    QFETCH(bool, modem);
    QFETCH(bool, dialSucceeds);
    QFETCH(QStringList, calls);
    QFETCH(bool, dialed);
    QFETCH(bool, started);

    Rig rig;
    rig.internet.connected = connected;
    rig.internet.modem = modem;
    rig.internet.dialSucceeds = dialSucceeds;
    rig.session.ConnectSession();

    QCOMPARE(rig.internet.calls, calls);
    QCOMPARE(rig.session.Record().DialedByProgram, dialed);
    QCOMPARE(rig.session.Record().Step == 1000, started);
    QCOMPARE(rig.socket.calls.contains(QStringLiteral("connect mailhost:110")), started);
    if (!started) {
        QCOMPARE(rig.prompts.shown.size(), 1);
        QCOMPARE(rig.prompts.shown[0].text, QStringLiteral("Keine Verbindung ins Internet!"));
        QCOMPARE(rig.prompts.shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(rig.prompts.shown[0].buttons, Prompts::Buttons::Ok);
    }
}

// A dial that fails on a second log-on must leave the first session's log, caption and socket
// calls alone, report the error in the status and enable button 0 again; DialedByProgram, set by
// the first dial, stays true.
void TestSessionConnect::failedDialKeepsEverything() {
    Rig rig;
    rig.internet.connected = false;
    rig.internet.modem = true;
    rig.internet.dialSucceeds = true;
    rig.session.ConnectSession();
    // An empty text aborts without a message box, as abortWithoutMessageShowsNoBox checks.
    rig.session.AbortSession(QString());
    const QString log = rig.log.text();
    const QString caption = rig.window.windowCaption;
    const QStringList socketCalls = rig.socket.calls;

    // The line dropped; this time the dial fails.
    rig.internet.connected = false;
    rig.internet.dialSucceeds = false;
    // Another user name, so that the caption compare below would notice if the failed log-on had
    // rewritten the window title.
    rig.session.SetAccount(
        {QStringLiteral("mailhost"), 110, QStringLiteral("berta"), QStringLiteral("geheim")});
    rig.session.ConnectSession();

    QCOMPARE(rig.session.Record().DialedByProgram, true);
    QCOMPARE(rig.log.text(), log);
    QCOMPARE(rig.window.windowCaption, caption);
    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
    QCOMPARE(rig.window.buttonEnabled[0], true);
    QCOMPARE(rig.socket.calls, socketCalls);
}

// An abort in the middle of a reply: the connection, buttons, status and prompt change, while
// Step, MessageIndex and the rows stay as the abort found them.
void TestSessionConnect::abortSession() {
    Rig rig;
    FakeMailbox box;
    // Seven messages of 10 to 70 octets with subjects 1 to 7.
    for (int n = 1; n <= 7; ++n)
        box.messages.append({10 * n, QStringLiteral("Subject: %1\r\n").arg(n), {}});
    Converse(rig, box);
    QCOMPARE(rig.window.buttonEnabled[1], true);
    // Read again, up to the first part of message 7's header.
    qsizetype answered = rig.socket.sent.size();
    rig.session.ConnectSession();
    rig.socket.inject(box.greeting);
    while (answered < rig.socket.sent.size() &&
           rig.socket.sent.last() != QStringLiteral("TOP 7 0\r\n"))
        rig.socket.inject(box.reply(rig.socket.sent[answered++]));
    // No line end, so the reply is unfinished and still sits in ReplyBuffer when the abort comes.
    rig.socket.inject(QStringLiteral("+OK part"));
    QCOMPARE(rig.session.Record().Step, 1004);
    QCOMPARE(rig.session.Record().MessageIndex, 7);
    const QStringList sent = rig.socket.sent;
    rig.session.AbortSession(QStringLiteral("Host antwortet nicht"));

    QCOMPARE(rig.socket.calls.last(), QStringLiteral("close"));
    // Equal to the copy taken before the abort: the session closed the socket without sending
    // anything more, QUIT included.
    QCOMPARE(rig.socket.sent, sent); // no QUIT
    QCOMPARE(rig.window.buttonEnabled[0], true);
    QCOMPARE(rig.window.buttonEnabled[1], false);
    QCOMPARE(rig.session.Record().ListComplete, true);
    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
    QVERIFY(!rig.window.tickRunning);
    // The record stays as the abort found it; only the gathered part of the reply goes.
    QCOMPARE(rig.session.Record().Step, 1004);
    QCOMPARE(rig.session.Record().MessageIndex, 7);
    QCOMPARE(rig.session.Record().ReplyBuffer, QString());
    // Seven rows remain even though the header reply for message 7 was cut short.
    QCOMPARE(rig.list.Count(), 7);
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown[0].icon, Prompts::Icon::Error);
    QCOMPARE(rig.prompts.shown[0].text, QStringLiteral("Host antwortet nicht"));
}

// An empty text skips the prompt but not the status line of an abort.
void TestSessionConnect::abortWithoutMessageShowsNoBox() {
    Rig rig;
    rig.session.ConnectSession();
    rig.session.AbortSession(QString());
    QVERIFY(rig.prompts.shown.isEmpty());
    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
}

// SendCommand logs with the current Step in brackets and writes to the socket at once, even before
// a greeting. The reply injected next is still taken as the greeting, after which the session
// sends a CAPA of its own under Step 1005, and SendNoop adds a NOOP.
void TestSessionConnect::sendCommandLogsAndSends() {
    Rig rig;
    rig.session.ConnectSession();
    const int start = int(rig.log.text().size());
    rig.session.SendCommand(QStringLiteral("CAPA\r\n"));
    rig.socket.inject(QStringLiteral("+OK hi\r\n")); // taken for the greeting: CAPA follows
    rig.session.SendNoop();

    QCOMPARE(rig.log.text().mid(start),
             QStringLiteral("--> SEND(1000): CAPA\r\n"
                            "<-- RECEIVED: +OK hi\r\n"
                            "     [ Verbindung zum Server steht ]\r\n\r\n"
                            "--> SEND(1005): CAPA\r\n"
                            "--> SEND(1005): NOOP\r\n"));
    // The first SEND line is red, like the connect line before it.
    QCOMPARE(rig.log.colourAt(start), ProtocolLog::red());
    QCOMPARE(rig.socket.sent, QStringList({QStringLiteral("CAPA\r\n"), QStringLiteral("CAPA\r\n"),
                                           QStringLiteral("NOOP\r\n")}));
    QVERIFY(rig.window.tickRunning);
}

// The case of the command word and extra blanks vary; each variant must still be logged as PASS
// <hidden>.
void TestSessionConnect::passwordIsMasked_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("PASS") << QStringLiteral("PASS geheim\r\n");
    QTest::newRow("Pass") << QStringLiteral("Pass geheim\r\n");
    QTest::newRow("pass") << QStringLiteral("pass geheim\r\n");
    QTest::newRow("blank password") << QStringLiteral("PASS  geheim \r\n");
}

void TestSessionConnect::passwordIsMasked() {
    QFETCH(QString, command);
    Rig rig;
    rig.session.ConnectSession();
    const int start = int(rig.log.text().size());
    rig.session.SendCommand(command);

    QCOMPARE(rig.log.text().mid(start), QStringLiteral("--> SEND(1000): PASS <hidden>\r\n"));
    // Checked over the whole log, not just the new part, so no earlier line carries the password
    // either.
    QVERIFY(!rig.log.text().contains(QStringLiteral("geheim")));
    // The socket still gets the command exactly as given, blanks and case included.
    QCOMPARE(rig.socket.sentText(), command);
}

// Each ConnectError is expected to produce its own reason text; the no-host row also gives Rig an
// empty host.
void TestSessionConnect::immediateConnectFailure_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");

    using E = Pop3Socket::ConnectError;
    QTest::newRow("no host") << QString() << int(E::NoHost)
                             << QStringLiteral("Es wurde kein Servername angegeben.");
    QTest::newRow("not found") << QStringLiteral("mailhost") << int(E::HostNotFound)
                               << QStringLiteral("Der Servername ist nicht bekannt.");
    QTest::newRow("refused") << QStringLiteral("mailhost") << int(E::Refused)
                             << QStringLiteral("Der Server hat die Verbindung abgelehnt.");
    QTest::newRow("unreachable") << QStringLiteral("mailhost") << int(E::Unreachable)
                                 << QStringLiteral(
                                        "Der Server ist über das Netzwerk nicht erreichbar.");
}

void TestSessionConnect::immediateConnectFailure() {
    QFETCH(QString, host);
    QFETCH(int, error);
    QFETCH(QString, reason);

    Rig rig(host);
    rig.session.ConnectSession();
    // The failure is reported after ConnectSession has already asked the socket to connect.
    rig.socket.failConnect(Pop3Socket::ConnectError(error));

    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
    QCOMPARE(rig.window.buttonEnabled[0], true);
    QCOMPARE(rig.session.Record().ListComplete, true);
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown[0].icon, Prompts::Icon::Error);
    // Host, port 110 and the reason make up the text, with a bare CR between the lead-in and the
    // reason.
    QCOMPARE(rig.prompts.shown[0].text, QStringLiteral("Keine Verbindung zum POP3-Server \"") +
                                            host + QStringLiteral("\", Port 110:\r") + reason);

    // A late second report of the same attempt changes nothing more.
    rig.socket.failConnect(Pop3Socket::ConnectError(error));
    QCOMPARE(rig.prompts.shown.size(), 1);
}

// Once the server has sent data, a later connect error is ignored: no prompt, and button 0 stays
// off as while a session runs.
void TestSessionConnect::connectFailureAfterDataIsIgnored() {
    Rig rig;
    rig.session.ConnectSession();
    rig.socket.inject(QStringLiteral("+OK ready\r\n"));
    rig.socket.failConnect(Pop3Socket::ConnectError::Other);
    QVERIFY(rig.prompts.shown.isEmpty());
    QCOMPARE(rig.window.buttonEnabled[0], false);
}

// With no log-on started, received data is only logged: nothing is sent, no prompt shows and Step
// stays 0.
void TestSessionConnect::dataBeforeAnyLogOnIsOnlyLogged() {
    Rig rig;
    rig.socket.inject(QStringLiteral("+OK surprise\r\n"));
    QCOMPARE(rig.log.text(), QStringLiteral("<-- RECEIVED: +OK surprise\r\n"));
    QVERIFY(rig.socket.sent.isEmpty());
    QVERIFY(rig.prompts.shown.isEmpty());
    QCOMPARE(rig.session.Record().Step, 0);
}

// The display says whether the session rests: no connection open, or the list complete and no
// reply awaited. It holds at every change the session publishes, through a log-on, the listing,
// the rest, a preview, a deletion pass and its abort.
void TestSessionConnect::atRestIsPublished() {
    Rig rig;
    const Session& session = rig.session;
    int published = 0;
    QStringList wrong; // the status texts of changes published with the wrong answer
    // Recomputes the rule from the session's own state at every displayChanged and keeps the
    // status text of each change that got it wrong, so a failure names the offending changes.
    QObject::connect(&rig.session, &Session::displayChanged, [&] {
        ++published;
        const bool resting =
            !session.ConnectionOpen() || (session.Record().ListComplete && !session.ReplyAwaited());
        if (session.Display().atRest != resting)
            wrong << session.Display().statusText;
    });
    QVERIFY(session.Display().atRest); // before any log-on

    FakeMailbox box;
    box.messages = {{10, QStringLiteral("Subject: a\r\n"), {}},
                    {20, QStringLiteral("Subject: b\r\n"), {}}};
    rig.session.ConnectSession();
    QVERIFY(!session.Display().atRest);
    rig.socket.inject(box.greeting);
    // sent.size() is read again on every pass, as each reply can make the session send more;
    // before each reply the display must say busy, and the awaited command is printed if not.
    for (qsizetype answered = 0; answered < rig.socket.sent.size(); ++answered) {
        QVERIFY2(!session.Display().atRest, qPrintable(rig.socket.sent[answered]));
        rig.socket.inject(box.reply(rig.socket.sent[answered]));
    }
    QCOMPARE(rig.list.Count(), 2);
    QVERIFY(session.ConnectionOpen());
    QVERIFY(session.Display().atRest);

    // A preview in two pieces: busy until its reply is whole, then at rest again.
    rig.session.RequestPreview(QStringLiteral("2"));
    QVERIFY(!session.Display().atRest);
    rig.socket.inject(QStringLiteral("+OK\r\nSubject: b\r\n"));
    QVERIFY(!session.Display().atRest);
    rig.socket.inject(QStringLiteral("\r\nText\r\n.\r\n"));
    QVERIFY(session.Display().atRest);

    // A deletion pass is busy, also between its replies; its abort closes the connection.
    rig.list.SetChecked(1, true);
    rig.session.DeleteMarked();
    // The pass sends NOOP first and DELE 1 only on its +OK; the -ERR to DELE ends the session, and
    // with no connection open the display must say at rest.
    QCOMPARE(rig.socket.sent.last(), QStringLiteral("NOOP\r\n"));
    QVERIFY(!session.Display().atRest);
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.socket.sent.last(), QStringLiteral("DELE 1\r\n"));
    QVERIFY(!session.Display().atRest);
    rig.socket.inject(QStringLiteral("-ERR no\r\n"));
    QVERIFY(!session.ConnectionOpen());
    QVERIFY(session.Display().atRest);

    // More than 20 publications show the slot ran through the whole sequence, so an empty list of
    // wrong ones proves something.
    QVERIFY(published > 20);
    QCOMPARE(wrong, QStringList());
}

QTEST_GUILESS_MAIN(TestSessionConnect)
#include "tst_sessionconnect.moc"
