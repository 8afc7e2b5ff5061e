// The QTcpSocket behind Pop3Socket, against the scripted POP3 server on loopback. These tests
// also check the scripted server itself: its transcript pieces, several connections in a row
// and the mismatches it reports.

#include "session/tcppop3socket.h"
#include "support/eventwait.h"
#include "support/scriptedpop3server.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace {

// Every server and connection in these tests uses this address, so no test reaches beyond the
// machine.
const QString loopback = QStringLiteral("127.0.0.1");

// What the socket reports: each chunk taken at its data-arrival event, the failed attempts and
// the lost connections.
class SocketProbe : public QObject {
public:
    // The socket is captured by reference. Each test declares its socket before its probe, so the
    // probe is destroyed first and its connections go with it before the reference could outlive
    // the socket.
    explicit SocketProbe(Pop3Socket& socket) {
        connect(&socket, &Pop3Socket::dataArrived, this, [this, &socket] {
            // Taking the whole buffer at each arrival makes one entry per data-arrival event. The
            // split-reply tests rely on this to see each server piece as its own chunk.
            chunks.append(socket.takeReceived());
            // Counted here rather than derived from chunks, because tests clear chunks while the
            // server still needs the running total through followClient().
            taken += chunks.last().size();
        });
        connect(&socket, &Pop3Socket::connectFailed, this,
                [this](Pop3Socket::ConnectError error) { failures.append(error); });
        connect(&socket, &Pop3Socket::connectionLost, this, [this] { ++lost; });
    }

    // Joins only the chunks since the last clear, so after a clear it shows just the later
    // arrivals.
    QString text() const { return chunks.join(QString()); }

    QStringList chunks;
    qint64 taken = 0; // characters (bytes) taken in all, also those of chunks since cleared
    QList<Pop3Socket::ConnectError> failures;
    int lost = 0;
};

// The text the socket must hand over for these bytes, built character by character rather
// than by the conversion the socket itself uses.
QString oneCharPerByte(const QByteArray& bytes) {
    QString text;
    // The unsigned cast turns bytes 0x80 to 0xff into U+0080 to U+00FF rather than a negative
    // char; byte 0xfc becomes QChar 0x00FC.
    for (const char c : bytes)
        text += QChar(static_cast<unsigned char>(c));
    return text;
}

// Positions are byte offsets where a new piece begins, ascending in every row here, giving one
// more piece than positions. Example: "+OK 1 120\r\n" with {3, 5, 9} gives "+OK", " 1", " 120" and
// "\r\n".
QStringList splitAt(const QByteArray& data, const QList<int>& positions) {
    QStringList pieces;
    int from = 0;
    for (const int at : positions) {
        pieces.append(oneCharPerByte(data.mid(from, at - from)));
        from = at;
    }
    pieces.append(oneCharPerByte(data.mid(from)));
    return pieces;
}

