// The whole session over real TCP on loopback, against the scripted POP3 server: replies split
// by the network, connections that fail, stall or are closed by the server, deletion passes
// over two connections and previews. The reply time-out is driven by calling Tick() directly,
// and the server sends each chunk of a split reply once the session has taken the one before,
// so no test waits for the clock.

#include "list/messagelist.h"
#include "session/protocollog.h"
#include "session/session.h"
#include "session/tcppop3socket.h"
#include "support/eventwait.h"
#include "support/fakeinternet.h"
#include "support/fakeprompts.h"
#include "support/fakesessionwindow.h"
#include "support/scriptedpop3server.h"
#include "support/sessionrig.h"
#include "support/tcpsessionrig.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <utility>

// Runs a Session through TcpSessionRig against a ScriptedPop3Server on loopback TCP. Each test
// builds a Pop3Script of expected client lines and server replies, sometimes cut into chunks at
// given byte positions, and plays it. It then starts a session action (ConnectSession,
// DeleteMarked or RequestPreview) and waits with WAIT_COMPARE, WAIT_VERIFY or a QSignalSpy.
// Afterwards it checks the list rows, log text and colour runs, shown prompts, window state, the
// commands the server received, and that the server recorded no script errors. The helpers in the
// anonymous namespace rebuild the chunks a split reply should produce, so they can be compared
// with the chunks the log recorded. Declaring Pop3Script a metatype lets it serve as a QTest data
// column.
Q_DECLARE_METATYPE(Pop3Script)

