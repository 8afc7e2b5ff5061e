// The session over TLS against a real Dovecot: a verified log-on lists, previews and deletes as
// over plain TCP; a certificate that cannot be verified is put to the user and, refused, ends
// the attempt at once with nothing sent inside the connection; an accepted one is kept and
// passes silently the next time, a changed one is asked about again; a server that speaks no
// TLS on the port ends the attempt at once. What the client sent inside TLS is read by a TLS
// relay in front of Dovecot's plain port, which shows the certificates under test.

#include "session/dovecotrig.h"
#include "settings/certificatetrust.h"
#include "support/dovecotserver.h"
#include "support/loopbacktlsfactory.h"
#include "support/maildirwriter.h"
#include "support/settingssandbox.h"
#include "support/tlsrelay.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString User = QStringLiteral("anna");
const QString Password = QStringLiteral("geheim");

// A refused or failed attempt must end by itself, far within the shortest reply time-out.
constexpr qint64 AtOnceMs = 5000;

// The fingerprint as the user is to see it, worked out here from the certificate file.
QString Fingerprint(const QSslCertificate& certificate) {
    const QByteArray hex =
        QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    for (qsizetype i = 0; i < hex.size(); i += 2)
        pairs << QString::fromLatin1(hex.mid(i, 2));
    return pairs.join(QLatin1Char(':'));
}

QString Info(const QString& text) {
    return QStringLiteral("     [ ") + text + QStringLiteral(" ]\r\n\r\n");
}

} // namespace

class TestTlsSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { SettingsSandbox::clear(); }

    void verifiedLogOnListsPreviewsAndDeletes();
    void refusedCertificateEndsAtOnceWithNothingSent_data();
    void refusedCertificateEndsAtOnceWithNothingSent();
    void trustedCertificateIsKeptAndAskedAgainWhenChanged();
    void plainServerOnTheTlsPortFailsAtOnce();
    void umlautsAndEuroSignLogOn();

private:
    // A session rig on the TLS port (or another port), with the test CA trusted and TLS on the
    // Dovecot TLS port and on extraTlsPort.
    std::unique_ptr<DovecotSessionRig> rig(const QString& user, const QString& password, int port,
                                           int extraTlsPort = 0);
    std::unique_ptr<TlsRelay> relay(const QString& certificate);

    DovecotServer dovecot_;
    TestCertificates certs_;
};

void TestTlsSession::initTestCase() {
    QVERIFY(SettingsSandbox::isolated());
    QVERIFY2(QSslSocket::supportsSsl(), "no TLS backend");
    QVERIFY2(dovecot_.start(DovecotServer::Listeners::PlainAndTls),
             qPrintable(dovecot_.errorString()));
    certs_ = dovecot_.certificates();
    QVERIFY(!certs_.certificate(QStringLiteral("ca")).isNull());
}

std::unique_ptr<DovecotSessionRig> TestTlsSession::rig(const QString& user, const QString& password,
                                                       int port, int extraTlsPort) {
    auto r = std::make_unique<DovecotSessionRig>(dovecot_, user, password);
    const PopSession& pop = r->session.Record();
    r->session.SetAccount({pop.ServerName, port, pop.MailboxName, pop.Password});
    r->socket.setFactory(std::make_shared<LoopbackTlsFactory>(
        QList<int>{dovecot_.tlsPort(), extraTlsPort},
        QList<QSslCertificate>{certs_.certificate(QStringLiteral("ca"))}));
    return r;
}

std::unique_ptr<TlsRelay> TestTlsSession::relay(const QString& certificate) {
    return std::make_unique<TlsRelay>(dovecot_.port(), certs_.certificate(certificate),
                                      certs_.key(certificate));
}

