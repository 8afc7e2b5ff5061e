// Account values cannot smuggle commands: SendCommand refuses a command with an inner CR, LF
// or NUL, so a mailbox or password holding one ends the session with nothing extra on the wire
// (checked on a real TCP connection to the scripted server). USER and PASS go out as UTF-8.

#include "session/commandtext.h"
#include "session/dovecotrig.h"
#include "support/scriptedpop3server.h"
#include "support/sessionrig.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The scripted server listens on the local machine, at the port that server.port() reports.
const QString Loopback = QStringLiteral("127.0.0.1");

// Each bad character has a name used in the row names. The CR LF pair is listed as well as CR and
// LF alone. QChar(0) places a real NUL in the string.
QList<std::pair<const char*, QString>> BadCharacters() {
    return {{"CR", QStringLiteral("\r")},
            {"LF", QStringLiteral("\n")},
            {"CR LF", QStringLiteral("\r\n")},
            {"NUL", QString(QChar(0))}};
}

} // namespace

// The checks act at two levels: SendCommand directly on a fake socket, and a whole log-on over TCP
// to the scripted server.
class TestCommandInjection : public QObject {
    Q_OBJECT

private slots:
    void sendCommandRefusesMoreThanOneLine_data();
    void sendCommandRefusesMoreThanOneLine();
    void injectedAccountSendsNothingExtra_data();
    void injectedAccountSendsNothingExtra();
    void hostWithLineBreakFailsAtOnce();
    void userAndPassGoOutAsUtf8();
};

// A command is sent only if it ends in a single CR LF and holds no other CR, LF or NUL; tabs and
// non-ASCII letters pass. "NOOP\r\r\n" and an ending of LF alone are refused.
void TestCommandInjection::sendCommandRefusesMoreThanOneLine_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("sent");
    QTest::newRow("one line") << QStringLiteral("NOOP\r\n") << true;
    QTest::newRow("tab and umlaut") << QStringLiteral("PASS gr\u00fc\tn\r\n") << true;
    QTest::newRow("two commands") << QStringLiteral("NOOP\r\nQUIT\r\n") << false;
    QTest::newRow("password and two commands")
        << QStringLiteral("PASS geheim\r\nDELE 1\r\nQUIT\r\n") << false;
    QTest::newRow("inner CR") << QStringLiteral("USER an\rna\r\n") << false;
    QTest::newRow("inner LF") << QStringLiteral("USER an\nna\r\n") << false;
    QTest::newRow("inner NUL") << QStringLiteral("USER an") + QChar(0) + QStringLiteral("na\r\n")
                               << false;
    QTest::newRow("CR CR LF at the end") << QStringLiteral("NOOP\r\r\n") << false;
    QTest::newRow("LF alone at the end") << QStringLiteral("NOOP\n") << false;
}

// After the greeting the session has already sent CAPA, so sent is cleared and only what
// SendCommand puts out is compared.
void TestCommandInjection::sendCommandRefusesMoreThanOneLine() {
    QFETCH(QString, command);
    QFETCH(bool, sent);
    SessionRig rig;
    rig.session.ConnectSession();
    rig.socket.inject(QStringLiteral("+OK ready\r\n"));
    rig.socket.sent.clear();
    const QString logBefore = rig.log.text();

    rig.session.SendCommand(command);
    if (sent) {
        // A command that passes goes out as WireText makes it, the form it takes on the wire.
        QCOMPARE(rig.socket.sent, QStringList{CommandText::WireText(command)});
        QVERIFY(rig.prompts.shown.isEmpty());
        return;
    }
    // A refused command sends nothing, closes the socket as its last call, shows the refusal and
    // sets the error status.
    QCOMPARE(rig.socket.sent, QStringList());
    QCOMPARE(rig.socket.calls.last(), QStringLiteral("close"));
    QCOMPARE(rig.prompts.lastText(), CommandText::RefusedText());
    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
    // The refused command is not logged: it may hold the password.
    QCOMPARE(rig.log.text(), logBefore);
}