namespace {

const QString loopback = QStringLiteral("127.0.0.1");
// Prefix the log puts before each chunk the session takes from the socket; the tests add it to
// build expected log text.
const QString received = QStringLiteral("<-- RECEIVED: ");
// Ninety underscores and CR LF, which the log writes before each "--> Connecting to" line, so it
// marks the start of every connection attempt.
const QString separator = QString(90, QLatin1Char('_')) + QStringLiteral("\r\n");
// Prompt text for a server that closed the connection in mid-reply; the cut-connection deletion
// row extends it with a second paragraph.
const QString serverClosedText = QStringLiteral(
    "Der POP3-Server hat die Verbindung beendet, bevor seine Antwort vollständig war.");
// Info text the session logs when the listing reaches its end; the stray-line test expects it
// exactly once.
const QString endOfListInfo =
    QStringLiteral("Ende der Nachrichtenliste erreicht (Trotz ''-ERR'' ist dies KEIN Fehler!)");

// Each text with CR LF appended, as the client sends its lines.
QStringList lines(std::initializer_list<const char*> texts) {
    QStringList all;
    for (const char* text : texts)
        all << QString::fromLatin1(text) + QStringLiteral("\r\n");
    return all;
}

// Split positions for one reply: a negative cut counts from the end; cuts outside the reply
// are left out.
QList<int> cutsIn(const QByteArray& reply, const QList<int>& cuts) {
    QList<int> positions;
    for (const int cut : cuts) {
        // A negative cut is taken from the end, e.g. cut -3 on a 10-byte reply gives position 7.
        const int at = cut < 0 ? int(reply.size()) + cut : cut;
        // Positions 0 and size would yield an empty piece, so they are dropped along with anything
        // outside the reply; duplicates are dropped too, e.g. cuts 1 and -9 on 10 bytes both give
        // 1.
        if (at > 0 && at < reply.size() && !positions.contains(at))
            positions << at;
    }
    // Sorted because a negative cut can land before a positive one, and pieces() needs ascending
    // positions.
    std::sort(positions.begin(), positions.end());
    return positions;
}

// Splits a reply at sorted positions into n+1 Latin-1 strings, e.g. "+OK\r\n" at {2} gives "+O"
// and "K\r\n"; with no positions the whole reply is one piece, matching one logged chunk.
QStringList pieces(const QByteArray& reply, const QList<int>& positions) {
    QStringList all;
    int from = 0;
    for (const int at : positions) {
        all << QString::fromLatin1(reply.mid(from, at - from));
        from = at;
    }
    all << QString::fromLatin1(reply.mid(from));
    return all;
}

// A port on 127.0.0.1 that nothing listens on.
quint16 unusedPort() {
    // The system picks a free port; the server closes when it is destroyed on return, so nothing
    // listens there afterwards.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The full conversation of reading a mailbox: each client line (none for the greeting) and
// the server's reply to it; CAPA is refused unless another reply is given.
QList<std::pair<QByteArray, QByteArray>>
listConversation(const QList<Pop3Script::Message>& messages,
                 const QByteArray& capaReply = "-ERR Unknown command.\r\n") {
    // The greeting's entry has an empty command, which the callers use to skip expect() for it.
    QList<std::pair<QByteArray, QByteArray>> talk{
        {QByteArray(), Pop3Script::defaultGreeting()},
        {"CAPA\r\n", capaReply},
        {"USER anna\r\n", "+OK\r\n"},
        {"PASS geheim\r\n", "+OK Logged in.\r\n"},
    };
    // Messages are numbered from 1; three messages give LIST 1, TOP 1 0 up to LIST 3, TOP 3 0,
    // then LIST 4.
    int number = 0;
    for (const Pop3Script::Message& message : messages) {
        const QByteArray n = QByteArray::number(++number);
        talk.append({"LIST " + n + "\r\n", Pop3Script::listReply(number, message.size)});
        talk.append({"TOP " + n + " 0\r\n", Pop3Script::topReply(message.header)});
    }
    // LIST of one past the last message gets listEndReply, the reply the walk stops on.
    talk.append(
        {"LIST " + QByteArray::number(number + 1) + "\r\n", Pop3Script::listEndReply(number + 1)});
    return talk;
}

// The first header carries Latin-1 bytes in its subject, and the third has only an upper-case FROM
// with a bare name; their rows show how each is read.
const QList<Pop3Script::Message> threeMessages{
    {1234, "From: \"Anna A.\" <anna@example.org>\r\nTo: bert@example.org\r\n"
           "Subject: Gr\xfc\xdf"
           "e aus K\xf6ln\r\nDate: Mon, 7 Dec 2026 10:00:00 +0100\r\n"},
    {70000, "From: carl@example.org\r\nTo: a@example.org, b@example.org\r\nSubject: Zweite\r\n"},
    {5, "FROM: Nur ein Name\r\n"},
};

// The rows that threeMessages give.
const QStringList threeMessageRows{"1|anna@example.org|bert@example.org|Grüße aus Köln|Mon, 7 Dec "
                                   "2026 10:00:00 +0100|1234||00000001|000004D2|",
                                   "2|carl@example.org|a@example.org|Zweite||70000||00000002|"
                                   "00011170|",
                                   "3|Nur ein Name||||5||00000003|00000005|"};

// Message 2 is the largest, message 1 the smallest.
const QList<Pop3Script::Message> numberedBySize{
    {100, "Subject: Eins\r\n"}, {300, "Subject: Zwei\r\n"}, {200, "Subject: Drei\r\n"}};

} // namespace

// Each private slot is one QtTest case, and a slot ending in _data supplies the rows for the case
// of the same name.
class TestSessionScripted : public QObject {
    Q_OBJECT

private slots:
    void connectLogsSeparatorConnectLineAndGreeting();
    void connectFailsAtOnce_data();
    void connectFailsAtOnce();
    void splitRepliesGiveTheSameList_data();
    void splitRepliesGiveTheSameList();
    void strayLineAfterEveryReply_data();
    void strayLineAfterEveryReply();
    void headerInChunksIsParsedOnce_data();
    void headerInChunksIsParsedOnce();
    void failedDeletionPass_data();
    void failedDeletionPass();
    void deletionPassLogsOnAgain();
    void preview_data();
    void preview();
    void largePreviewAsTheNetworkSplitsIt();
    void unsolicitedDataWhileResting_data();
    void unsolicitedDataWhileResting();
};

void TestSessionScripted::connectLogsSeparatorConnectLineAndGreeting() {
    ScriptedPop3Server server;
    // The script refuses CAPA, expects USER and then stalls, so the session is left waiting for
    // the USER reply when the test checks it.
    server.greeting().play(Pop3Script::capa()).expect("USER anna\r\n").stall();
    TcpSessionRig rig(server);

    rig.session.ConnectSession();
    WAIT_COMPARE(server.received(), lines({"CAPA", "USER anna"}));

    const QString connectLine = QStringLiteral("--> Connecting to 127.0.0.1, Port ") +
                                QString::number(server.port()) + QStringLiteral("\r\n\r\n");
    const QString greeting = received + QStringLiteral("+OK POP3 server ready\r\n");
    const QString info = QStringLiteral("     [ Verbindung zum Server steht ]\r\n\r\n");
    const QString capa = QStringLiteral("--> SEND(1005): CAPA\r\n");
    const QString capaRefused = received + QStringLiteral("-ERR Unknown command.\r\n");
    const QString user = QStringLiteral("--> SEND(1001): USER anna\r\n");
    QCOMPARE(rig.log.text(), separator + connectLine + greeting + info + capa + capaRefused + user);
    // Each run's length equals its text's length, so colours change exactly at the boundaries: the
    // separator and info are black, the connect line and sent lines red, received lines blue.
    const QList<std::pair<qsizetype, QColor>> expectedRuns{
        {separator.size(), ProtocolLog::black()}, {connectLine.size(), ProtocolLog::red()},
        {greeting.size(), ProtocolLog::blue()},   {info.size(), ProtocolLog::black()},
        {capa.size(), ProtocolLog::red()},        {capaRefused.size(), ProtocolLog::blue()},
        {user.size(), ProtocolLog::red()}};
    QList<std::pair<qsizetype, QColor>> runs;
    for (const ProtocolLog::Run& run : rig.log.runs())
        runs.append({run.length, run.colour});
    QCOMPARE(runs, expectedRuns);
    // Step equals the number logged with the last command sent, SEND(1001) for USER; CAPA went out
    // as 1005.
    QCOMPARE(rig.session.Record().Step, 1001);
    QVERIFY(rig.session.ReplyAwaited());
    QCOMPARE(server.errors(), QStringList());
}

void TestSessionScripted::connectFailsAtOnce_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // unusedPort() runs while the rows are built, so the port is picked before the test body
    // starts.
    QTest::newRow("nothing listening") << loopback << int(unusedPort());
    QTest::newRow("empty server name") << QString() << 110;
}

