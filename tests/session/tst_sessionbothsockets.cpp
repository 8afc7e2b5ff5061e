// Session behaviours that do not depend on the socket, run on both: on the fake socket, where
// FakePop3Server plays the script from the event loop, and on a real socket over loopback
// against ScriptedPop3Server. Each case is one row per socket; both play the same script and
// must end in the same state. The reply time-out is driven by calling Tick() directly.

#include "session/session.h"
#include "support/eventwait.h"
#include "support/fakepop3server.h"
#include "support/pop3script.h"
#include "support/sessionrig.h"
#include "support/tcpsessionrig.h"

#include <QSignalSpy>
#include <QtTest>

#include <type_traits>

Q_DECLARE_METATYPE(Pop3Script)

namespace {

const QString received = QStringLiteral("<-- RECEIVED: ");
const QString serverClosedText = QStringLiteral(
    "Der POP3-Server hat die Verbindung beendet, bevor seine Antwort vollständig war.");
const QString endOfListInfo =
    QStringLiteral("Ende der Nachrichtenliste erreicht (Trotz ''-ERR'' ist dies KEIN Fehler!)");
const QString serverEndedInfo =
    QStringLiteral("     [ Der Server hat die Verbindung beendet ]\r\n\r\n");

// The session on the fake socket, on 127.0.0.1:110 so that its log reads as on loopback.
struct FakeBench {
    using Server = FakePop3Server;
    SessionRig rig{QStringLiteral("127.0.0.1"), 110};
    FakePop3Server server{rig.socket};
};

// The session on a real socket, against a server on loopback.
struct TcpBench {
    using Server = ScriptedPop3Server;
    ScriptedPop3Server server;
    TcpSessionRig rig{server};
};

// Adds the case once for each socket; the rows are told apart by the column "loopback".
template <class... Values> void addRows(const char* name, const Values&... values) {
    for (const bool loopback : {false, true}) {
        const QByteArray tag = (loopback ? "loopback: " : "fake socket: ") + QByteArray(name);
        QTestData& row = QTest::newRow(tag.constData()) << loopback;
        (row << ... << values);
    }
}

// Runs the template test function on the bench of the current row.
#define ON_THE_ROWS_SOCKET(function)                                                               \
    do {                                                                                           \
        QFETCH(bool, loopback);                                                                    \
        if (loopback)                                                                              \
            function<TcpBench>();                                                                  \
        else                                                                                       \
            function<FakeBench>();                                                                 \
    } while (false)

// Each text with CR LF appended, as the client sends its lines.
QStringList lines(std::initializer_list<const char*> texts) {
    QStringList all;
    for (const char* text : texts)
        all << QString::fromLatin1(text) + QStringLiteral("\r\n");
    return all;
}

// An expected log text with the server's port filled in where it says <port>.
QString withPort(QString text, quint16 port) {
    return text.replace(QStringLiteral("<port>"), QString::number(port));
}

// The pieces of data split at the given positions (ascending, inside the data).
QStringList pieces(const QByteArray& data, const QList<int>& positions) {
    QStringList all;
    int from = 0;
    for (const int at : positions) {
        all << QString::fromLatin1(data.mid(from, at - from));
        from = at;
    }
    all << QString::fromLatin1(data.mid(from));
    return all;
}

// Message 2 is the largest, message 1 the smallest.
const QList<Pop3Script::Message> numberedBySize{
    {100, "Subject: Eins\r\n"}, {300, "Subject: Zwei\r\n"}, {200, "Subject: Drei\r\n"}};

template <class Bench> void refusedLogOnStep() {
    QFETCH(Pop3Script, conversation);
    QFETCH(QStringList, sent);
    QFETCH(QString, message);
    QFETCH(QString, logEnd);
    Bench bench;
    auto& rig = bench.rig;
    bench.server.play(conversation.stall());

    rig.session.ConnectSession();
    WAIT_COMPARE(rig.prompts.shown.size(), 1);
    WAIT_VERIFY(!bench.server.isConnected()); // the session closed the connection

    QCOMPARE(rig.prompts.lastText(), message);
    QCOMPARE(rig.prompts.shown.first().icon, Prompts::Icon::Error);
    QVERIFY(rig.expectAbortState());
    QVERIFY(!rig.window.tickRunning);
    QCOMPARE(bench.server.received(), sent); // no further command, no QUIT
    QVERIFY2(rig.log.text().endsWith(withPort(logEnd, bench.server.port())),
             qPrintable(rig.log.text().right(200)));
    QCOMPARE(bench.server.errors(), QStringList());
}

template <class Bench> void stallMidReplyTimesOut() {
    QFETCH(Pop3Script, untilStall);
    QFETCH(QByteArray, partial);
    Bench bench; // time-out entry "2": 120 seconds
    auto& rig = bench.rig;
    auto& server = bench.server;
    server.play(Pop3Script::greeting() + Pop3Script::logOn("anna", "geheim") + untilStall);
    // The hold leaves room to count down part of the wait before the first bytes come.
    server.play(Pop3Script().hold().send(partial).stall());
    QSignalSpy serverSawClose(&server, &Bench::Server::clientClosed);

    rig.session.ConnectSession();
    const QString awaited = QString::fromLatin1(untilStall.steps().last().data);
    WAIT_VERIFY(server.isHeld());
    QCOMPARE(server.received().last(), awaited);
    for (int i = 0; i < 100; ++i)
        rig.session.Tick();
    QCOMPARE(rig.session.Record().WaitSeconds, 100);
    server.release();
    WAIT_VERIFY(rig.log.text().contains(received + QString::fromLatin1(partial)));
    // The bytes that came start the count again: the rest of the reply gets the whole limit.
    QCOMPARE(rig.session.Record().WaitSeconds, 0);
    QVERIFY(rig.session.ReplyAwaited());
    for (int i = 0; i < 119; ++i)
        rig.session.Tick();
    QVERIFY(rig.prompts.shown.isEmpty());
    rig.session.Tick();

    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.lastText(), QStringLiteral("Keine Antwort seit 2 Minute(n). Die "
                                                    "Verbindung wird daher abgebrochen."));
    QVERIFY(rig.expectAbortState());
    QVERIFY(!rig.window.tickRunning);
    // The abort closed the socket; nothing else was sent.
    WAIT_COMPARE(serverSawClose.size(), 1);
    QCOMPARE(server.received().last(), awaited);
    QCOMPARE(server.errors(), QStringList());
}