// The rows expect the log-on to stop at the first command holding a bad character. With a bad
// password, CAPA and USER still go out and PASS never does; with a bad mailbox, only CAPA goes
// out. A password that only ends in a bad character is refused as well.
void TestCommandInjection::injectedAccountSendsNothingExtra_data() {
    QTest::addColumn<QString>("mailbox");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("onTheWire");
    for (const auto& [name, bad] : BadCharacters()) {
        QTest::addRow("password with %s", name)
            << QStringLiteral("anna") << QStringLiteral("geheim") + bad + "DELE 1" + bad + "QUIT"
            << QStringList{"CAPA\r\n", "USER anna\r\n"};
        QTest::addRow("password ending in %s", name)
            << QStringLiteral("anna") << QStringLiteral("geheim") + bad
            << QStringList{"CAPA\r\n", "USER anna\r\n"};
        QTest::addRow("mailbox with %s", name)
            << QStringLiteral("anna") + bad + "DELE 1" << QStringLiteral("geheim")
            << QStringList{"CAPA\r\n"};
    }
}

// The script answers the greeting, CAPA and "USER anna" and then stalls. Anything sent after USER
// would be received but never answered, so received() lists exactly what the client sent before
// closing.
void TestCommandInjection::injectedAccountSendsNothingExtra() {
    QFETCH(QString, mailbox);
    QFETCH(QString, password);
    QFETCH(QStringList, onTheWire);
    ScriptedPop3Server server;
    server.greeting().play(Pop3Script::capa()).expect("USER anna\r\n").reply("+OK\r\n").stall();
    // Here the session runs over a real TCP socket, so what the server receives is what crossed
    // the connection.
    BasicSessionRig<RecordingTcpSocket> rig(Loopback, server.port(), mailbox, password);
    QSignalSpy closed(&server, &ScriptedPop3Server::clientClosed);

    rig.session.ConnectSession();
    // The refusal message marks the end of the log-on, so the test waits for it.
    QVERIFY(WaitForReplies(rig.socket, [&] { return !rig.prompts.shown.isEmpty(); }));
    QCOMPARE(rig.prompts.lastText(), CommandText::RefusedText());
    // The test waits until the server sees the client close, so received() holds everything the
    // client sent.
    QVERIFY(closed.wait());
    QCOMPARE(server.received(), onTheWire);
    // Neither the smuggled command nor the password appears in the log.
    QVERIFY(!rig.log.text().contains(QStringLiteral("DELE")));
    QVERIFY(!rig.log.text().contains(QStringLiteral("geheim")));
}

// A host name with a line break fails as not found, and the failure signal arrives within the 2000
// ms wait.
void TestCommandInjection::hostWithLineBreakFailsAtOnce() {
    TcpPop3Socket socket;
    QSignalSpy failed(&socket, &Pop3Socket::connectFailed);
    socket.connectToHost(QStringLiteral("127.0.0.1\r\nDELE 1"), 110);
    QVERIFY(failed.wait(2000));
    QCOMPARE(failed.first().first().value<Pop3Socket::ConnectError>(),
             Pop3Socket::ConnectError::HostNotFound);
}

// The injected replies are the greeting, -ERR to CAPA and +OK to USER; after them, PASS goes out.
void TestCommandInjection::userAndPassGoOutAsUtf8() {
    SessionRig rig(QStringLiteral("mailhost"), 110, QStringLiteral("jürgen€"),
                   QStringLiteral("pässwörd€"));
    rig.session.ConnectSession();
    rig.socket.inject(QStringLiteral("+OK ready\r\n"));
    rig.socket.inject(QStringLiteral("-ERR\r\n"));
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    // One character per byte on the wire: the UTF-8 bytes, spelled out here.
    QCOMPARE(rig.socket.sent,
             QStringList({QStringLiteral("CAPA\r\n"),
                          QString::fromLatin1("USER j\xc3\xbcrgen\xe2\x82\xac\r\n"),
                          QString::fromLatin1("PASS p\xc3\xa4ssw\xc3\xb6rd\xe2\x82\xac\r\n")}));
    // The log shows what the user typed; the password stays hidden.
    QVERIFY(rig.log.text().contains(QStringLiteral("--> SEND(1001): USER jürgen€\r\n")));
    // The password is hidden in the log behind the placeholder.
    QVERIFY(rig.log.text().contains(QStringLiteral("--> SEND(1002): PASS <hidden>\r\n")));
    // The password appears nowhere in the log, not even in part.
    QVERIFY(!rig.log.text().contains(QStringLiteral("pässwörd")));
}

QTEST_GUILESS_MAIN(TestCommandInjection)
#include "tst_commandinjection.moc"
