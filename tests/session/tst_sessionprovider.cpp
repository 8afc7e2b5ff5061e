// The session against a Dovecot that behaves like a provider: STLS on the plain port, no log-on
// in clear text there, PIPELINING, an idle limit. The password never goes in clear text without
// the user's yes.
#include "session/dovecotrig.h"
#include "settings/plainlogonconsent.h"
#include "support/loopbacktlsfactory.h"
#include "support/settingssandbox.h"
#include "support/transcript.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Stands between the client and the server and removes STLS from what CAPA lists, as an
// attacker on the way would, to have the password sent in clear text.
class StlsStripper : public QObject {
public:
    StlsStripper(const QString& serverHost, quint16 serverPort) {
        listener_.listen(QHostAddress::LocalHost);
        connect(&listener_, &QTcpServer::newConnection, this, [this, serverHost, serverPort] {
            QTcpSocket* client = listener_.nextPendingConnection();
            auto* server = new QTcpSocket(client);
            connect(client, &QTcpSocket::readyRead, server,
                    [client, server] { server->write(client->readAll()); });
            connect(server, &QTcpSocket::readyRead, client, [client, server] {
                QByteArray data = server->readAll();
                data.replace("\r\nSTLS\r\n", "\r\n");
                client->write(data);
            });
            connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
            server->connectToHost(serverHost, serverPort);
        });
    }
    quint16 port() const { return listener_.serverPort(); }

private:
    QTcpServer listener_;
};

} // namespace

class TestSessionProvider : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stlsOnThePlainPort();
    void stlsWithAnUntrustedCertificateSendsNoPassword();
    void strippedStlsSendsNoName();
    void noEncryptionAsksFirst();
    void pipelinedListingReadsAsTheWalk();
    void restKeepsTheSessionAndItsMarks();
    void restOfFifteenMinutes();
    void serverEndingTheSessionTellsTheUser();

private:
    std::unique_ptr<DovecotSessionRig> rig(const DovecotServer& dovecot, int port = 0);

    DovecotServer provider_;
    DovecotServer plain_;
};

void TestSessionProvider::initTestCase() {
    QVERIFY(SettingsSandbox::isolated());
    QVERIFY2(provider_.start(DovecotServer::Listeners::Provider),
             qPrintable(provider_.errorString()));
    QVERIFY2(plain_.start(DovecotServer::Listeners::Plain), qPrintable(plain_.errorString()));
    QByteArrayList messages;
    for (int n = 1; n <= 60; ++n)
        messages << MaildirWriter::sampleMessage(QByteArray::number(n) + "@test",
                                                 "Betreff " + QByteArray::number(n));
    QVERIFY2(provider_.fill(messages.mid(0, 3)), qPrintable(provider_.errorString()));
    QVERIFY2(plain_.fill(messages), qPrintable(plain_.errorString()));
}

std::unique_ptr<DovecotSessionRig> TestSessionProvider::rig(const DovecotServer& dovecot,
                                                            int port) {
    auto r = std::make_unique<DovecotSessionRig>(dovecot, dovecot.user(), dovecot.password());
    const PopSession& pop = r->session.Record();
    r->session.SetAccount(
        {pop.ServerName, port ? port : dovecot.port(), pop.MailboxName, pop.Password});
    if (dovecot.tlsPort())
        r->socket.setFactory(std::make_shared<LoopbackTlsFactory>(
            QList<int>{dovecot.tlsPort()},
            QList<QSslCertificate>{dovecot.certificates().certificate(QStringLiteral("ca"))}));
    return r;
}