// A port on 127.0.0.1 that nothing listens on.
quint16 unusedPort() {
    // Port 0 lets the system pick a free port. The server closes when it leaves scope, so the
    // returned port has no listener right afterwards.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

class TestTcpPop3Socket : public QObject {
    Q_OBJECT

private slots:
    void everyByteMapsToOneCharacterBothWays();
    void splitReplyArrivesAsSeparateChunks_data();
    void splitReplyArrivesAsSeparateChunks();
    void closeSendsAndReportsNothing();
    void sendWithoutConnectionIsRefused();
    void closeCancelsAPendingFailureReport_data();
    void closeCancelsAPendingFailureReport();
    void failedConnectIsReportedLater_data();
    void failedConnectIsReportedLater();
    void serverDropIsReportedOnce_data();
    void serverDropIsReportedOnce();

    // From here on, the slots check the scripted server's own behaviour rather than the socket's.
    void scriptedServerPlaysSessionOverTwoConnections();
    void scriptedServerKeepsLinesSentWhileItHolds();
    void scriptedServerNeedsTheClientsProgressForChunks();
    void scriptedServerReportsMismatches_data();
    void scriptedServerReportsMismatches();
    void scriptedServerReportsUnacceptedConnectionAndScriptMistakes();
};

void TestTcpPop3Socket::everyByteMapsToOneCharacterBothWays() {
    // All 256 byte values except CR and LF, 254 in all. The greeting and the USER line each stay a
    // single line, and the greeting is 4 + 254 + 2 = 260 bytes.
    QByteArray bytes;
    for (int b = 0; b <= 0xff; ++b) {
        if (b != '\r' && b != '\n')
            bytes += static_cast<char>(b);
    }
    const QByteArray greeting = "+OK " + bytes + "\r\n";
    const QByteArray userLine = "USER " + bytes + "\r\n";
    ScriptedPop3Server server;
    server.greeting(greeting).expect(userLine).reply("+OK\r\n").stall();
    TcpPop3Socket socket;
    SocketProbe probe(socket);

    socket.connectToHost(loopback, server.port());
    // The greeting may come in several arrivals, so the length is awaited first and the content
    // compared only once all 260 characters are in.
    WAIT_COMPARE(probe.text().size(), greeting.size());
    QCOMPARE(probe.text(), oneCharPerByte(greeting));

    // The line is built with the test's own mapping, so the server receiving exactly userLine
    // shows that send() turns each character back into one byte.
    socket.send(oneCharPerByte(userLine));
    WAIT_COMPARE(probe.text(), oneCharPerByte(greeting + "+OK\r\n"));
    QCOMPARE(server.received(), QStringList{oneCharPerByte(userLine)});
    QCOMPARE(server.errors(), QStringList());
}

void TestTcpPop3Socket::splitReplyArrivesAsSeparateChunks_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<int>>("positions");

    // A single-line reply, 11 bytes: position 10 falls between CR and LF, and position 1 just
    // after the plus.
    const QByteArray list = "+OK 1 120\r\n";
    const QByteArray top = Pop3Script::topReply("Subject: Gr\xfc\xdf"
                                                "e\r\nFrom: a@b.de\r\n");
    QTest::newRow("after the plus") << list << QList<int>{1};
    QTest::newRow("inside CR LF") << list << QList<int>{10};
    QTest::newRow("four pieces") << list << QList<int>{3, 5, 9};
    // A multi-line reply ends in CR LF, dot, CR LF. size - 1 cuts between the dot line's CR and
    // LF, and size - 3 cuts just before the dot.
    QTest::newRow("multi-line, between .CR and LF") << top << QList<int>{int(top.size()) - 1};
    QTest::newRow("multi-line, before the dot line") << top << QList<int>{int(top.size()) - 3};
    QTest::newRow("multi-line, inside a Latin-1 word") << top << QList<int>{5, 16, 17};
}

void TestTcpPop3Socket::splitReplyArrivesAsSeparateChunks() {
    QFETCH(QByteArray, reply);
    QFETCH(QList<int>, positions);
    ScriptedPop3Server server;
    server.greeting().expect("NOOP\r\n").reply(reply, positions).stall();
    TcpPop3Socket socket;
    SocketProbe probe(socket);
    // The server is told how much the client has taken, so it sends each piece only after the
    // previous one is consumed. Each piece then arrives as its own chunk.
    server.followClient(socket, [&probe] { return probe.taken; });
    socket.connectToHost(loopback, server.port());
    WAIT_COMPARE(probe.chunks.size(), 1);
    // Drops the greeting so that only the reply's chunks are compared with splitAt().
    probe.chunks.clear();

    socket.send(QStringLiteral("NOOP\r\n"));
    WAIT_COMPARE(probe.text().size(), reply.size());
    QCOMPARE(probe.text(), oneCharPerByte(reply));
    // Checks the boundaries, not just the joined text: one chunk per scripted piece, in order.
    QCOMPARE(probe.chunks, splitAt(reply, positions));
    // A finished server has played its script to the end, after the last piece was taken.
    WAIT_VERIFY(server.isFinished());
    QCOMPARE(server.errors(), QStringList());
}