void TestTlsSession::verifiedLogOnListsPreviewsAndDeletes() {
    MaildirWriter maildir = dovecot_.mailbox();
    for (const char* id : {"eins", "zwei", "drei"})
        QVERIFY(
            !maildir.add(MaildirWriter::sampleMessage(id, QByteArray("Betreff ") + id)).isEmpty());

    auto r = rig(User, Password, dovecot_.tlsPort());
    QVERIFY2(r->logOn() && r->resting(), qPrintable(r->logged + r->prompts.lastText()));
    QCOMPARE(r->column(3), QStringList({"Betreff eins", "Betreff zwei", "Betreff drei"}));
    QVERIFY(r->prompts.shown.isEmpty());

    // One info line between the connect line and the greeting; the rest as over plain TCP:
    // CAPA, whose list is Dovecot's, then USER at once (no STLS inside TLS).
    const QString start =
        QStringLiteral("--> Connecting to 127.0.0.1, Port %1\r\n\r\n").arg(dovecot_.tlsPort()) +
        Info(QStringLiteral("Verschlüsselte Verbindung (TLS 1.3), Zertifikat für 127.0.0.1, "
                            "ausgestellt von Boxfeger Test-CA")) +
        QStringLiteral("<-- RECEIVED: +OK Dovecot (Debian) ready.\r\n") +
        Info(QStringLiteral("Verbindung zum Server steht")) +
        QStringLiteral("--> SEND(1005): CAPA\r\n<-- RECEIVED: +OK\r\n");
    const qsizetype capaList = r->logged.indexOf(start);
    QVERIFY2(capaList >= 0, qPrintable(r->logged.left(600)));
    const qsizetype capaEnd = r->logged.indexOf(QStringLiteral("\r\n.\r\n"), capaList);
    QVERIFY2(capaEnd >= 0 && r->logged.mid(capaEnd).startsWith(
                                 QStringLiteral("\r\n.\r\n--> SEND(1001): USER anna\r\n")),
             qPrintable(r->logged.left(800)));
    QVERIFY(r->socket.isEncrypted());

    QSignalSpy previews(&r->session, &Session::previewReady);
    r->session.RequestPreview(QStringLiteral("2"));
    QVERIFY(previews.wait(10000));
    QVERIFY(previews.last().first().toString().contains(QStringLiteral("Subject: Betreff zwei")));

    r->list.SetChecked(1, true);
    r->session.DeleteMarked();
    QVERIFY2(r->waitForListEnd() && r->resting(), qPrintable(r->logged.right(1500)));
    QCOMPARE(r->column(3), QStringList({"Betreff zwei", "Betreff drei"}));
    QTRY_COMPARE(DovecotDisconnects(dovecot_, QStringLiteral("Logged out")), 1);
    QCOMPARE(maildir.messageIds(), QStringList({"<zwei>", "<drei>"}));
    // Both log-ons went over TLS: Dovecot marks them so.
    QCOMPARE(dovecot_.log().count(QRegularExpression(
                 QStringLiteral("Login: user=<anna>, method=PLAIN, [^\n]*, TLS, session="))),
             2);
    QCOMPARE(r->logged.count(QStringLiteral("Verschlüsselte Verbindung (TLS 1.3)")), 2);

    // The mailbox is left empty for the other tests.
    for (const QString& file : maildir.messageFiles())
        QVERIFY(QFile::remove(file));
}

void TestTlsSession::refusedCertificateEndsAtOnceWithNothingSent_data() {
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown CA")
        << "unknownca"
        << "Der Aussteller des Zertifikats ist keine bekannte Zertifizierungsstelle.";
    QTest::newRow("expired") << "expired"
                             << "Das Zertifikat ist seit dem 01.02.2020 abgelaufen.";
    QTest::newRow("other host name") << "otherhost"
                                     << "Das Zertifikat gilt nicht für den Server \"127.0.0.1\".";
}