// Before the handshake only CAPA and STLS go out; the log-on, listing, preview and deletion run
// encrypted, and the server saw every log-on over TLS.
void TestSessionProvider::stlsOnThePlainPort() {
    auto r = rig(provider_);
    QVERIFY2(r->logOn() && r->resting(), qPrintable(r->logged + r->prompts.lastText()));
    QVERIFY(r->socket.isEncrypted());
    QCOMPARE(r->column(3), QStringList({"Betreff 1", "Betreff 2", "Betreff 3"}));
    QCOMPARE(r->socket.sent.mid(0, 3), QStringList({"CAPA\r\n", "STLS\r\n", "CAPA\r\n"}));
    const qsizetype handshake =
        r->logged.indexOf(QStringLiteral("     [ Verschlüsselte Verbindung (TLS 1."));
    QVERIFY2(handshake > 0, qPrintable(r->logged.left(1500)));
    const QString before = r->logged.left(handshake);
    QCOMPARE(before.count(QStringLiteral("--> SEND(")), 2);
    QVERIFY(!before.contains(QStringLiteral("USER")));
    QVERIFY(r->prompts.shown.isEmpty());

    QSignalSpy previews(&r->session, &Session::previewReady);
    r->session.RequestPreview(QStringLiteral("2"));
    QVERIFY(previews.wait(10000));
    r->list.SetChecked(1, true);
    r->session.DeleteMarked();
    QVERIFY2(r->waitForListEnd() && r->resting(), qPrintable(r->logged.right(1500)));
    QCOMPARE(r->column(3), QStringList({"Betreff 2", "Betreff 3"}));
    QCOMPARE(provider_.log().count(QStringLiteral("Login: user=<anna>")),
             provider_.log().count(QRegularExpression(
                 QStringLiteral("Login: user=<anna>, method=PLAIN, [^\n]*, TLS"))));
    QVERIFY(provider_.log().count(QStringLiteral("Login: user=<anna>")) >= 2);
    QVERIFY(!provider_.log().contains(QStringLiteral("Plaintext authentication disallowed")));
}

// The handshake after STLS meets the same certificate question as one on port 995: "Nein" ends
// the attempt with nothing sent but CAPA and STLS.
void TestSessionProvider::stlsWithAnUntrustedCertificateSendsNoPassword() {
    auto r = rig(provider_);
    r->socket.setFactory(nullptr); // the system's CA store only, which knows no test CA
    QVERIFY(r->logOn());
    QCOMPARE(r->prompts.shown.size(), 2);
    QCOMPARE(r->prompts.shown[0].buttons, Prompts::Buttons::YesNoDefaultNo);
    QVERIFY(r->prompts.shown[0].text.startsWith(
        QStringLiteral("Das Zertifikat des POP3-Servers \"%1\", Port %2 ließ sich nicht prüfen")
            .arg(provider_.host())
            .arg(provider_.port())));
    QVERIFY(r->prompts.shown[1].text.endsWith(
        QStringLiteral("Name und Passwort wurden nicht gesendet.")));
    QCOMPARE(r->socket.sent, QStringList({"CAPA\r\n", "STLS\r\n"}));
    QVERIFY(r->expectAbortState());
}

// A server once seen offering STLS that stops offering it (here: an attacker removes it) lists
// no USER either, as it takes no password in clear text: nothing but CAPA is sent, and the
// message points to port 995.
void TestSessionProvider::strippedStlsSendsNoName() {
    StlsStripper stripper(provider_.host(), provider_.port());
    auto r = rig(provider_, stripper.port());
    r->session.SetAccount(
        {QStringLiteral("127.0.0.1"), stripper.port(), provider_.user(), provider_.password()});
    r->session.SetLoopbackCountsAsRemote(true);
    PlainLogOnConsent::NoteEncryptionOffered(QStringLiteral("127.0.0.1"), stripper.port());

    QVERIFY(r->logOn());
    QCOMPARE(r->prompts.shown.size(), 1);
    QCOMPARE(r->prompts.shown[0].icon, Prompts::Icon::Error);
    QCOMPARE(r->prompts.shown[0].text,
             QStringLiteral("Der Server bietet ohne Verschlüsselung keine Anmeldung mit "
                            "Postfachname und Passwort an. Postfachname und Passwort wurden nicht "
                            "gesendet.\r\rDer Server nimmt Postfachname und Passwort nur über eine "
                            "verschlüsselte Verbindung an. Geben Sie als Server „127.0.0.1:995“ "
                            "ein, um sich verschlüsselt (TLS) anzumelden."));
    QCOMPARE(r->socket.sent, QStringList{"CAPA\r\n"});
    QVERIFY(r->expectAbortState());
}