void TestTcpPop3Socket::closeSendsAndReportsNothing() {
    TcpPop3Socket socket;
    SocketProbe probe(socket);
    // Closing a socket that never connected, twice, must emit nothing; the probe checks at the end
    // show it.
    socket.close();
    socket.close();

    ScriptedPop3Server server;
    server.greeting().stall();
    QSignalSpy serverSawClose(&server, &ScriptedPop3Server::clientClosed);
    socket.connectToHost(loopback, server.port());
    WAIT_COMPARE(probe.chunks.size(), 1);

    // Repeated close and a send afterwards: the server sees one close and no line.
    socket.close();
    socket.close();
    socket.send(QStringLiteral("QUIT\r\n"));
    QVERIFY(serverSawClose.wait());
    QCOMPARE(serverSawClose.count(), 1);
    QCOMPARE(server.received(), QStringList());
    QCOMPARE(server.errors(), QStringList());
    QCOMPARE(probe.chunks, QStringList{oneCharPerByte(Pop3Script::defaultGreeting())});
    QCOMPARE(probe.failures, QList<Pop3Socket::ConnectError>());
    QCOMPARE(probe.lost, 0);
}

// Text that no connection would carry is refused, not dropped in silence.
void TestTcpPop3Socket::sendWithoutConnectionIsRefused() {
    const QString noop = QStringLiteral("NOOP\r\n");
    ScriptedPop3Server server;
    // After answering NOOP the script drops the connection, then offers a fresh greeting for the
    // second connect.
    server.greeting().expect("NOOP\r\n").reply("+OK\r\n").drop().greeting().stall();
    QSignalSpy serverSawClose(&server, &ScriptedPop3Server::clientClosed);
    TcpPop3Socket socket;
    SocketProbe probe(socket);

    QVERIFY(!socket.send(noop)); // never connected
    socket.connectToHost(loopback, server.port());
    // connectToHost() returns before the connection is established, so send() right after it is
    // refused.
    QVERIFY(!socket.send(noop)); // the connection does not stand yet
    WAIT_COMPARE(probe.chunks.size(), 1);
    QVERIFY(socket.send(noop));
    WAIT_COMPARE(probe.lost, 1); // answered, then closed by the server
    QVERIFY(!socket.send(noop));

    socket.connectToHost(loopback, server.port());
    // Three chunks: first greeting, the +OK, then the second greeting. Chunks were never cleared,
    // and the lost connection in between added none.
    WAIT_COMPARE(probe.chunks.size(), 3);
    socket.close();
    QVERIFY(!socket.send(noop));
    QVERIFY(serverSawClose.wait());

    // Only the one accepted NOOP reached the server; each refused send left nothing behind.
    QCOMPARE(server.received(), QStringList{noop});
    QCOMPARE(probe.text(), oneCharPerByte(Pop3Script::defaultGreeting() + "+OK\r\n" +
                                          Pop3Script::defaultGreeting()));
    QCOMPARE(server.errors(), QStringList());
}

void TestTcpPop3Socket::closeCancelsAPendingFailureReport_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // An empty host and an unused loopback port each fail without a server, but the close right
    // after connecting must suppress either report.
    QTest::newRow("empty host") << QString() << 110;
    QTest::newRow("nothing listening") << loopback << int(unusedPort());
}

void TestTcpPop3Socket::closeCancelsAPendingFailureReport() {
    QFETCH(QString, host);
    QFETCH(int, port);
    TcpPop3Socket socket;
    SocketProbe probe(socket);
    socket.connectToHost(host, port);
    socket.close();

    // Another socket's whole greeting takes longer than either failure would to arrive.
    ScriptedPop3Server server;
    server.greeting().stall();
    TcpPop3Socket other;
    SocketProbe otherProbe(other);
    other.connectToHost(loopback, server.port());
    // Waiting for the other socket's greeting bounds the time; after it no failure or loss may
    // have been reported for the closed socket.
    WAIT_COMPARE(otherProbe.chunks.size(), 1);
    QCOMPARE(probe.failures, QList<Pop3Socket::ConnectError>());
    QCOMPARE(probe.lost, 0);
}

