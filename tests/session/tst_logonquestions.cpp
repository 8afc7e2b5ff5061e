// The questions of a log-on on their own: the clear-text question with the answers kept for the
// server and port, and the EXPIRE 0 question, each with its three outcomes ("Ja", "Nein", and
// the connection lost while the question was up).
#include "session/logonquestions.h"
#include "session/popsession.h"
#include "session/protocollog.h"
#include "session/replytimeout.h"
#include "settings/plainlogonconsent.h"
#include "support/fakeprompts.h"
#include "support/fakesocket.h"
#include "support/settingssandbox.h"

#include <QTest>

namespace {

// ConnectionLost answers "Nein" but drops the connection while the question is shown.
enum class Outcome { Yes, No, ConnectionLost };

// The questions of a session to mailhost:110 whose reply timer runs, on a remote peer.
struct QuestionsRig {
    // The timeout is given callbacks that do nothing, so a firing timer has no effect on the test.
    QuestionsRig()
        : timeout(
              pop, [](const QString&) {}, [] {})
        , questions(
              socket, pop, prompts, log, timeout, [this] { return connected; },
              [this](const QString& status) { ended << status; }) {
        // The surrounding spaces show that the prompts name the server trimmed, and the consent is
        // looked up under "mailhost".
        pop.ServerName = QStringLiteral(" mailhost ");
        pop.ServerPort = 110;
        // A remote peer, so the clear-text question is not passed over as local.
        socket.loopback = false;
        // The reply timer runs before any question, so the tests can see it stopped while the
        // question is up and running again where none is asked.
        timeout.StartReplyTimer();
        // Runs while a question is shown: it notes whether the reply timer is running, and drops
        // the connection when asked to, so the code finds it lost once the prompt returns.
        prompts.onShow = [this](const FakePrompts::Shown&) {
            timerDuringQuestion = timeout.Running();
            connected = !loseConnection;
        };
    }

    void answer(Outcome outcome) {
        // ConnectionLost queues "Nein" as well; only the dropped connection sets it apart.
        prompts.answerNext(outcome == Outcome::Yes ? Prompts::Answer::Yes : Prompts::Answer::No);
        loseConnection = outcome == Outcome::ConnectionLost;
    }

    bool logged(const QString& info) const {
        // Info entries appear in the log as "     [ text ]", the format ProtocolLog gives them.
        return log.text().contains(QStringLiteral("     [ ") + info + QStringLiteral(" ]"));
    }

    PopSession pop;
    FakeSocket socket;
    FakePrompts prompts;
    ProtocolLog log;
    ReplyTimeout timeout;
    bool connected = true;
    bool loseConnection = false;
    // Starts true, so a question that is never shown fails the check that the timer was stopped.
    bool timerDuringQuestion = true;
    QStringList ended;
    // Declared last because members are built in declaration order, and it takes every member
    // above it by reference.
    LogOnQuestions questions;
};

} // namespace

// Lets the custom enums serve as QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(PlainLogOnConsent::Kept)

class TestLogOnQuestions : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so consent kept by one row never reaches
    // the next.
    void init() { SettingsSandbox::clear(); }

    void expiryQuestion_data();
    void expiryQuestion();
    void plainLogOnQuestion_data();
    void plainLogOnQuestion();
    void keptOrLocalPassesWithoutQuestion();
};

void TestLogOnQuestions::expiryQuestion_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QStringList>("ended");

    QTest::newRow("ja") << Outcome::Yes << true
                        << QStringLiteral("Der Server löscht abgerufene Nachrichten (EXPIRE 0): "
                                          "Einlesen erlaubt")
                        << QStringList{};
    // Only "Nein" ends the session with its own status.
    QTest::newRow("nein") << Outcome::No << false
                          << QStringLiteral("Der Server löscht abgerufene Nachrichten (EXPIRE 0): "
                                            "Sie haben das Einlesen abgebrochen")
                          << QStringList{QStringLiteral("Einlesen abgebrochen (EXPIRE 0)")};
    // The session has already ended for its own reason: nothing more is logged or ended.
    QTest::newRow("connection lost")
        << Outcome::ConnectionLost << false << QString() << QStringList{};
}

// The question names the server, stops the reply timer while it is up, defaults to "Nein".
void TestLogOnQuestions::expiryQuestion() {
    QFETCH(Outcome, outcome);
    QFETCH(bool, allowed);
    QFETCH(QString, info);
    QFETCH(QStringList, ended);

    QuestionsRig rig;
    rig.answer(outcome);
    // The answer decides the result; a lost connection gives false even though "Nein" was queued.
    QCOMPARE(rig.questions.AllowListingDespiteExpiry(), allowed);
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown[0].icon, Prompts::Icon::Question);
    QCOMPARE(rig.prompts.shown[0].buttons, Prompts::Buttons::YesNoDefaultNo);
    QCOMPARE(rig.prompts.lastText(),
             QStringLiteral("Der POP3-Server „mailhost“ meldet „EXPIRE 0“: Er löscht jede "
                            "Nachricht, die abgerufen wurde. Manche Server zählen dazu schon das "
                            "Lesen der Kopfzeilen, das die Nachrichtenübersicht und die Vorschau "
                            "brauchen: Dann wären die eingelesenen oder angesehenen Nachrichten "
                            "nach dem Abmelden gelöscht.\r\rPostfach trotzdem einlesen?"));
    // Set from within onShow, so it shows the timer was stopped while the question was up.
    QVERIFY(!rig.timerDuringQuestion);
    QCOMPARE(rig.ended, ended);
    // With the connection lost nothing at all may be logged.
    if (info.isEmpty())
        QVERIFY(rig.log.text().isEmpty());
    else
        QVERIFY2(rig.logged(info), qPrintable(rig.log.text()));
}