// A server that offers no encryption: "Nein" sends nothing but CAPA; "Ja" logs on and is kept
// for the server and port, so the next log-on does not ask.
void TestSessionProvider::noEncryptionAsksFirst() {
    for (const bool yes : {false, true}) {
        auto r = rig(plain_);
        r->session.SetLoopbackCountsAsRemote(true);
        r->prompts.answerNext(yes ? Prompts::Answer::Yes : Prompts::Answer::No);
        QVERIFY(r->logOn());
        QCOMPARE(r->prompts.shown.size(), 1);
        QVERIFY(
            r->prompts.shown[0].text.contains(QStringLiteral("keine verschlüsselte Verbindung")));
        QCOMPARE(r->prompts.shown[0].buttons, Prompts::Buttons::YesNoDefaultNo);
        if (!yes) {
            QCOMPARE(r->socket.sent, QStringList{"CAPA\r\n"});
            QVERIFY(!r->session.ConnectionOpen());
            QCOMPARE(r->window.status,
                     QStringLiteral(" Anmeldung abgebrochen: keine Verschlüsselung"));
            QCOMPARE(PlainLogOnConsent::KeptFor(plain_.host(), plain_.port()),
                     PlainLogOnConsent::Kept::Nothing);
            continue;
        }
        QVERIFY2(r->resting(), qPrintable(r->logged.right(800)));
        QCOMPARE(r->list.Count(), 60);
        QVERIFY(
            r->logged.contains(QStringLiteral("Keine Verschlüsselung: Postfachname und Passwort "
                                              "gehen im Klartext zum Server (für „127.0.0.1“ "
                                              "(Port ")));
    }
    auto again = rig(plain_);
    again->session.SetLoopbackCountsAsRemote(true);
    QVERIFY(again->logOn() && again->resting());
    QVERIFY(again->prompts.shown.isEmpty());
    QVERIFY(again->logged.contains(QStringLiteral(" so erlaubt)")));
}

// Dovecot announces PIPELINING and UIDL: the listing by ids sent ahead has the rows and the
// transcript of the same listing one command at a time.
void TestSessionProvider::pipelinedListingReadsAsTheWalk() {
    auto walk = rig(plain_);
    walk->session.SetPipeliningAllowed(false);
    Transcript walkLog(walk->log);
    QVERIFY(walk->logOn() && walk->resting());

    auto ahead = rig(plain_);
    Transcript aheadLog(ahead->log);
    QVERIFY(ahead->logOn() && ahead->resting());
    // The password and the listing's first commands went out with the name.
    QVERIFY(ahead->socket.sent.join(QString()).contains(
        QStringLiteral("USER %1\r\nPASS %2\r\nSTAT\r\nUIDL\r\nLIST\r\n")
            .arg(plain_.user(), plain_.password())));
    QVERIFY(walk->socket.sent.contains(QStringLiteral("UIDL\r\n")));
    // The window went out before the replies: far fewer sends than commands.
    QVERIFY(ahead->socket.sent.size() < 20);
    QCOMPARE(ahead->list.Count(), 60);
    QCOMPARE(ahead->rows(), walk->rows());
    QCOMPARE(aheadLog.walk(true), walkLog.walk(true));
    QCOMPARE(ahead->window.listFrameCaption, walk->window.listFrameCaption);
}

// A rest of many keep-alive intervals: NOOP after NOOP, the session stays open and the marks
// stay; the deletion then deletes exactly the marked message.
void TestSessionProvider::restKeepsTheSessionAndItsMarks() {
    auto r = rig(plain_);
    r->session.SetKeepAliveInterval(150ms);
    QVERIFY(r->logOn() && r->resting());
    r->list.SetChecked(60, true);
    QVERIFY(
        r->waitFor([&] { return r->socket.sent.count(QStringLiteral("NOOP\r\n")) >= 4; }, 10000));
    QVERIFY(r->waitFor([&] { return !r->session.ReplyAwaited(); }));
    QVERIFY(r->session.ConnectionOpen());
    QVERIFY(r->list.IsChecked(60));
    QVERIFY(r->logged.contains(QStringLiteral("--> SEND(1009): NOOP\r\n<-- RECEIVED: +OK\r\n")));
    r->session.SetKeepAliveInterval(1h);
    r->session.DeleteMarked();
    QVERIFY(r->waitFor([&] { return r->pop().ListComplete && r->list.Count() == 59; }));
    QVERIFY(!plain_.mailbox().messageIds().contains(QStringLiteral("<60@test>")));
    QCOMPARE(plain_.mailbox().messageIds().size(), 59);
}