void TestTcpPop3Socket::failedConnectIsReportedLater_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<Pop3Socket::ConnectError>("error");
    QTest::newRow("nothing listening")
        << loopback << int(unusedPort()) << Pop3Socket::ConnectError::Refused;
    // An empty host and one of only spaces both give NoHost, without any lookup.
    QTest::newRow("empty host") << QString() << 110 << Pop3Socket::ConnectError::NoHost;
    QTest::newRow("blank host") << QStringLiteral("  ") << 110 << Pop3Socket::ConnectError::NoHost;
    // No row for a name that does not resolve: finding that out would ask a name server
    // beyond this machine, and the tests stay on the loopback interface.
}

void TestTcpPop3Socket::failedConnectIsReportedLater() {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(Pop3Socket::ConnectError, error);
    TcpPop3Socket socket;
    SocketProbe probe(socket);

    socket.connectToHost(host, port);
    QCOMPARE(probe.failures.size(), 0); // never from inside connectToHost()
    // The failure arrives later through the event loop, exactly once, with no data and no loss
    // report.
    WAIT_COMPARE(probe.failures.size(), 1);
    QCOMPARE(probe.failures.first(), error);
    QCOMPARE(probe.lost, 0);
    QCOMPARE(probe.chunks, QStringList());
}

void TestTcpPop3Socket::serverDropIsReportedOnce_data() {
    QTest::addColumn<bool>("midReply");
    QTest::addColumn<QByteArray>("sentBeforeDrop");
    QTest::newRow("after the greeting") << false << QByteArray();
    // The partial "+OK 1 1" lacks its line end; it must still be handed over before the loss is
    // reported.
    QTest::newRow("in the middle of a reply") << true << QByteArray("+OK 1 1");
}

void TestTcpPop3Socket::serverDropIsReportedOnce() {
    QFETCH(bool, midReply);
    QFETCH(QByteArray, sentBeforeDrop);
    const QByteArray greeting = Pop3Script::defaultGreeting();
    ScriptedPop3Server server;
    server.greeting();
    if (midReply)
        server.expect("LIST 1\r\n");
    // With midReply false, sentBeforeDrop is empty, so the drop follows the greeting directly. The
    // second greeting serves the reconnect below.
    server.send(sentBeforeDrop).drop().greeting().stall();
    TcpPop3Socket socket;
    SocketProbe probe(socket);
    socket.connectToHost(loopback, server.port());
    WAIT_COMPARE(probe.chunks.size(), 1);
    if (midReply)
        socket.send(QStringLiteral("LIST 1\r\n"));

    WAIT_COMPARE(probe.lost, 1);
    // The loss is reported only after every byte sent before the drop was delivered.
    QCOMPARE(probe.text(), oneCharPerByte(greeting + sentBeforeDrop));

    // A new connection to the same server; by its greeting a second report would have come.
    socket.connectToHost(loopback, server.port());
    WAIT_COMPARE(probe.text(), oneCharPerByte(greeting + sentBeforeDrop + greeting));
    QCOMPARE(probe.lost, 1);
    QCOMPARE(probe.failures, QList<Pop3Socket::ConnectError>());
    // Two connections: the reconnect reached the same scripted server, and its script continued
    // there.
    QCOMPARE(server.connectionCount(), 2);
    QCOMPARE(server.errors(), QStringList());
}

