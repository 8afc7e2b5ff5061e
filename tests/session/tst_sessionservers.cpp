// What servers other than the test Dovecot show, over real TCP against the scripted server: a
// greeting with an APOP time stamp, capability lists without USER, refusals with response codes
// or in words of their own, the log-on delay (LOGIN-DELAY) after a deletion pass, and a
// certificate that changed between two log-ons on one server and port, through the real TLS
// path. The seconds of the log-on delay are shortened, so no test waits long.

#include "session/certificategate.h"
#include "session/certificatetext.h"
#include "settings/certificatetrust.h"
#include "support/loopbacktlsfactory.h"
#include "support/scriptedpop3server.h"
#include "support/settingssandbox.h"
#include "support/tcpsessionrig.h"
#include "support/testcertificates.h"
#include "support/tlsrelay.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(Pop3Script)

namespace {

using namespace std::chrono_literals;

// Each text with CR LF appended, as the client sends its lines.
QStringList lines(std::initializer_list<const char*> texts) {
    QStringList all;
    for (const char* text : texts)
        all << QString::fromLatin1(text) + QStringLiteral("\r\n");
    return all;
}

// No UIDL: these servers are walked message by message.
const QByteArray WithUser = Pop3Script::capaList({"TOP", "USER", "RESP-CODES"});

const QList<Pop3Script::Message> TwoMessages{{100, "Subject: Eins\r\n"},
                                             {200, "Subject: Zwei\r\n"}};

const QString Says = QStringLiteral("\r\rDer Server meldet: ");

// The count-down of a log-on that waits: its seconds, or -1 for any other status.
int CountDown(const QString& status) {
    static const QRegularExpression text(
        QStringLiteral("^ Neue Anmeldung in (\\d+) Sekunden? \\(der Server verlangt \\d+ "
                       "Sekunden zwischen zwei Anmeldungen\\) \\.\\.\\.$"));
    const QRegularExpressionMatch match = text.match(status);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// What the session shows while it waits to log on again.
struct WaitSeen {
    int seconds = -1;
    bool waiting = false;
    bool loginEnabled = false;
    bool deleteEnabled = true;
    int rows = -1;
    bool connectionOpen = true;
    bool tickRunning = true;
};

} // namespace

class TestSessionServers : public QObject {
    Q_OBJECT

private slots:
    void init() { SettingsSandbox::clear(); }