template <class Bench> void serverClosesWhileAReplyIsAwaited() {
    QFETCH(Pop3Script, conversation);
    QFETCH(QString, logEnd);
    QFETCH(int, rows);
    Bench bench;
    auto& rig = bench.rig;
    bench.server.play(conversation);

    rig.session.ConnectSession();
    WAIT_COMPARE(rig.prompts.shown.size(), 1);

    QCOMPARE(rig.prompts.lastText(), serverClosedText);
    QCOMPARE(rig.prompts.shown.first().icon, Prompts::Icon::Error);
    QVERIFY(rig.expectAbortState());
    QVERIFY2(rig.log.text().endsWith(withPort(logEnd, bench.server.port())),
             qPrintable(rig.log.text().right(200)));
    QCOMPARE(rig.list.Count(), rows);
    QCOMPARE(bench.server.connectionCount(), 1);
    QCOMPARE(bench.server.errors(), QStringList());
}

template <class Bench> void serverClosesWhileResting() {
    QFETCH(QByteArray, farewell);
    QFETCH(QList<int>, cuts);
    Bench bench;
    auto& rig = bench.rig;
    auto& server = bench.server;
    server.play(Pop3Script::greeting() + Pop3Script::logOn("anna", "geheim") +
                Pop3Script::listWalk(numberedBySize));
    QVERIFY(rig.readList());
    const QString logBefore = rig.log.text();
    const QStringList sentBefore = server.received();
    const QString statusBefore = rig.window.status;
    const QString captionBefore = rig.window.listFrameCaption;
    const QMap<int, bool> buttonsBefore = rig.window.buttonEnabled;

    server.play(Pop3Script().reply(farewell, cuts).delivered().hold().drop());
    WAIT_VERIFY(server.isHeld());

    // The farewell answers no request: it is logged as received and changes nothing else.
    QString farewellLog;
    if (!farewell.isEmpty()) {
        for (const QString& piece : pieces(farewell, cuts))
            farewellLog += received + piece;
    }
    QCOMPARE(rig.log.text(), logBefore + farewellLog);
    QCOMPARE(rig.window.status, statusBefore);
    QCOMPARE(rig.window.listFrameCaption, captionBefore);
    QCOMPARE(rig.window.buttonEnabled, buttonsBefore);
    QVERIFY(!rig.window.tickRunning);
    QVERIFY(rig.session.ConnectionOpen());
    QCOMPARE(server.received(), sentBefore);

    // The close that follows is the end of the session, not the end of the list.
    server.release();
    WAIT_VERIFY(!rig.session.ConnectionOpen());
    QCOMPARE(rig.log.text(), logBefore + farewellLog + serverEndedInfo);
    QCOMPARE(rig.infoCount(endOfListInfo), 1);
    // Only the box that says so, no error.
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown[0].icon, Prompts::Icon::Information);
    QCOMPARE(rig.prompts.shown[0].text, Session::ConnectionEndedText(0, false));
    QCOMPARE(rig.window.status, QStringLiteral(" Verbindung vom Server beendet"));
    QCOMPARE(rig.window.buttonEnabled.value(0), true);
    QCOMPARE(rig.window.buttonEnabled.value(1), false);
    QCOMPARE(rig.list.Count(), 3); // the rows stay
    QCOMPARE(server.errors(), QStringList());

    if constexpr (std::is_same_v<Bench, FakeBench>) {
        // A socket that reports the loss twice: it is said once.
        rig.socket.dropConnection();
        QCOMPARE(rig.log.text().count(QStringLiteral("Der Server hat die Verbindung beendet")), 1);
        QCOMPARE(rig.prompts.shown.size(), 1);
    }
}

} // namespace

