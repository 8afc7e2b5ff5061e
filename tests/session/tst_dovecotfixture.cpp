// The private Dovecot server that the integration tests log on to: it starts, serves the
// messages written into its Maildir with the sizes and headers that POP3 promises, and removes
// exactly the deleted message from the Maildir. Each of its listener modes offers what it
// promises (STLS or not, plaintext log-ons refused before STLS like a provider), and a test can
// end a session from the server's side.

#include "support/dovecotserver.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtTest>

namespace {

// Talks to the server the plain way: one command, then the whole reply (a single line, or a
// multi-line reply up to its final dot line when it starts with "+OK").
class PlainPop3Client {
public:
    bool connectTo(const QString& host, quint16 port) {
        socket_.connectToHost(host, port);
        return !reply(false).isEmpty();
    }

    QByteArray command(const QByteArray& line, bool multiLine = false) {
        socket_.write(line + "\r\n");
        return reply(multiLine);
    }

    // After a "+OK" to STLS: the TLS handshake, trusting only the test CA and checking the
    // certificate against the host that was connected to.
    bool startTls(const QSslCertificate& ca) {
        QSslConfiguration configuration = socket_.sslConfiguration();
        configuration.setCaCertificates({ca});
        socket_.setSslConfiguration(configuration);
        socket_.startClientEncryption();
        return socket_.waitForEncrypted(5000);
    }
    QString tlsError() const { return socket_.errorString(); }

    // Everything up to the end of the connection.
    QByteArray rest() {
        QSignalSpy closed(&socket_, &QTcpSocket::disconnected);
        if (socket_.state() != QAbstractSocket::UnconnectedState)
            closed.wait(5000);
        return socket_.readAll();
    }

    bool waitUntilClosed() {
        QSignalSpy closed(&socket_, &QTcpSocket::disconnected);
        return socket_.state() == QAbstractSocket::UnconnectedState || closed.wait(5000);
    }

private:
    QByteArray reply(bool multiLine) {
        QByteArray data;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            data += socket_.readAll();
            const bool complete = multiLine && data.startsWith("+OK") ? data.endsWith("\r\n.\r\n")
                                                                      : data.endsWith("\r\n");
            if (complete)
                return data;
            QSignalSpy arrived(&socket_, &QTcpSocket::readyRead);
            arrived.wait(100);
        }
        return data;
    }

    QSslSocket socket_;
};

} // namespace

class TestDovecotFixture : public QObject {
    Q_OBJECT

private slots:
    void servesAndDeletesMessagesOfTheMaildir();
    void emptyMailboxRefusesTheFirstList();
    void listenersOfferWhatTheyPromise_data();
    void listenersOfferWhatTheyPromise();
    void providerAllowsTheLogOnAfterStls();
    void kickEndsTheSessionFromTheServer();
};

void TestDovecotFixture::servesAndDeletesMessagesOfTheMaildir() {
    DovecotServer dovecot;
    QVERIFY2(dovecot.start(), qPrintable(dovecot.errorString()));
    qInfo("Dovecot started in %lld ms", dovecot.startMilliseconds());

    // The first message has LF line ends as Dovecot itself stores mail; POP3 counts CR LF.
    const QByteArray first = "From: Bernd <bernd@example.org>\nTo: anna@example.org\n"
                             "Subject: Eins\nMessage-ID: <eins@test>\n\nErste Zeile\n"
                             ".Zeile mit Punkt\n";
    const QByteArray second = MaildirWriter::sampleMessage("zwei@test", "Zwei");
    const QByteArray third = MaildirWriter::sampleMessage("drei@test", "Gr\xfc\xdf"
                                                                       "e");
    QVERIFY2(dovecot.fill({first, second}), qPrintable(dovecot.errorString()));
    // Messages already seen by a mail program sit in cur/; the numbering goes by the order of
    // writing across both folders.
    QVERIFY(!dovecot.mailbox().add(third, MaildirWriter::Folder::Cur).isEmpty());

    PlainPop3Client client;
    QVERIFY2(client.connectTo(dovecot.host(), dovecot.port()), qPrintable(dovecot.log()));
    QCOMPARE(client.command("USER " + dovecot.user().toLatin1()), QByteArray("+OK\r\n"));
    QCOMPARE(client.command("PASS " + dovecot.password().toLatin1()),
             QByteArray("+OK Logged in.\r\n"));

    QCOMPARE(client.command("LIST 1"),
             "+OK 1 " + QByteArray::number(MaildirWriter::pop3Size(first)) + "\r\n");
    QCOMPARE(MaildirWriter::pop3Size(first), first.size() + first.count('\n'));
    QCOMPARE(client.command("LIST 3"),
             "+OK 3 " + QByteArray::number(MaildirWriter::pop3Size(third)) + "\r\n");
    QVERIFY(client.command("LIST 4").startsWith("-ERR"));

    QCOMPARE(client.command("TOP 1 0", true),
             QByteArray("+OK\r\nFrom: Bernd <bernd@example.org>\r\nTo: anna@example.org\r\n"
                        "Subject: Eins\r\nMessage-ID: <eins@test>\r\n\r\n.\r\n"));
    QCOMPARE(client.command("TOP 1 200", true),
             QByteArray("+OK\r\nFrom: Bernd <bernd@example.org>\r\nTo: anna@example.org\r\n"
                        "Subject: Eins\r\nMessage-ID: <eins@test>\r\n\r\nErste Zeile\r\n"
                        "..Zeile mit Punkt\r\n.\r\n"));

    QVERIFY(client.command("DELE 2").startsWith("+OK"));
    QVERIFY(client.command("QUIT").startsWith("+OK"));
    QVERIFY(client.waitUntilClosed());
    QCOMPARE(dovecot.mailbox().messageIds(),
             (QStringList{QStringLiteral("<eins@test>"), QStringLiteral("<drei@test>")}));
    QCOMPARE(dovecot.mailbox().messageFiles().size(), 2);
}