    void logOnRefusals_data();
    void logOnRefusals();
    void deletionWaitsForTheLogOnDelay_data();
    void deletionWaitsForTheLogOnDelay();
    void userLogOnEndsTheWait();
    void changedCertificateThroughTls();
};

// What the server answers decides what the user reads; a server that lists no USER gets no
// name at all.
void TestSessionServers::logOnRefusals_data() {
    QTest::addColumn<Pop3Script>("script");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("message");

    const Pop3Script apop = Pop3Script::greeting(Pop3Script::apopGreeting());
    // USER, or PASS after USER, answered with the refusal.
    const auto user = [](const QByteArray& refusal) {
        return Pop3Script::capa(WithUser).expect("USER anna\r\n").reply(refusal);
    };
    const auto pass = [](const QByteArray& refusal) {
        return Pop3Script::capa(WithUser)
            .expect("USER anna\r\n")
            .reply("+OK\r\n")
            .expect("PASS geheim\r\n")
            .reply(refusal);
    };
    const QStringList both = lines({"CAPA", "USER anna", "PASS geheim"});
    const QString hint = QStringLiteral("\r\rDer Server nimmt Postfachname und Passwort nur über "
                                        "eine verschlüsselte Verbindung an. Geben Sie als Server "
                                        "„127.0.0.1:995“ ein, um sich verschlüsselt (TLS) "
                                        "anzumelden.");

    QTest::newRow("no USER, no STLS")
        << apop + Pop3Script::capa(Pop3Script::capaList(Pop3Script::noClearTextCapabilities()))
        << lines({"CAPA"})
        << "Der Server bietet ohne Verschlüsselung keine Anmeldung mit Postfachname und "
           "Passwort an. Postfachname und Passwort wurden nicht gesendet." +
               hint;
    QTest::newRow("in use") << apop + pass(Pop3Script::refusal(
                                          "IN-USE", "Mailbox is locked by another session."))
                            << both
                            << "Das Postfach wird gerade von einem anderen Client benutzt, etwa "
                               "von einem anderen E-Mail-Programm. Bitte melden Sie sich erneut "
                               "an, sobald er fertig ist." +
                                   Says + "-ERR [IN-USE] Mailbox is locked by another session.";
    QTest::newRow("wrong password")
        << apop + pass(Pop3Script::refusal("AUTH", "Authentication failed.")) << both
        << "Der Server hat Postfachname und Passwort nicht angenommen." + Says +
               "-ERR [AUTH] Authentication failed.";
    QTest::newRow("too soon")
        << Pop3Script::greeting() +
               Pop3Script::capa(Pop3Script::capaList({"USER", "LOGIN-DELAY 60"}))
                   .expect("USER anna\r\n")
                   .reply("+OK\r\n")
                   .expect("PASS geheim\r\n")
                   .reply(Pop3Script::refusal("LOGIN-DELAY", "Wait a minute."))
        << both
        << "Der Server lässt so kurz nach der letzten Anmeldung noch keine neue zu (er verlangt "
           "60 Sekunden zwischen zwei Anmeldungen). Bitte melden Sie sich etwas später erneut "
           "an." +
               Says + "-ERR [LOGIN-DELAY] Wait a minute.";
    QTest::newRow("temporary server problem")
        << apop + user(Pop3Script::refusal("SYS/TEMP", "Try again later."))
        << lines({"CAPA", "USER anna"})
        << "Der Server hat die Anmeldung wegen einer vorübergehenden Störung auf seiner Seite "
           "abgelehnt, nicht wegen Postfachname oder Passwort. Bitte melden Sie sich später "
           "erneut an." +
               Says + "-ERR [SYS/TEMP] Try again later.";
    QTest::newRow("permanent server problem")
        << apop + pass(Pop3Script::refusal("SYS/PERM", "Account disabled.")) << both
        << "Der Server hat die Anmeldung wegen einer dauerhaften Störung auf seiner Seite "
           "abgelehnt, nicht wegen Postfachname oder Passwort. Bitte wenden Sie sich an den "
           "Anbieter Ihres Postfachs." +
               Says + "-ERR [SYS/PERM] Account disabled.";
    QTest::newRow("words of its own")
        << apop + pass("-ERR Zugriff verweigert.\r\n") << both
        << "Postfach und/oder Passwort nicht korrekt - oder Mailbox wird gerade von einem "
           "anderen Client benutzt." +
               Says + "-ERR Zugriff verweigert.";
}

void TestSessionServers::logOnRefusals() {
    QFETCH(Pop3Script, script);
    QFETCH(QStringList, sent);
    QFETCH(QString, message);

    ScriptedPop3Server server;
    server.play(script).stall();
    TcpSessionRig rig(server);
    rig.session.ConnectSession();
    WAIT_COMPARE(rig.prompts.shown.size(), 1);

    QCOMPARE(rig.prompts.shown.first().icon, Prompts::Icon::Error);
    QCOMPARE(rig.prompts.lastText(), message);
    QVERIFY(rig.expectAbortState());
    QCOMPARE(server.received(), sent);
    QTRY_VERIFY(!server.isConnected());
    QCOMPARE(server.errors(), QStringList());
}

// After a deletion pass, the new log-on waits for the delay the server announced, counting
// down in the status bar with the window usable, and then reads the list without an error.
void TestSessionServers::deletionWaitsForTheLogOnDelay_data() {
    QTest::addColumn<QByteArray>("capa");
    QTest::addColumn<int>("delay");
    QTest::newRow("no delay announced") << WithUser << 0;
    QTest::newRow("LOGIN-DELAY 3")
        << Pop3Script::capaList({"TOP", "USER", "LOGIN-DELAY 3", "RESP-CODES"}) << 3;
}

void TestSessionServers::deletionWaitsForTheLogOnDelay() {
    QFETCH(QByteArray, capa);
    QFETCH(int, delay);
    constexpr auto second = 50ms;

    ScriptedPop3Server server;
    server.greeting(Pop3Script::apopGreeting())
        .play(Pop3Script::logOn("anna", "geheim", capa))
        .listWalk(TwoMessages)
        .play(Pop3Script::noop() + Pop3Script::dele(1) + Pop3Script::quit())
        .greeting(Pop3Script::apopGreeting())
        .play(Pop3Script::logOn("anna", "geheim", capa))
        .listWalk({TwoMessages.at(1)})
        .stall();
    TcpSessionRig rig(server);
    rig.session.SetLogOnDelaySecond(second);
    QVERIFY(rig.readList());

    QList<WaitSeen> seen;
    QElapsedTimer sinceFirst;
    qint64 waitedMs = -1;
    connect(&rig.session, &Session::displayChanged, this, [&] {
        const SessionDisplay& d = rig.session.Display();
        const int seconds = CountDown(d.statusText);
        if (seconds > 0 && (seen.isEmpty() || seen.last().seconds != seconds)) {
            if (seen.isEmpty())
                sinceFirst.start();
            seen.append({seconds, rig.session.WaitingToLogOn(), d.loginEnabled, d.deleteEnabled,
                         rig.list.Count(), rig.session.ConnectionOpen(), d.tickRunning});
        }
        if (d.statusText == QStringLiteral(" Anmeldung an das Mailkonto läuft ...") &&
            sinceFirst.isValid() && waitedMs < 0)
            waitedMs = sinceFirst.elapsed();
    });
    rig.list.SetChecked(1, true);
    rig.session.DeleteMarked();
    QVERIFY(WaitUntil(
        [&] { return server.connectionCount() == 2 && rig.session.Record().ListComplete; }));

    // The list is read again without an error.
    QCOMPARE(rig.prompts.shown.size(), 0);
    QCOMPARE(rig.rows().size(), 1);
    QCOMPARE(rig.list.SubItem(1, 3), QStringLiteral("Zwei"));
    QCOMPARE(rig.window.status, QStringLiteral(" Konto komplett eingelesen"));
    QVERIFY(!rig.session.WaitingToLogOn());
    const QString why = QStringLiteral("     [ Der Server verlangt %1 Sekunden zwischen zwei "
                                       "Anmeldungen (LOGIN-DELAY): Die neue Anmeldung wartet "
                                       "noch ")
                            .arg(delay);
    QCOMPARE(rig.log.text().contains(why), delay > 0);
    if (delay == 0) {
        QVERIFY(seen.isEmpty());
    } else {
        // Whole seconds, counting down, while nothing is connected and the user may log on.
        QVERIFY(!seen.isEmpty());
        QVERIFY2(seen.first().seconds <= delay + 1,
                 qPrintable(QString::number(seen.first().seconds)));
        for (qsizetype i = 0; i < seen.size(); ++i) {
            const WaitSeen& at = seen.at(i);
            QVERIFY(i == 0 || at.seconds < seen.at(i - 1).seconds);
            QVERIFY(at.waiting && at.loginEnabled && !at.deleteEnabled && !at.connectionOpen &&
                    !at.tickRunning);
            QCOMPARE(at.rows, 0);
        }
        // The log-on came no sooner than the count-down said.
        QVERIFY2(waitedMs >= (seen.first().seconds - 1) * second.count(),
                 qPrintable(QString::number(waitedMs)));
    }
    QCOMPARE(server.errors(), QStringList());
}

// The user may log on during the wait: the log-on goes at once, and the count-down ends.
void TestSessionServers::userLogOnEndsTheWait() {
    const QByteArray capa = Pop3Script::capaList({"USER", "LOGIN-DELAY 900"});
    ScriptedPop3Server server;
    server.greeting()
        .play(Pop3Script::logOn("anna", "geheim", capa))
        .listWalk(TwoMessages)
        .play(Pop3Script::noop() + Pop3Script::dele(2) + Pop3Script::quit())
        .greeting()
        .play(Pop3Script::logOn("anna", "geheim", capa))
        .listWalk({TwoMessages.at(0)})
        .stall();
    TcpSessionRig rig(server);
    QVERIFY(rig.readList());
    rig.list.SetChecked(2, true);
    rig.session.DeleteMarked();
    QVERIFY(WaitUntil([&] { return rig.session.WaitingToLogOn(); }));
    QCOMPARE(CountDown(rig.window.status), 901);
    QVERIFY(rig.window.buttonEnabled.value(0));

    rig.session.ConnectSession();
    QVERIFY(!rig.session.WaitingToLogOn());
    QVERIFY(WaitUntil(
        [&] { return server.connectionCount() == 2 && rig.session.Record().ListComplete; }));
    QCOMPARE(rig.prompts.shown.size(), 0);
    QCOMPARE(rig.list.SubItem(1, 3), QStringLiteral("Eins"));
    QCOMPARE(server.errors(), QStringList());
}

// One server and port shows a self-signed certificate, then another one: the second question
// names the change and both fingerprints, "Nein" keeps the old one and sends nothing, "Ja"
// replaces it.
void TestSessionServers::changedCertificateThroughTls() {
    TestCertificates certs;
    QVERIFY2(certs.make(), qPrintable(certs.errorString()));
    const QSslCertificate first = certs.certificate(QStringLiteral("selfsigned"));
    const QSslCertificate second = certs.certificate(QStringLiteral("selfsigned2"));
    QVERIFY(!first.isNull() && !second.isNull());
    const QString firstPrint = CertificateText::Fingerprint(first);
    const QString secondPrint = CertificateText::Fingerprint(second);
    QVERIFY(firstPrint != secondPrint);

    ScriptedPop3Server server;
    const Pop3Script logOnAndList = Pop3Script::greeting() +
                                    Pop3Script::logOn("anna", "geheim", WithUser) +
                                    Pop3Script::listWalk({});
    server.play(logOnAndList).play(logOnAndList).stall();
    TlsRelay relay(server.port(), first, certs.key(QStringLiteral("selfsigned")));
    TcpSessionRig rig(QStringLiteral("127.0.0.1"), relay.port());
    rig.socket.setFactory(std::make_shared<LoopbackTlsFactory>(QList<int>{relay.port()}));
    const int port = relay.port();
    const QString host = QStringLiteral("127.0.0.1");

    // Logs on and waits until the list is read or the attempt has ended.
    const auto logOn = [&] {
        rig.session.ConnectSession();
        return WaitUntil([&] { return rig.session.Record().ListComplete; }, 10000);
    };

    // First contact: the usual question; "Ja" keeps the fingerprint.
    rig.prompts.answerNext(Prompts::Answer::Yes);
    QVERIFY(logOn());
    QCOMPARE(rig.prompts.shown.size(), 1);
    QVERIFY(rig.session.ConnectionOpen());
    QVERIFY(rig.prompts.shown.at(0).text.startsWith(
        QStringLiteral("Das Zertifikat des POP3-Servers \"127.0.0.1\", Port %1").arg(port)));
    QCOMPARE(CertificateTrust::KeptFingerprint(host, port), firstPrint);

    // Another certificate: the question says that it changed; "Nein", the default, sends
    // nothing and keeps the first.
    rig.session.AbortSession(QString());
    QTRY_COMPARE(relay.closedConnections(), 1);
    relay.setCertificate(second, certs.key(QStringLiteral("selfsigned2")));
    const QByteArray receivedBefore = relay.received();
    const qsizetype logBefore = rig.log.text().size();
    QVERIFY(logOn());
    QCOMPARE(rig.prompts.shown.size(), 3);
    const FakePrompts::Shown& changed = rig.prompts.shown.at(1);
    QCOMPARE(changed.icon, Prompts::Icon::Question);
    QCOMPARE(changed.buttons, Prompts::Buttons::YesNoDefaultNo);
    QCOMPARE(changed.text,
             CertificateGate::ChangedQuestionText(
                 host, port,
                 {QStringLiteral("Das Zertifikat ist selbst ausgestellt und von keiner bekannten "
                                 "Zertifizierungsstelle bestätigt."),
                  secondPrint, QStringLiteral("127.0.0.1")},
                 firstPrint));
    QVERIFY(changed.text.startsWith(
        QStringLiteral("Der POP3-Server „127.0.0.1“, Port %1 zeigt ein anderes Zertifikat")
            .arg(port)));
    QVERIFY(changed.text.contains(QStringLiteral("Bisheriger SHA-256-Fingerabdruck:\r") +
                                  firstPrint + QStringLiteral("\rNeuer SHA-256-Fingerabdruck:\r") +
                                  secondPrint));
    QCOMPARE(rig.prompts.shown.at(2).icon, Prompts::Icon::Error);
    QTRY_COMPARE(relay.closedConnections(), 2);
    QCOMPARE(relay.received(), receivedBefore);
    QCOMPARE(CertificateTrust::KeptFingerprint(host, port), firstPrint);
    QVERIFY(rig.log.text().mid(logBefore).contains(
        QStringLiteral("     [ Zertifikat von „127.0.0.1“, Port %1 nicht angenommen "
                       "(SHA-256-Fingerabdruck ")
            .arg(port) +
        secondPrint));

    // "Ja": the new one takes the old one's place, and the log-on goes on.
    rig.prompts.answerNext(Prompts::Answer::Yes);
    QVERIFY(logOn());
    QCOMPARE(rig.prompts.shown.size(), 4);
    QVERIFY(rig.prompts.shown.at(3).text.contains(QStringLiteral("zeigt ein anderes Zertifikat")));
    QVERIFY(rig.session.ConnectionOpen());
    QVERIFY(server.isFinished());
    QCOMPARE(CertificateTrust::KeptFingerprint(host, port), secondPrint);
    QCOMPARE(server.errors(), QStringList());
}

QTEST_GUILESS_MAIN(TestSessionServers)
#include "tst_sessionservers.moc"