void TestTlsSession::refusedCertificateEndsAtOnceWithNothingSent() {
    QFETCH(QString, certificate);
    QFETCH(QString, reason);
    const auto front = relay(certificate);
    auto r = rig(User, Password, front->port(), front->port());
    bool tickDuringQuestion = true;
    QByteArray sentBeforeAnswer = "not asked";
    r->prompts.onShow = [&](const FakePrompts::Shown&) {
        tickDuringQuestion = r->window.tickRunning;
        sentBeforeAnswer = front->received();
    };

    QElapsedTimer clock;
    clock.start();
    r->session.ConnectSession();
    QVERIFY(r->waitFor([&] { return r->prompts.shown.size() == 2; }, 10000));
    QVERIFY2(clock.elapsed() < AtOnceMs, qPrintable(QString::number(clock.elapsed())));

    // The question ("Nein" answered by default), then the abort's message.
    const FakePrompts::Shown& question = r->prompts.shown.at(0);
    QCOMPARE(question.icon, Prompts::Icon::Question);
    QCOMPARE(question.buttons, Prompts::Buttons::YesNoDefaultNo);
    const QString fingerprint = Fingerprint(certs_.certificate(certificate));
    QVERIFY2(question.text.startsWith(
                 QStringLiteral("Das Zertifikat des POP3-Servers \"127.0.0.1\", Port %1 ließ sich "
                                "nicht prüfen:\r")
                     .arg(front->port()) +
                 reason + QStringLiteral("\r\rAusgestellt für: ")),
             qPrintable(question.text));
    QVERIFY(question.text.contains(QStringLiteral("\rSHA-256-Fingerabdruck:\r") + fingerprint +
                                   QStringLiteral("\r\r")));
    QVERIFY(!tickDuringQuestion);
    QCOMPARE(sentBeforeAnswer, QByteArray());

    const FakePrompts::Shown& abort = r->prompts.shown.at(1);
    QCOMPARE(abort.icon, Prompts::Icon::Error);
    QCOMPARE(abort.text, QStringLiteral("Keine Verbindung zum POP3-Server \"127.0.0.1\", Port %1:"
                                        "\rDas Zertifikat des Servers wurde nicht angenommen.\r")
                                 .arg(front->port()) +
                             reason + QStringLiteral("\rName und Passwort wurden nicht gesendet."));
    QCOMPARE(r->window.status, QStringLiteral(" Abbruch wegen Fehler"));
    QVERIFY(r->window.buttonEnabled.value(0));
    QVERIFY(!r->window.tickRunning);
    QVERIFY(!r->session.ConnectionOpen());

    // The connection is gone, and nothing at all was sent inside it: no USER, no PASS.
    QTRY_COMPARE(front->closedConnections(), 1);
    QCOMPARE(front->received(), QByteArray());
    QCOMPARE(r->socket.sent, QStringList());
    QVERIFY(!r->logged.contains(QStringLiteral("SEND")));
    // The greeting that the server sent after the handshake was never taken.
    QVERIFY(!r->logged.contains(QStringLiteral("RECEIVED")));
    QVERIFY(!r->logged.contains(QStringLiteral("Verschlüsselte Verbindung")));
    QCOMPARE(CertificateTrust::KeptFingerprint(QStringLiteral("127.0.0.1"), front->port()),
             QString());
}