void TestSessionScripted::connectFailsAtOnce() {
    QFETCH(QString, host);
    QFETCH(int, port);
    TcpSessionRig rig(host, port);

    rig.session.ConnectSession();
    QVERIFY(rig.prompts.shown.isEmpty()); // reported from the event loop, after the log lines
    // Nothing drives the reply timer here: only the failure itself can end the session.
    WAIT_COMPARE(rig.prompts.shown.size(), 1);

    const FakePrompts::Shown& box = rig.prompts.shown.first();
    QCOMPARE(box.icon, Prompts::Icon::Error);
    // The prompt must name the host and port and end that line with "\r"; the reason follows and
    // is only checked to exist.
    const QString naming = QStringLiteral("Keine Verbindung zum POP3-Server \"") + host +
                           QStringLiteral("\", Port ") + QString::number(port) +
                           QStringLiteral(":\r");
    QVERIFY2(box.text.startsWith(naming), qPrintable(box.text));
    QVERIFY(box.text.size() > naming.size()); // and the reason
    QVERIFY(rig.expectAbortState());
    QCOMPARE(rig.session.Record().WaitSeconds, 0);
    // The log holds only the separator and the connect line, because no byte was ever received.
    QCOMPARE(rig.log.text(), separator + QStringLiteral("--> Connecting to ") + host +
                                 QStringLiteral(", Port ") + QString::number(port) +
                                 QStringLiteral("\r\n\r\n"));

    // The next log-on, to a server that answers, starts afresh.
    ScriptedPop3Server server;
    server.greeting().play(Pop3Script::capa()).expect("USER anna\r\n").stall();
    // The same rig, with its prompts and log, now points at a server that answers, so a leftover
    // from the failure would show up in the checks below.
    rig.session.SetAccount(
        {loopback, server.port(), QStringLiteral("anna"), QStringLiteral("geheim")});
    rig.session.ConnectSession();
    WAIT_COMPARE(server.received(), lines({"CAPA", "USER anna"}));
    // The count is still 1, so the second attempt raised no prompt of its own.
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.window.buttonEnabled.value(0), false);
    QCOMPARE(server.errors(), QStringList());
}