void TestTcpPop3Socket::scriptedServerPlaysSessionOverTwoConnections() {
    ScriptedPop3Server server;
    server.greeting()
        .logOn("anna", "geheim")
        .listWalk({{120, "From: a@b.de\r\nSubject: Eins"}, {2048, "Subject: Zwei\nTo: c@d.de\n"}})
        .noop()
        .dele(2)
        .quit()
        .greeting()
        .logOn("anna", "geheim")
        .listWalk({{120, "Subject: Eins"}})
        .stall();
    TcpPop3Socket socket;
    SocketProbe probe(socket);

    // Each command with the server's whole reply to it, as the builders promise.
    const QList<std::pair<QString, QString>> firstSession{
        {QString(), QStringLiteral("+OK POP3 server ready\r\n")},
        {QStringLiteral("CAPA\r\n"), QStringLiteral("-ERR Unknown command.\r\n")},
        {QStringLiteral("USER anna\r\n"), QStringLiteral("+OK\r\n")},
        {QStringLiteral("PASS geheim\r\n"), QStringLiteral("+OK Logged in.\r\n")},
        {QStringLiteral("LIST 1\r\n"), QStringLiteral("+OK 1 120\r\n")},
        {QStringLiteral("TOP 1 0\r\n"),
         QStringLiteral("+OK\r\nFrom: a@b.de\r\nSubject: Eins\r\n\r\n.\r\n")},
        {QStringLiteral("LIST 2\r\n"), QStringLiteral("+OK 2 2048\r\n")},
        {QStringLiteral("TOP 2 0\r\n"),
         QStringLiteral("+OK\r\nSubject: Zwei\r\nTo: c@d.de\r\n\r\n.\r\n")},
        {QStringLiteral("LIST 3\r\n"), QStringLiteral("-ERR There's no message 3.\r\n")},
        {QStringLiteral("NOOP\r\n"), QStringLiteral("+OK\r\n")},
        {QStringLiteral("DELE 2\r\n"), QStringLiteral("+OK Marked to be deleted.\r\n")},
        {QStringLiteral("QUIT\r\n"), QStringLiteral("+OK Logging out.\r\n")},
    };
    const QList<std::pair<QString, QString>> secondSession{
        {QString(), QStringLiteral("+OK POP3 server ready\r\n")},
        {QStringLiteral("CAPA\r\n"), QStringLiteral("-ERR Unknown command.\r\n")},
        {QStringLiteral("USER anna\r\n"), QStringLiteral("+OK\r\n")},
        {QStringLiteral("PASS geheim\r\n"), QStringLiteral("+OK Logged in.\r\n")},
        {QStringLiteral("LIST 1\r\n"), QStringLiteral("+OK 1 120\r\n")},
        {QStringLiteral("TOP 1 0\r\n"), QStringLiteral("+OK\r\nSubject: Eins\r\n\r\n.\r\n")},
        {QStringLiteral("LIST 2\r\n"), QStringLiteral("-ERR There's no message 2.\r\n")},
    };
    // Every command sent over both connections, in order, for comparison with what the server
    // received.
    QStringList sent;
    for (const auto& session : {firstSession, secondSession}) {
        socket.connectToHost(loopback, server.port());
        for (const auto& step : session) {
            // Named copies: a lambda inside the wait macro captures them.
            const QString command = step.first;
            const QString reply = step.second;
            // Clearing before each step lets the comparison cover just this step's reply, however
            // it was chunked.
            probe.chunks.clear();
            // An empty command marks the greeting step, where the client only waits.
            if (!command.isEmpty()) {
                socket.send(command);
                sent.append(command);
            }
            WAIT_COMPARE(probe.text(), reply);
        }
        // After the QUIT reply the server closes the first connection.
        WAIT_COMPARE(probe.lost, 1);
    }
    // The second session ends in a stall, not a drop, so the count from the first QUIT stays at 1.
    QCOMPARE(probe.lost, 1);
    WAIT_VERIFY(server.isFinished());
    // The server logged every command of both connections as one list in sending order.
    QCOMPARE(server.received(), sent);
    QCOMPARE(server.connectionCount(), 2);
    QCOMPARE(server.errors(), QStringList());
}