void TestTlsSession::trustedCertificateIsKeptAndAskedAgainWhenChanged() {
    const auto front = relay(QStringLiteral("unknownca"));
    auto r = rig(User, Password, front->port(), front->port());
    const QString key = CertificateTrust::Key(QStringLiteral("127.0.0.1"), front->port());
    const QString first = Fingerprint(certs_.certificate(QStringLiteral("unknownca")));
    QByteArray sentBeforeAnswer = "not asked";
    r->prompts.onShow = [&](const FakePrompts::Shown&) { sentBeforeAnswer = front->received(); };

    // "Ja": this log-on goes on, and the fingerprint is kept under its own key.
    r->prompts.answerNext(Prompts::Answer::Yes);
    QVERIFY2(r->logOn() && r->resting(), qPrintable(r->logged + r->prompts.lastText()));
    QCOMPARE(r->prompts.shown.size(), 1);
    QVERIFY(r->prompts.shown.first().text.contains(first));
    QCOMPARE(sentBeforeAnswer, QByteArray());
    QVERIFY2(front->received().startsWith(
                 "CAPA\r\nUSER anna\r\nPASS geheim\r\nSTAT\r\nUIDL\r\nLIST\r\n"),
             front->received().left(200).constData());
    QCOMPARE(SettingsSandbox::openStore().value(QStringLiteral("Boxfeger/") + key).toString(),
             first);
    QVERIFY(r->logged.contains(Info(QStringLiteral("Verschlüsselte Verbindung (TLS 1.3), "
                                                   "Zertifikat für 127.0.0.1, ausgestellt von "
                                                   "Unbekannte Test-CA"))));

    // The next log-on passes without a question.
    r->session.AbortSession(QString());
    QVERIFY2(r->logOn() && r->resting(), qPrintable(r->logged.right(1500)));
    QCOMPARE(r->prompts.shown.size(), 1);

    // Another certificate on the same server and port is asked about again; "Nein" keeps the
    // old fingerprint and sends nothing.
    r->session.AbortSession(QString());
    QTRY_COMPARE(front->closedConnections(), 2);
    const QByteArray receivedBefore = front->received();
    front->setCertificate(certs_.certificate(QStringLiteral("expired")),
                          certs_.key(QStringLiteral("expired")));
    r->session.ConnectSession();
    QVERIFY(r->waitFor([&] { return r->prompts.shown.size() == 3; }, 10000));
    QVERIFY(r->prompts.shown.at(1).text.contains(
        Fingerprint(certs_.certificate(QStringLiteral("expired")))));
    QVERIFY(r->prompts.shown.at(2).text.startsWith(QStringLiteral("Keine Verbindung")));
    QTRY_COMPARE(front->closedConnections(), 3);
    QCOMPARE(front->received(), receivedBefore);
    QCOMPARE(CertificateTrust::KeptFingerprint(QStringLiteral("127.0.0.1"), front->port()), first);
}

void TestTlsSession::plainServerOnTheTlsPortFailsAtOnce() {
    auto r = rig(User, Password, dovecot_.port(), dovecot_.port());
    QElapsedTimer clock;
    clock.start();
    r->session.ConnectSession();
    QVERIFY(r->waitForListEnd());
    QVERIFY2(clock.elapsed() < AtOnceMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(r->prompts.shown.size(), 1);
    QCOMPARE(r->prompts.lastText(),
             QStringLiteral("Keine Verbindung zum POP3-Server \"127.0.0.1\", Port %1:\rDie "
                            "verschlüsselte Verbindung (TLS) kam nicht zustande: Der Server "
                            "spricht auf diesem Port kein TLS oder nur eine veraltete Version "
                            "davon.")
                 .arg(dovecot_.port()));
    QCOMPARE(r->window.status, QStringLiteral(" Abbruch wegen Fehler"));
    QCOMPARE(r->socket.sent, QStringList());
    // Never a fall-back to plain text: the server's greeting is never taken.
    QVERIFY(!r->logged.contains(QStringLiteral("RECEIVED")));
}

void TestTlsSession::umlautsAndEuroSignLogOn() {
    MaildirWriter maildir = dovecot_.mailbox(QStringLiteral("umlaut"));
    QVERIFY(!maildir.add(MaildirWriter::sampleMessage("euro", "Preis")).isEmpty());
    auto r = rig(dovecot_.umlautUser(), dovecot_.umlautUserPassword(), dovecot_.tlsPort());
    QVERIFY2(r->logOn() && r->resting(), qPrintable(r->logged + r->prompts.lastText()));
    QCOMPARE(r->column(3), QStringList{"Preis"});
    // Sent as UTF-8, logged as typed.
    QVERIFY(r->socket.sent.join(QString()).startsWith(
        QStringLiteral("CAPA\r\n") + QString::fromLatin1("USER j\xc3\xbcrgen\xe2\x82\xac\r\n")));
    QVERIFY(r->logged.contains(QStringLiteral("--> SEND(1001): USER jürgen€\r\n")));
    QVERIFY(dovecot_.log().contains(QStringLiteral("Login: user=<jürgen€>")));
}

QTEST_GUILESS_MAIN(TestTlsSession)
#include "tst_tlssession.moc"