void TestSessionScripted::splitRepliesGiveTheSameList_data() {
    QTest::addColumn<QList<int>>("cuts");
    QTest::newRow("unsplit") << QList<int>{};
    QTest::newRow("after the first byte") << QList<int>{1};
    QTest::newRow("inside the status") << QList<int>{2};
    // On a reply ending ".\r\n", cut -1 leaves ".\r" in one chunk and "\n" in the next.
    QTest::newRow("inside the final CR LF, between .CR and LF") << QList<int>{-1};
    QTest::newRow("before the final dot line") << QList<int>{-3};
    // On "+OK\r\n" these cuts give positions 1, 2, 3 and 4, so five one-byte chunks; on longer
    // replies -3 and -1 fall near the end.
    QTest::newRow("several pieces") << QList<int>{1, 3, -3, -1};
}

void TestSessionScripted::splitRepliesGiveTheSameList() {
    QFETCH(QList<int>, cuts);
    Pop3Script script;
    script.accept();
    QStringList commands;
    QStringList chunks;
    // The same cuts apply to every reply, the greeting included.
    for (const auto& [command, reply] : listConversation(threeMessages)) {
        if (!command.isEmpty()) {
            script.expect(command);
            commands << QString::fromLatin1(command);
        }
        script.reply(reply, cutsIn(reply, cuts));
        // The expected log chunks come from the same positions, so each network piece must be
        // logged as its own chunk.
        chunks << pieces(reply, cutsIn(reply, cuts));
    }
    ScriptedPop3Server server;
    server.play(script.stall());
    TcpSessionRig rig(server);

    QVERIFY(rig.readList());

    QCOMPARE(rig.rows(), threeMessageRows);
    QCOMPARE(server.received(), commands);
    QCOMPARE(rig.loggedChunks(), chunks);
    QCOMPARE(rig.session.Record().Step, 1003);
    QCOMPARE(rig.window.status, QStringLiteral(" Konto komplett eingelesen"));
    QCOMPARE(rig.window.buttonEnabled.value(1), true);
    // The whole list is read and the session is idle, yet the connection stays open.
    QVERIFY(!rig.session.ReplyAwaited());
    QVERIFY(rig.session.ConnectionOpen());
    QCOMPARE(server.errors(), QStringList());
}

void TestSessionScripted::strayLineAfterEveryReply_data() {
    QTest::addColumn<QByteArray>("withReply"); // sent in the same data as each reply
    QTest::addColumn<QByteArray>("alone");     // sent once the session has taken the reply
    QTest::newRow("in the same data") << QByteArray("+OK\r\n") << QByteArray();
    QTest::newRow("on its own") << QByteArray() << QByteArray("+OK\r\n");
    QTest::newRow("begun with the reply, ended on its own")
        << QByteArray("+O") << QByteArray("K\r\n");
}

// A server that sends a stray "+OK" line after each of its replies: the list is read whole,
// and no stray line ends it early or adds a row of its own. This server lists its
// capabilities: a stray line while CAPA is awaited begins the multi-line reply, and only a
// list's final dot line ends it.
void TestSessionScripted::strayLineAfterEveryReply() {
    QFETCH(QByteArray, withReply);
    QFETCH(QByteArray, alone);
    Pop3Script script;
    script.accept();
    QStringList commands;
    for (const auto& [command, reply] :
         listConversation(threeMessages, "+OK\r\nUSER\r\nTOP\r\n.\r\n")) {
        if (!command.isEmpty()) {
            script.expect(command);
            commands << QString::fromLatin1(command);
        }
        // The stray part is appended to every reply, the greeting and the list end included.
        script.send(reply + withReply);
        if (!alone.isEmpty())
            script.delivered().send(alone);
    }
    ScriptedPop3Server server;
    server.play(script.delivered().stall());
    TcpSessionRig rig(server);

    rig.session.ConnectSession();
    // isFinished means the whole script has been played, including the stray parts after the last
    // reply.
    WAIT_VERIFY(server.isFinished());

    QCOMPARE(rig.rows(), threeMessageRows);
    QCOMPARE(server.received(), commands);
    QVERIFY(rig.prompts.shown.isEmpty());
    // Exactly one end-of-list info, so none of the stray lines after LIST 4's reply produced a
    // second end.
    QCOMPARE(rig.infoCount(endOfListInfo), 1);
    QCOMPARE(rig.window.status, QStringLiteral(" Konto komplett eingelesen"));
    QCOMPARE(rig.window.buttonEnabled.value(1), true);
    QVERIFY(rig.session.Record().ListComplete);
    QVERIFY(!rig.session.ReplyAwaited());
    QVERIFY(rig.session.ConnectionOpen());
    QCOMPARE(server.errors(), QStringList());
}