void TestTcpPop3Socket::scriptedServerKeepsLinesSentWhileItHolds() {
    // A client may answer the first chunk of a reply before the rest has come.
    ScriptedPop3Server server;
    // The reply to USER is split: "+" goes out, the server holds, and "OK\r\n" follows only on
    // release(). PASS is expected after it.
    server.greeting()
        .expect("USER anna\r\n")
        .send("+")
        .hold()
        .send("OK\r\n")
        .expect("PASS geheim\r\n")
        .reply("+OK Logged in.\r\n")
        .stall();
    QSignalSpy held(&server, &ScriptedPop3Server::held);
    TcpPop3Socket socket;
    SocketProbe probe(socket);
    socket.connectToHost(loopback, server.port());
    WAIT_COMPARE(probe.chunks.size(), 1);
    socket.send(QStringLiteral("USER anna\r\n"));
    QVERIFY(held.wait());
    // Two chunks: the greeting and the lone "+" sent before the hold.
    WAIT_COMPARE(probe.chunks.size(), 2);
    QCOMPARE(probe.chunks.last(), QStringLiteral("+"));

    socket.send(QStringLiteral("PASS geheim\r\n"));
    // PASS arrives while the server holds. It is recorded, but no reply goes out, and the chunk
    // count stays at 2.
    WAIT_COMPARE(server.received().size(), 2);
    QVERIFY(server.isHeld());
    QCOMPARE(probe.chunks.size(), 2);
    server.release();
    // Joined, "+" and "OK\r\n" make the USER reply, followed by the PASS reply.
    WAIT_VERIFY(probe.text().endsWith(QStringLiteral("+OK\r\n+OK Logged in.\r\n")));
    QVERIFY(server.isFinished());
    QCOMPARE(held.size(), 1);
    QCOMPARE(server.errors(), QStringList());
}

// Each chunk of a split reply waits until the client has taken the one before; a server that
// is not told what the client takes cannot know when, and says so.
void TestTcpPop3Socket::scriptedServerNeedsTheClientsProgressForChunks() {
    const QByteArray greeting = Pop3Script::defaultGreeting();
    const QByteArray reply = "+OK 1 120\r\n";
    ScriptedPop3Server server;
    server.greeting().expect("NOOP\r\n").reply(reply, {3}).stall();
    TcpPop3Socket socket;
    SocketProbe probe(socket);
    qint64 told = 0; // what the server is told the client has taken
    server.followClient(socket, [&told] { return told; });
    socket.connectToHost(loopback, server.port());
    WAIT_COMPARE(probe.text(), oneCharPerByte(greeting));
    // Characters equal bytes here, so the text's length is the count of bytes taken.
    told = probe.text().size();
    socket.send(QStringLiteral("NOOP\r\n"));
    // The split at 3 delivers "+OK"; the rest waits because told has not moved past the greeting.
    WAIT_COMPARE(probe.text(), oneCharPerByte(greeting + "+OK"));

    // Reporting the stall shows that errors() includes a script that is still waiting.
    QCOMPARE(server.errors(), QStringList{"script not played to its end; waiting at step 5: wait "
                                          "until the client has taken all that was sent"});
    told = probe.text().size();
    // The server checks the client's progress when the client signals an arrival. Nothing more
    // would arrive, so the signal is emitted by hand.
    emit socket.dataArrived(); // as the next arrival would
    WAIT_COMPARE(probe.text(), oneCharPerByte(greeting + reply));
    // Once the script moves on, the waiting report is gone: errors() reflects the current state.
    QCOMPARE(server.errors(), QStringList());

    ScriptedPop3Server unfollowed;
    // The same script without followClient(): only the first piece, "+OK", is sent, and the error
    // names the missing call.
    unfollowed.greeting().expect("NOOP\r\n").reply(reply, {3}).stall();
    TcpPop3Socket other;
    SocketProbe otherProbe(other);
    other.connectToHost(loopback, unfollowed.port());
    WAIT_COMPARE(otherProbe.chunks.size(), 1);
    other.send(QStringLiteral("NOOP\r\n"));
    const QString needsFollowing =
        QStringLiteral("a reply in chunks needs followClient(): the server cannot tell when the "
                       "client has taken a chunk");
    WAIT_VERIFY(unfollowed.errors().contains(needsFollowing));
    QCOMPARE(unfollowed.errors(), QStringList{needsFollowing});
    WAIT_COMPARE(otherProbe.text(), oneCharPerByte(greeting + "+OK"));
}