void TestLogOnQuestions::plainLogOnQuestion_data() {
    QTest::addColumn<PlainLogOnConsent::Kept>("before");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<PlainLogOnConsent::Kept>("after");

    // Only "Ja" changes what is kept, to Allowed; "Nein" and a lost connection leave it as it was,
    // even EncryptionSeen.
    QTest::newRow("never asked, ja")
        << PlainLogOnConsent::Kept::Nothing << Outcome::Yes << PlainLogOnConsent::Kept::Allowed;
    QTest::newRow("never asked, nein")
        << PlainLogOnConsent::Kept::Nothing << Outcome::No << PlainLogOnConsent::Kept::Nothing;
    QTest::newRow("encryption seen, ja") << PlainLogOnConsent::Kept::EncryptionSeen << Outcome::Yes
                                         << PlainLogOnConsent::Kept::Allowed;
    QTest::newRow("encryption seen, nein") << PlainLogOnConsent::Kept::EncryptionSeen << Outcome::No
                                           << PlainLogOnConsent::Kept::EncryptionSeen;
    QTest::newRow("connection lost") << PlainLogOnConsent::Kept::Nothing << Outcome::ConnectionLost
                                     << PlainLogOnConsent::Kept::Nothing;
}

// A server once seen offering STLS gets the warning that its silence now may be an attack;
// only "Ja" while the connection stands is kept.
void TestLogOnQuestions::plainLogOnQuestion() {
    QFETCH(PlainLogOnConsent::Kept, before);
    QFETCH(Outcome, outcome);
    QFETCH(PlainLogOnConsent::Kept, after);

    QuestionsRig rig;
    // Records the offer for mailhost:110, which the next check reads back as EncryptionSeen.
    if (before == PlainLogOnConsent::Kept::EncryptionSeen)
        rig.questions.NoteEncryptionOffered();
    QCOMPARE(PlainLogOnConsent::KeptFor(QStringLiteral("mailhost"), 110), before);
    rig.answer(outcome);
    QCOMPARE(rig.questions.AllowPlainLogOn(), outcome == Outcome::Yes);
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown[0].buttons, Prompts::Buttons::YesNoDefaultNo);
    QVERIFY(!rig.timerDuringQuestion);
    QVERIFY(rig.prompts.lastText().startsWith(
        QStringLiteral("Der POP3-Server „mailhost“ (Port 110) bietet keine verschlüsselte "
                       "Verbindung an. Postfachname und Passwort würden im Klartext übertragen")));
    // The sentence about an earlier STLS offer appears only when one was recorded.
    QCOMPARE(rig.prompts.lastText().contains(QStringLiteral("Bisher hat dieser Server eine "
                                                            "Verschlüsselung (STLS) angeboten.")),
             before == PlainLogOnConsent::Kept::EncryptionSeen);
    QVERIFY(rig.prompts.lastText().contains(QStringLiteral("Geben Sie als Server „mailhost:995“")));
    QCOMPARE(PlainLogOnConsent::KeptFor(QStringLiteral("mailhost"), 110), after);
    // Only "Nein" ends the session here; with the connection lost it has already ended for its own
    // reason.
    QCOMPARE(rig.ended, outcome == Outcome::No
                            ? QStringList{QStringLiteral("Anmeldung abgebrochen: keine "
                                                         "Verschlüsselung")}
                            : QStringList{});
    QCOMPARE(rig.logged(QStringLiteral("Keine Verschlüsselung: Postfachname und Passwort gehen im "
                                       "Klartext zum Server (für „mailhost“ (Port 110) erlaubt)")),
             outcome == Outcome::Yes);
    QCOMPARE(rig.logged(QStringLiteral("Keine Verschlüsselung: Sie haben die Anmeldung "
                                       "abgebrochen, Postfachname und Passwort wurden nicht "
                                       "gesendet")),
             outcome == Outcome::No);
}

// A kept "Ja" passes with its own log line; a server on this computer passes silently, unless
// the loopback interface is told to count as remote.
void TestLogOnQuestions::keptOrLocalPassesWithoutQuestion() {
    QuestionsRig rig;
    // Kept beforehand, so the question is not shown and a log line of its own says so.
    PlainLogOnConsent::Allow(QStringLiteral("mailhost"), 110);
    QVERIFY(rig.questions.AllowPlainLogOn());
    QVERIFY2(rig.logged(QStringLiteral("Keine Verschlüsselung: Postfachname und Passwort gehen im "
                                       "Klartext zum Server (für „mailhost“ (Port 110) so "
                                       "erlaubt)")),
             qPrintable(rig.log.text()));
    // With no question up the reply timer was never stopped.
    QVERIFY(rig.timeout.Running());

    // Clears the kept "Ja" so the second rig starts with nothing kept.
    SettingsSandbox::clear();
    QuestionsRig local;
    // A peer on this computer passes without a question and without any log line.
    local.socket.loopback = true;
    QVERIFY(local.questions.AllowPlainLogOn());
    QVERIFY(local.log.text().isEmpty());
    // Counted as remote, the loopback peer gets the question, and the call returns false.
    local.questions.SetLoopbackCountsAsRemote(true);
    QVERIFY(!local.questions.AllowPlainLogOn());
    // The first rig never showed a question; the second showed exactly one.
    QVERIFY(rig.prompts.shown.isEmpty());
    QCOMPARE(local.prompts.shown.size(), 1);
}

QTEST_GUILESS_MAIN(TestLogOnQuestions)
#include "tst_logonquestions.moc"