class TestSessionBothSockets : public QObject {
    Q_OBJECT

private slots:
    void refusedLogOnStep_data();
    void refusedLogOnStep() { ON_THE_ROWS_SOCKET(::refusedLogOnStep); }
    void stallMidReplyTimesOut_data();
    void stallMidReplyTimesOut() { ON_THE_ROWS_SOCKET(::stallMidReplyTimesOut); }
    void serverClosesWhileAReplyIsAwaited_data();
    void serverClosesWhileAReplyIsAwaited() {
        ON_THE_ROWS_SOCKET(::serverClosesWhileAReplyIsAwaited);
    }
    void serverClosesWhileResting_data();
    void serverClosesWhileResting() { ON_THE_ROWS_SOCKET(::serverClosesWhileResting); }
};

void TestSessionBothSockets::refusedLogOnStep_data() {
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<Pop3Script>("conversation");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logEnd"); // the refusal is the last entry
    addRows("greeting", Pop3Script::greeting("-ERR Too many connections\r\n"), QStringList(),
            QStringLiteral("Host antwortet nicht"),
            QStringLiteral("Port <port>\r\n\r\n<-- RECEIVED: -ERR Too many connections\r\n"));
    // Judged once its line is whole, not by the lone "-".
    addRows("USER, in two chunks",
            (Pop3Script::greeting() + Pop3Script::capa())
                .expect("USER anna\r\n")
                .reply("-ERR No such mailbox\r\n", {1}),
            lines({"CAPA", "USER anna"}),
            QStringLiteral("Postfach nicht bekannt.\r\rDer Server meldet: -ERR No such mailbox"),
            QStringLiteral("USER anna\r\n<-- RECEIVED: -<-- RECEIVED: ERR No such mailbox\r\n"));
    addRows(
        "PASS",
        (Pop3Script::greeting() + Pop3Script::capa())
            .expect("USER anna\r\n")
            .reply("+OK\r\n")
            .expect("PASS geheim\r\n")
            .reply("-ERR [AUTH] Authentication failed.\r\n"),
        lines({"CAPA", "USER anna", "PASS geheim"}),
        // "[AUTH]" marks any refusal of the credentials (a wrong password above all), not a
        // server that takes them only over an encrypted connection.
        QStringLiteral("Der Server hat Postfachname und Passwort nicht angenommen.\r\rDer "
                       "Server meldet: -ERR [AUTH] Authentication failed."),
        QStringLiteral("PASS <hidden>\r\n<-- RECEIVED: -ERR [AUTH] Authentication failed.\r\n"));
}