void TestSessionScripted::headerInChunksIsParsedOnce_data() {
    QTest::addColumn<QList<int>>("cuts");
    QTest::addColumn<int>("infoLines");
    // "+OK\r\nSubject: Hallo Welt\r\nFrom: x@y.de\r\n\r\n.\r\n"
    QTest::newRow("three chunks after the status line") << QList<int>{12, -3} << 3;
    // A chunk without a whole status line is only logged.
    QTest::newRow("status line split") << QList<int>{2, -3} << 2;
}

void TestSessionScripted::headerInChunksIsParsedOnce() {
    QFETCH(QList<int>, cuts);
    QFETCH(int, infoLines);
    const QByteArray top = Pop3Script::topReply("Subject: Hallo Welt\r\nFrom: x@y.de\r\n");
    // Positions of the chunks; the last one starts the final piece, which is held back until
    // release().
    const QList<int> positions = cutsIn(top, cuts);
    const int last = positions.last();
    ScriptedPop3Server server;
    server.greeting()
        .logOn("anna", "geheim")
        .expect("LIST 1\r\n")
        .reply(Pop3Script::listReply(1, 42))
        .expect("TOP 1 0\r\n")
        .reply(top.left(last), positions.mid(0, positions.size() - 1))
        .delivered()
        .hold() // a look at the list before the last chunk
        .send(top.mid(last))
        .expect("LIST 2\r\n")
        .reply(Pop3Script::listEndReply(2))
        .stall();
    // The held signal fires when the script reaches hold(), so the test can look at the session
    // with the last chunk still unsent.
    QSignalSpy held(&server, &ScriptedPop3Server::held);
    TcpSessionRig rig(server);
    const QString info = QStringLiteral("Kopf der Nachricht 1 eingelesen");

    rig.session.ConnectSession();
    QVERIFY(held.wait());
    // One info line per chunk taken after a whole status line: with cuts {12, -3} two of three
    // chunks are in; with {2, -3} only the chunk starting "K\r\n" counts before the hold.
    QCOMPARE(rig.infoCount(info), infoLines - 1);
    // Subject (column 3) is still empty, so the header is not parsed before the final dot line
    // arrives.
    QCOMPARE(rig.list.SubItem(1, 3), QString());
    QVERIFY(!server.received().contains(QStringLiteral("LIST 2\r\n")));
    QVERIFY(rig.session.ReplyAwaited());

    server.release();
    WAIT_VERIFY(rig.session.Record().ListComplete);
    QCOMPARE(rig.infoCount(info), infoLines);
    // Greeting, CAPA, USER, PASS and LIST 1 replies fill chunks 0 to 4, so the TOP chunks start at
    // 5.
    QCOMPARE(rig.loggedChunks().mid(5, 3), pieces(top, cutsIn(top, cuts)));
    // Size 42 also appears as 0000002A in the last field.
    QCOMPARE(rig.rows(), QStringList({"1|x@y.de||Hallo Welt||42||00000001|0000002A|"}));
    QVERIFY(rig.prompts.shown.isEmpty());
    QCOMPARE(server.errors(), QStringList());
}

void TestSessionScripted::failedDeletionPass_data() {
    QTest::addColumn<Pop3Script>("pass");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("message");
    // The list is sorted by size, largest first: rows 2, 3, 1, of which 2 and 1 are marked.
    const Pop3Script deleteTwo = Pop3Script::noop() + Pop3Script::dele(2);
    QTest::newRow("DELE refused")
        << Pop3Script(deleteTwo).expect("DELE 1\r\n").reply("-ERR Message is locked.\r\n").stall()
        << lines({"NOOP", "DELE 2", "DELE 1"})
        << QStringLiteral("Nachricht 1 ließ sich nicht löschen!");
    QTest::newRow("QUIT refused") << (deleteTwo + Pop3Script::dele(1))
                                         .expect("QUIT\r\n")
                                         .reply("-ERR Mailbox is read-only.\r\n")
                                         .stall()
                                  << lines({"NOOP", "DELE 2", "DELE 1", "QUIT"})
                                  << QStringLiteral("Problem bei der Übernahme der Löschungen.");
    QTest::newRow("connection cut before the QUIT reply")
        << (deleteTwo + Pop3Script::dele(1)).expect("QUIT\r\n").drop()
        << lines({"NOOP", "DELE 2", "DELE 1", "QUIT"})
        << serverClosedText + QStringLiteral("\rDer Server hat die Löschungen möglicherweise "
                                             "schon ausgeführt. Eine neue Anmeldung zeigt das "
                                             "Postfach, wie es jetzt ist.");
}