// The real interval against Dovecot's real idle limit of ten minutes. It takes a quarter of an
// hour, so it runs only when asked for: BOXFEGER_LONG_REST=1, with QTEST_FUNCTION_TIMEOUT set
// above 900000 (milliseconds).
void TestSessionProvider::restOfFifteenMinutes() {
    if (qEnvironmentVariableIntValue("BOXFEGER_LONG_REST") != 1)
        QSKIP("takes 15 minutes; set BOXFEGER_LONG_REST=1 to run it");
    auto r = rig(plain_);
    QVERIFY(r->logOn() && r->resting());
    r->list.SetChecked(3, true);
    QTest::qWait(int(std::chrono::milliseconds(15min).count()));
    QVERIFY(r->session.ConnectionOpen());
    QVERIFY(r->list.IsChecked(3));
    QCOMPARE(r->socket.sent.count(QStringLiteral("NOOP\r\n")), 3);
    QVERIFY(r->prompts.shown.isEmpty());
    r->session.DeleteMarked();
    QVERIFY(r->waitFor([&] { return r->pop().ListComplete && r->list.Count() == 59; }));
    QVERIFY(!plain_.mailbox().messageIds().contains(QStringLiteral("<3@test>")));
}

void TestSessionProvider::serverEndingTheSessionTellsTheUser() {
    auto r = rig(plain_);
    QVERIFY(r->logOn() && r->resting());
    r->list.SetChecked(1, true);
    r->list.SetChecked(2, true);
    QVERIFY2(plain_.kick(), qPrintable(plain_.errorString()));
    QVERIFY(r->waitFor([&] { return !r->session.ConnectionOpen(); }));
    QCOMPARE(r->prompts.shown.size(), 1);
    QCOMPARE(r->prompts.lastText(), Session::ConnectionEndedText(2, true));
    QCOMPARE(r->window.status, QStringLiteral(" Verbindung vom Server beendet"));
    QVERIFY(r->window.buttonEnabled.value(0));

    // Meanwhile another client deletes the marked message 1 and the unmarked message 4. The
    // next log-on marks "Betreff 2" again at its new number, drops the other mark, and fetches
    // no header it has seen.
    int removed = 0;
    for (const QString& path : plain_.mailbox().messageFiles()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray message = file.readAll();
        file.close();
        if (message.contains("<1@test>") || message.contains("<4@test>")) {
            QVERIFY(QFile::remove(path));
            ++removed;
        }
    }
    QCOMPARE(removed, 2);
    const qsizetype sentBefore = r->socket.sent.size();
    QVERIFY(r->logOn());
    QVERIFY(!r->socket.sent.mid(sentBefore).join(QString()).contains(QStringLiteral("TOP")));
    QCOMPARE(r->window.status,
             QStringLiteral(" Konto komplett eingelesen; 1 Markierung der letzten Liste "
                            "wiederhergestellt, 1 markierte Nachricht ist nicht mehr im Postfach"));
    QList<int> marked;
    for (int position = 1; position <= r->list.Count(); ++position)
        if (r->list.IsChecked(position))
            marked << position;
    QCOMPARE(marked, QList<int>{1});
    QCOMPARE(r->list.SubItem(1, 3), QStringLiteral("Betreff 2"));
    r->list.SetChecked(1, false);
    auto fresh = rig(plain_);
    QVERIFY(fresh->logOn() && fresh->resting());
    QCOMPARE(r->rows(), fresh->rows());
}

QTEST_GUILESS_MAIN(TestSessionProvider)
#include "tst_sessionprovider.moc"
