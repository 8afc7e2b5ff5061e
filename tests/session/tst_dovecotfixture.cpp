// The private Dovecot server that the integration tests log on to: it starts, serves the
// messages written into its Maildir with the sizes and headers that POP3 promises, and removes
// exactly the deleted message from the Maildir.

#include "support/dovecotserver.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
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

    QTcpSocket socket_;
};

} // namespace

class TestDovecotFixture : public QObject {
    Q_OBJECT

private slots:
    void servesAndDeletesMessagesOfTheMaildir();
    void emptyMailboxRefusesTheFirstList();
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

QTEST_GUILESS_MAIN(TestDovecotFixture)
#include "tst_dovecotfixture.moc"