void TestSessionScripted::failedDeletionPass() {
    QFETCH(Pop3Script, pass);
    QFETCH(QStringList, sent);
    QFETCH(QString, message);
    ScriptedPop3Server server;
    server.greeting().logOn("anna", "geheim").listWalk(numberedBySize);
    TcpSessionRig rig(server);
    QVERIFY(rig.readList());
    const qsizetype listing = server.received().size();
    rig.list.SetSortKey(8);
    rig.list.SetSortOrder(Qt::DescendingOrder);
    rig.list.SetSortingOn(true);
    // Positions 1 and 3 in that order are messages 2 and 1, sent as DELE 2 then DELE 1.
    rig.list.SetChecked(1, true);
    rig.list.SetChecked(3, true);
    const QStringList rowsBefore = rig.rows();
    QCOMPARE(rowsBefore.first().section(QLatin1Char('|'), 0, 0), QStringLiteral("2"));

    server.play(pass);
    rig.session.DeleteMarked();
    WAIT_COMPARE(rig.prompts.shown.size(), 1);
    // The session closes the connection after the failure; the server sees it.
    WAIT_VERIFY(!server.isConnected());

    QCOMPARE(rig.prompts.lastText(), message);
    QVERIFY(rig.expectAbortState());
    QCOMPARE(server.received().mid(listing), sent);
    // A failed pass leaves the rows as they were.
    QCOMPARE(rig.rows(), rowsBefore);
    // No new log-on.
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(rig.log.text().count(QStringLiteral("--> Connecting to ")), 1);
    QCOMPARE(server.errors(), QStringList());
}

void TestSessionScripted::deletionPassLogsOnAgain() {
    ScriptedPop3Server server;
    // Two connections: a pass that deletes message 2 and quits, then a new log-on whose list has
    // the old messages 1 and 3.
    server.greeting()
        .logOn("anna", "geheim")
        .listWalk(numberedBySize)
        .noop()
        .dele(2)
        .quit()
        .greeting()
        .logOn("anna", "geheim")
        .listWalk({numberedBySize[0], numberedBySize[2]})
        .stall();
    TcpSessionRig rig(server);
    QVERIFY(rig.readList());
    // Log length before the pass, so only the pass's part of the log is checked.
    const int passStart = int(rig.log.text().size());
    rig.list.SetChecked(2, true);

    rig.session.DeleteMarked();
    // The second connection and the end of its listing both must happen; neither alone shows the
    // list was read again.
    WAIT_COMPARE(server.connectionCount(), 2);
    WAIT_VERIFY(rig.session.Record().ListComplete);

    QVERIFY(rig.prompts.shown.isEmpty());
    QCOMPARE(server.received(),
             lines({"CAPA",    "USER anna", "PASS geheim", "LIST 1",      "TOP 1 0", "LIST 2",
                    "TOP 2 0", "LIST 3",    "TOP 3 0",     "LIST 4",      "NOOP",    "DELE 2",
                    "QUIT",    "CAPA",      "USER anna",   "PASS geheim", "LIST 1",  "TOP 1 0",
                    "LIST 2",  "TOP 2 0",   "LIST 3"}));
    // The server numbers the remaining messages afresh, so old message 3 ("Drei", 200) is now row
    // 2.
    QCOMPARE(rig.rows(), QStringList({"1|||Eins||100||00000001|00000064|",
                                      "2|||Drei||200||00000002|000000C8|"}));
    const QString pass = rig.log.text().mid(passStart);
    // Pass commands are numbered from 2001; QUIT's reply is followed at once by the separator and
    // connect line of the new log-on.
    QVERIFY(pass.startsWith(
        QStringLiteral("--> SEND(2001): NOOP\r\n<-- RECEIVED: +OK\r\n"
                       "--> SEND(2002): DELE 2\r\n<-- RECEIVED: +OK Marked to be deleted.\r\n"
                       "     [ Nachricht wurde gelöscht ]\r\n\r\n"
                       "--> SEND(2003): QUIT\r\n<-- RECEIVED: +OK Logging out.\r\n"
                       "     [ Verbindung wurde abgebaut ]\r\n\r\n") +
        separator + QStringLiteral("--> Connecting to 127.0.0.1, Port ") +
        QString::number(server.port()) + QStringLiteral("\r\n\r\n") + received +
        QStringLiteral("+OK POP3 server ready\r\n")));
    // The first connection's end, reported after the new one began, is not taken for it.
    QVERIFY(!pass.contains(QStringLiteral("Der Server hat die Verbindung beendet")));
    QVERIFY(rig.session.ConnectionOpen());
    QCOMPARE(rig.window.buttonEnabled.value(1), true);
    QCOMPARE(rig.window.status, QStringLiteral(" Konto komplett eingelesen"));
    QCOMPARE(server.errors(), QStringList());
}