void TestSessionBothSockets::stallMidReplyTimesOut_data() {
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<Pop3Script>("untilStall");
    QTest::addColumn<QByteArray>("partial");
    addRows(
        "inside the header",
        Pop3Script().expect("LIST 1\r\n").reply(Pop3Script::listReply(1, 42)).expect("TOP 1 0\r\n"),
        QByteArray("+OK\r\nSubject: halb"));
    addRows("inside a LIST line", Pop3Script().expect("LIST 1\r\n"), QByteArray("+OK 1 4"));
}

void TestSessionBothSockets::serverClosesWhileAReplyIsAwaited_data() {
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<Pop3Script>("conversation");
    QTest::addColumn<QString>("logEnd");
    QTest::addColumn<int>("rows");
    addRows("before the greeting", Pop3Script().accept().drop(),
            QStringLiteral("Port <port>\r\n\r\n"), 0);
    addRows("before the USER reply",
            (Pop3Script::greeting("+OK\r\n") + Pop3Script::capa()).expect("USER anna\r\n").drop(),
            received +
                QStringLiteral("+OK\r\n     [ Verbindung zum Server steht ]\r\n\r\n--> "
                               "SEND(1005): CAPA\r\n") +
                received + QStringLiteral("-ERR Unknown command.\r\n--> SEND(1001): USER anna\r\n"),
            0);
    addRows("before the PASS reply",
            (Pop3Script::greeting() + Pop3Script::capa())
                .expect("USER anna\r\n")
                .reply("+OK\r\n")
                .expect("PASS geheim\r\n")
                .drop(),
            received + QStringLiteral("+OK\r\n     [ Postfachname akzeptiert ]\r\n\r\n--> "
                                      "SEND(1002): PASS <hidden>\r\n"),
            0);
    addRows("in the middle of the header",
            (Pop3Script::greeting() + Pop3Script::logOn("anna", "geheim"))
                .expect("LIST 1\r\n")
                .reply(Pop3Script::listReply(1, 42))
                .expect("TOP 1 0\r\n")
                .send("+OK\r\nSubject: halb")
                .drop(),
            received + QStringLiteral("+OK\r\nSubject: halb     [ Kopf der Nachricht 1 "
                                      "eingelesen ]\r\n\r\n"),
            1);
}

void TestSessionBothSockets::serverClosesWhileResting_data() {
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<QByteArray>("farewell");
    QTest::addColumn<QList<int>>("cuts");
    const QByteArray inactivity = "-ERR Disconnected for inactivity.\r\n";
    addRows("silently", QByteArray(), QList<int>{});
    // As an idle limit ends a connection: a last line, then the close.
    addRows("after a farewell line", inactivity, QList<int>{});
    addRows("after a farewell in two pieces", inactivity, QList<int>{5});
}

QTEST_GUILESS_MAIN(TestSessionBothSockets)
#include "tst_sessionbothsockets.moc"