void TestTcpPop3Socket::scriptedServerReportsMismatches_data() {
    QTest::addColumn<QString>("clientSends");
    QTest::addColumn<bool>("clientCloses");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("repliesSeen");

    // The client's CAPA is refused before the lines the rows are about.
    const QString capa = QStringLiteral("CAPA\r\n");
    const QString greeted =
        QStringLiteral("+OK POP3 server ready\r\n") + QStringLiteral("-ERR Unknown command.\r\n");
    QTest::newRow("unexpected line")
        << capa + QStringLiteral("USER bob\r\n") << false
        << QStringLiteral(R"(expected "USER anna\r\n" from the client, received "USER bob\r\n")")
        << greeted;
    QTest::newRow("line end without CR")
        << capa + QStringLiteral("USER anna\n") << false
        << QStringLiteral(R"(expected "USER anna\r\n" from the client, received "USER anna\n")")
        << greeted;
    // Rows that close the connection test errors that show only at close: a line never sent, or
    // one cut off.
    QTest::newRow("missing line")
        << capa + QStringLiteral("USER anna\r\n") << true
        << QStringLiteral(R"(the connection ended before the client sent "PASS geheim\r\n")")
        << greeted + QStringLiteral("+OK\r\n");
    QTest::newRow("extra line")
        << capa + QStringLiteral("USER anna\r\nPASS geheim\r\nNOOP\r\n") << false
        << QStringLiteral(R"(data from the client while the server stalls: "NOOP\r\n")")
        << greeted + QStringLiteral("+OK\r\n+OK Logged in.\r\n");
    QTest::newRow("incomplete line")
        << capa + QStringLiteral("USER anna\r\nPASS geh") << true
        << QStringLiteral(
               R"(incomplete line from the client when it closed the connection: "PASS geh")")
        << greeted + QStringLiteral("+OK\r\n");
}

void TestTcpPop3Socket::scriptedServerReportsMismatches() {
    QFETCH(QString, clientSends);
    QFETCH(bool, clientCloses);
    QFETCH(QString, error);
    QFETCH(QString, repliesSeen);
    ScriptedPop3Server server;
    server.greeting().logOn("anna", "geheim").stall();
    QSignalSpy serverSawClose(&server, &ScriptedPop3Server::clientClosed);
    TcpPop3Socket socket;
    SocketProbe probe(socket);
    socket.connectToHost(loopback, server.port());
    WAIT_COMPARE(probe.chunks.size(), 1);

    socket.send(clientSends);
    if (clientCloses) {
        // Waiting for the replies ensures the server has handled every earlier line before the
        // close.
        WAIT_VERIFY(probe.text() == repliesSeen);
        socket.close();
        QVERIFY(serverSawClose.wait());
    } else {
        // One received line per LF sent. The "extra line" row sends four, CAPA, USER, PASS and
        // NOOP, so it waits for 4.
        WAIT_COMPARE(server.received().size(), int(clientSends.count(QLatin1Char('\n'))));
    }

    // On failure, all errors are printed, not just the missing one.
    QVERIFY2(server.errors().contains(error), qPrintable(server.errors().join('\n')));
    QVERIFY(!server.isFinished());
    // The first mismatch silences the server.
    WAIT_COMPARE(probe.text(), repliesSeen);
}

void TestTcpPop3Socket::scriptedServerReportsUnacceptedConnectionAndScriptMistakes() {
    ScriptedPop3Server server;
    server.greeting().stall();
    TcpPop3Socket first;
    TcpPop3Socket second;
    SocketProbe firstProbe(first);
    first.connectToHost(loopback, server.port());
    // The script has one greeting, so only the first connection is accepted; the second is
    // reported.
    second.connectToHost(loopback, server.port());
    WAIT_COMPARE(firstProbe.chunks.size(), 1);
    WAIT_VERIFY(server.errors().contains(
        QStringLiteral("a client connection that the script did not accept")));

    ScriptedPop3Server badlyScripted;
    // {3, 2} descends, so the reply of 5 bytes cannot be split there. The error exists once the
    // script is built, without any connection.
    badlyScripted.greeting().reply("+OK\r\n", {3, 2});
    QVERIFY2(badlyScripted.errors().contains(QStringLiteral(
                 "split position 2 of a reply of 5 bytes is not ascending or not inside it")),
             qPrintable(badlyScripted.errors().join('\n')));
}

// The tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestTcpPop3Socket)
#include "tst_tcppop3socket.moc"