void TestSessionScripted::preview_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<int>>("cuts");
    QTest::addColumn<int>("infoLines");
    QTest::addColumn<QString>("message");
    // The text holds a Latin-1 byte and a dot-stuffed line "..punkt", and both must reach the
    // preview unchanged.
    const QByteArray text = "+OK\r\nSubject: Vorschau\r\nFrom: a@b.de\r\n\r\nZeile eins mit \xe4"
                            "\r\n..punkt\r\n\r\n.\r\n";
    // Chunks: "+O" (only logged), the rest of the text, ".\r", "\n".
    QTest::newRow("several chunks") << text << QList<int>{2, 20, -3, -1} << 4 << QString();
    // Cut at 1 sends "-" and then the rest of the refusal; no info line is expected.
    QTest::newRow("refused") << QByteArray("-ERR There's no message 2.\r\n") << QList<int>{1} << 0
                             << QStringLiteral("TOP nicht OK");
}

void TestSessionScripted::preview() {
    QFETCH(QByteArray, reply);
    QFETCH(QList<int>, cuts);
    QFETCH(int, infoLines);
    QFETCH(QString, message);
    ScriptedPop3Server server;
    server.greeting().logOn("anna", "geheim").listWalk(numberedBySize);
    TcpSessionRig rig(server);
    QVERIFY(rig.readList());
    QSignalSpy shown(&rig.session, &Session::previewReady);

    // The session asks for TOP 2 200 for message 2; the reply comes in chunks at the row's cuts.
    server.expect("TOP 2 200\r\n").reply(reply, cutsIn(reply, cuts)).stall();
    rig.session.RequestPreview(QStringLiteral("2"));
    if (message.isEmpty()) {
        QVERIFY(shown.wait());
        QCOMPARE(shown.size(), 1);
        // The signal carries the whole reply as Latin-1, status line, dot-stuffed line and final
        // dot line included.
        QCOMPARE(shown.first().first().toString(), QString::fromLatin1(reply));
        QVERIFY(rig.prompts.shown.isEmpty());
        QVERIFY(rig.session.ConnectionOpen());
        QVERIFY(!rig.session.ReplyAwaited());
        QCOMPARE(rig.session.Record().Step, 3000);
    } else {
        WAIT_COMPARE(rig.prompts.shown.size(), 1);
        QCOMPARE(rig.prompts.lastText(), message);
        QVERIFY(rig.expectAbortState());
        WAIT_VERIFY(!server.isConnected());
        QCOMPARE(shown.size(), 0);
    }
    QCOMPARE(rig.infoCount(QStringLiteral("Kopf und etwas Text der Nachricht 2 eingelesen")),
             infoLines);
    // Reading the three-message list takes 11 replies (greeting, CAPA, USER, PASS, three LIST and
    // TOP pairs, LIST 4), so the preview's chunks start at 11.
    QCOMPARE(rig.loggedChunks().mid(11), pieces(reply, cutsIn(reply, cuts)));
    QCOMPARE(server.received().last(), QStringLiteral("TOP 2 200\r\n"));
    QCOMPARE(server.errors(), QStringList());
}