void TestDovecotFixture::emptyMailboxRefusesTheFirstList() {
    DovecotServer dovecot;
    QVERIFY2(dovecot.start(), qPrintable(dovecot.errorString()));
    PlainPop3Client client;
    QVERIFY2(client.connectTo(dovecot.host(), dovecot.port()), qPrintable(dovecot.log()));
    QVERIFY(client.command("USER " + dovecot.emptyUser().toLatin1()).startsWith("+OK"));
    QVERIFY(client.command("PASS " + dovecot.emptyUserPassword().toLatin1()).startsWith("+OK"));
    QCOMPARE(client.command("LIST 1"), QByteArray("-ERR There's no message 1.\r\n"));
    QCOMPARE(client.command("QUIT"), QByteArray("+OK Logging out.\r\n"));
}

void TestDovecotFixture::listenersOfferWhatTheyPromise_data() {
    QTest::addColumn<DovecotServer::Listeners>("listeners");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("stls");
    QTest::addColumn<QByteArray>("userReply");
    QTest::addColumn<QByteArray>("passReply");

    const QByteArray refused = "-ERR [AUTH] Plaintext authentication disallowed on non-secure "
                               "(SSL/TLS) connections.\r\n";
    QTest::newRow("plain") << DovecotServer::Listeners::Plain << QStringLiteral("127.0.0.1")
                           << false << QByteArray("+OK\r\n") << QByteArray("+OK Logged in.\r\n");
    QTest::newRow("plain and TLS")
        << DovecotServer::Listeners::PlainAndTls << QStringLiteral("127.0.0.1") << true
        << QByteArray("+OK\r\n") << QByteArray("+OK Logged in.\r\n");
    QTest::newRow("provider") << DovecotServer::Listeners::Provider << QStringLiteral("127.0.0.2")
                              << true << refused << refused;
}

void TestDovecotFixture::listenersOfferWhatTheyPromise() {
    QFETCH(DovecotServer::Listeners, listeners);
    QFETCH(QString, host);
    QFETCH(bool, stls);
    QFETCH(QByteArray, userReply);
    QFETCH(QByteArray, passReply);

    DovecotServer dovecot;
    QVERIFY2(dovecot.start(listeners), qPrintable(dovecot.errorString()));
    QCOMPARE(dovecot.host(), host);
    QCOMPARE(dovecot.tlsPort() != 0, listeners != DovecotServer::Listeners::Plain);

    PlainPop3Client client;
    QVERIFY2(client.connectTo(dovecot.host(), dovecot.port()), qPrintable(dovecot.log()));
    const QByteArray capa = client.command("CAPA", true);
    QVERIFY2(capa.startsWith("+OK\r\n"), capa.constData());
    QVERIFY2(capa.contains("\r\nPIPELINING\r\n"), capa.constData());
    QVERIFY2(capa.contains("\r\nSTLS\r\n") == stls, capa.constData());

    QCOMPARE(client.command("USER " + dovecot.user().toLatin1()), userReply);
    QCOMPARE(client.command("PASS " + dovecot.password().toLatin1()), passReply);
}

// The provider's refusal is about the unencrypted connection, not the password: after STLS, with
// the certificate checked against the provider's address, the same log-on succeeds.
void TestDovecotFixture::providerAllowsTheLogOnAfterStls() {
    DovecotServer dovecot;
    QVERIFY2(dovecot.start(DovecotServer::Listeners::Provider), qPrintable(dovecot.errorString()));
    PlainPop3Client client;
    QVERIFY2(client.connectTo(dovecot.host(), dovecot.port()), qPrintable(dovecot.log()));
    QVERIFY(client.command("STLS").startsWith("+OK"));
    QVERIFY2(client.startTls(dovecot.certificates().certificate(QStringLiteral("ca"))),
             qPrintable(client.tlsError()));
    QCOMPARE(client.command("USER " + dovecot.user().toLatin1()), QByteArray("+OK\r\n"));
    QCOMPARE(client.command("PASS " + dovecot.password().toLatin1()),
             QByteArray("+OK Logged in.\r\n"));
    QCOMPARE(client.command("STAT"), QByteArray("+OK 0 0\r\n"));
}

void TestDovecotFixture::kickEndsTheSessionFromTheServer() {
    DovecotServer dovecot;
    QVERIFY2(dovecot.start(), qPrintable(dovecot.errorString()));
    // Nobody logged on: nothing to end, and the fixture says so.
    QVERIFY(!dovecot.kick());

    PlainPop3Client client;
    QVERIFY2(client.connectTo(dovecot.host(), dovecot.port()), qPrintable(dovecot.log()));
    QVERIFY(client.command("USER " + dovecot.user().toLatin1()).startsWith("+OK"));
    QVERIFY(client.command("PASS " + dovecot.password().toLatin1()).startsWith("+OK"));
    QVERIFY2(dovecot.kick(), qPrintable(dovecot.errorString()));
    QCOMPARE(client.rest(), QByteArray("-ERR [SYS/TEMP] Server shutting down.\r\n"));
    QVERIFY(client.waitUntilClosed());
}

QTEST_GUILESS_MAIN(TestDovecotFixture)
#include "tst_dovecotfixture.moc"