void TestSessionScripted::largePreviewAsTheNetworkSplitsIt() {
    QByteArray reply = "+OK\r\nSubject: gross\r\n\r\n";
    // 200 lines of a number, a space and 1000 letters, every 50th dot-stuffed, about 200 KB, far
    // beyond the 50 KB the log keeps.
    for (int line = 1; line <= 200; ++line)
        reply += (line % 50 == 0 ? ".." : "") + QByteArray::number(line) + ' ' +
                 QByteArray(1000, char('a' + line % 26)) + "\r\n";
    reply += ".\r\n";
    ScriptedPop3Server server;
    server.greeting().logOn("anna", "geheim").listWalk(numberedBySize);
    TcpSessionRig rig(server);
    QVERIFY(rig.readList());
    QSignalSpy shown(&rig.session, &Session::previewReady);

    server.expect("TOP 2 200\r\n").send(reply).stall();
    rig.session.RequestPreview(QStringLiteral("2"));
    // However the network splits this reply, one previewReady comes, with all of it.
    QVERIFY(shown.wait());

    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first().toString(), QString::fromLatin1(reply));
    // At least one info line, since the number of chunks depends on how the network delivers the
    // data.
    QVERIFY(rig.infoCount(QStringLiteral("Kopf und etwas Text der Nachricht 2 eingelesen")) >= 1);
    // The log keeps its newest part.
    QVERIFY(rig.log.text().startsWith(QStringLiteral("[Protokoll auf ca. 50 KB gekürzt ...]")));
    // The tail of the reply is still in the trimmed log.
    QVERIFY(rig.log.text().contains(QString::fromLatin1(reply.right(2000))));
    QVERIFY(rig.prompts.shown.isEmpty());
    QVERIFY(rig.session.ConnectionOpen());
    QVERIFY(!rig.session.ReplyAwaited());
    QCOMPARE(server.errors(), QStringList());
}

void TestSessionScripted::unsolicitedDataWhileResting_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("a farewell line") << QByteArray("-ERR Disconnected for inactivity.\r\n");
    QTest::newRow("a listing line") << QByteArray("+OK 4 100\r\n");
    // The length is given because the leading zero byte would end a C string at once.
    QTest::newRow("0x00, 0xFF and a lone CR") << QByteArray("\x00\xff\r", 3);
    QTest::newRow("a line of such bytes") << QByteArray("\x00\xff\rx\xe4\r\n", 7);
}

// Data while nothing is asked is logged as received and changes nothing else.
void TestSessionScripted::unsolicitedDataWhileResting() {
    QFETCH(QByteArray, data);
    ScriptedPop3Server server;
    server.greeting().logOn("anna", "geheim").listWalk(numberedBySize);
    TcpSessionRig rig(server);
    QVERIFY(rig.readList());
    const QStringList listing = server.received();
    const QString logBefore = rig.log.text();
    const QStringList rowsBefore = rig.rows();

    server.send(data);
    // Waiting for the log to grow shows the data was taken from the socket.
    WAIT_VERIFY(rig.log.text().size() > logBefore.size());

    QString expected = logBefore + received;
    // Each byte maps to the character of the same code, the unsigned cast making 0xFF U+00FF; so
    // the log keeps zero bytes and lone CR as received.
    for (const char c : data)
        expected += QChar(static_cast<unsigned char>(c));
    QCOMPARE(rig.log.text(), expected);
    QCOMPARE(rig.rows(), rowsBefore);
    QCOMPARE(rig.window.status, QStringLiteral(" Konto komplett eingelesen"));
    QCOMPARE(rig.window.listFrameCaption,
             QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview)"));
    QCOMPARE(rig.window.buttonEnabled.value(1), true);
    QVERIFY(rig.session.Record().ListComplete);
    QVERIFY(!rig.session.ReplyAwaited());
    QVERIFY(rig.prompts.shown.isEmpty());
    // No command was sent in answer to the unsolicited data.
    QCOMPARE(server.received(), listing);

    // The session goes on: the next reply is judged on its own.
    QSignalSpy shown(&rig.session, &Session::previewReady);
    // A normal preview after the stray data must come out whole, so nothing left from that data is
    // mixed into it.
    const QByteArray top = Pop3Script::topReply("Subject: Eins\r\n");
    server.expect("TOP 1 200\r\n").reply(top).stall();
    rig.session.RequestPreview(QStringLiteral("1"));
    QVERIFY(shown.wait());
    QCOMPARE(shown.first().first().toString(), QString::fromLatin1(top));
    QVERIFY(rig.prompts.shown.isEmpty());
    QCOMPARE(server.errors(), QStringList());
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestSessionScripted)
#include "tst_sessionscripted.moc"
