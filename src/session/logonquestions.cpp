/*
 * Puts the log-on's questions to the user through Prompts and logs the outcome. The clear-text
 * question reads and updates the answer PlainLogOnConsent keeps for the server and port. The
 * EXPIRE 0 question is asked on every call. Both go through askToGoOn, which stops the reply
 * timer, shows a Yes/No prompt that defaults to No, and on refusal ends the session through the
 * end function. The host name is trimmed before it is shown or used as the consent key.
 */
#include "session/logonquestions.h"

#include "session/pop3socket.h"
#include "session/popsession.h"
#include "session/protocollog.h"
#include "session/replytimeout.h"
#include "settings/plainlogonconsent.h"
#include "util/prompts.h"

#include <utility>

namespace {

// Formats the server for messages: host "h" and port 110 give „h“ (Port 110).
QString Where(const QString& host, int port) {
    return QStringLiteral("„") + host + QStringLiteral("“ (Port ") + QString::number(port) +
           QLatin1Char(')');
}

} // namespace

LogOnQuestions::LogOnQuestions(const Pop3Socket& socket, const PopSession& pop, Prompts& prompts,
                               ProtocolLog& log, ReplyTimeout& timeout,
                               ConnectedFunction stillConnected, EndFunction endByChoice)
    : socket_(socket)
    , pop_(pop)
    , prompts_(prompts)
    , log_(log)
    , timeout_(timeout)
    , stillConnected_(std::move(stillConnected))
    , endByChoice_(std::move(endByChoice)) {}

void LogOnQuestions::NoteEncryptionOffered() {
    // The name is trimmed as in AllowPlainLogOn, so both address the same kept answer for the
    // server and port.
    PlainLogOnConsent::NoteEncryptionOffered(pop_.ServerName.trimmed(), pop_.ServerPort);
}

bool LogOnQuestions::AllowPlainLogOn() {
    // A loopback peer passes with no question and no log entry, unless a test has made it count as
    // remote.
    if (socket_.peerIsLoopback() && !loopbackCountsAsRemote_)
        return true;
    const QString host = pop_.ServerName.trimmed();
    const int port = pop_.ServerPort;
    const QString allowedInfo = QStringLiteral("Keine Verschlüsselung: Postfachname und Passwort "
                                               "gehen im Klartext zum Server (für ") +
                                Where(host, port);
    // Allowed passes with a log line. Any other kept state leads to the question, and
    // EncryptionSeen adds the STLS warning to it.
    const PlainLogOnConsent::Kept kept = PlainLogOnConsent::KeptFor(host, port);
    if (kept == PlainLogOnConsent::Kept::Allowed) {
        log_.LogInfo(allowedInfo + QStringLiteral(" so erlaubt)"));
        return true;
    }
    if (!askToGoOn(
            PlainLogOnQuestionText(host, port, kept == PlainLogOnConsent::Kept::EncryptionSeen),
            QStringLiteral("Keine Verschlüsselung: Sie haben die Anmeldung abgebrochen, "
                           "Postfachname und Passwort wurden nicht gesendet"),
            QStringLiteral("Anmeldung abgebrochen: keine Verschlüsselung")))
        return false;
    // Keeps the "Ja", so later log-ons to this host and port pass at the Allowed check without a
    // question.
    PlainLogOnConsent::Allow(host, port);
    log_.LogInfo(allowedInfo + QStringLiteral(" erlaubt)"));
    return true;
}

bool LogOnQuestions::AllowListingDespiteExpiry() {
    // No answer is kept for this question, so every call asks anew.
    if (!askToGoOn(ExpiryQuestionText(pop_.ServerName.trimmed()),
                   QStringLiteral("Der Server löscht abgerufene Nachrichten (EXPIRE 0): Sie haben "
                                  "das Einlesen abgebrochen"),
                   QStringLiteral("Einlesen abgebrochen (EXPIRE 0)")))
        return false;
    log_.LogInfo(QStringLiteral("Der Server löscht abgerufene Nachrichten (EXPIRE 0): Einlesen "
                                "erlaubt"));
    return true;
}

QString LogOnQuestions::PlainLogOnQuestionText(const QString& host, int port, bool encryptionSeen) {
    QString question = QStringLiteral("Der POP3-Server ") + Where(host, port) +
                       QStringLiteral(" bietet keine verschlüsselte Verbindung an. Postfachname "
                                      "und Passwort würden im Klartext übertragen und könnten "
                                      "unterwegs mitgelesen werden.");
    // "\r\r" separates paragraphs in the prompt. The extra paragraph appears only for a server
    // that offered STLS when it was last used.
    if (encryptionSeen)
        question += QStringLiteral("\r\rBisher hat dieser Server eine Verschlüsselung (STLS) "
                                   "angeboten. Dass er es jetzt nicht tut, kann auf einen "
                                   "Angriff auf dem Weg zum Server hindeuten.");
    // The suggested server is the host with ":995", the implicit-TLS port.
    return question +
           QStringLiteral("\r\rSicherer ist die Anmeldung über Port 995: Geben Sie als Server „") +
           host +
           QStringLiteral(":995“ ein.\r\rTrotzdem ohne Verschlüsselung anmelden? Die Antwort "
                          "„Ja“ gilt auch für spätere Anmeldungen an diesem Server und Port.");
}

QString LogOnQuestions::ExpiryQuestionText(const QString& host) {
    return QStringLiteral("Der POP3-Server „") + host +
           QStringLiteral("“ meldet „EXPIRE 0“: Er löscht jede Nachricht, die abgerufen wurde. "
                          "Manche Server zählen dazu schon das Lesen der Kopfzeilen, das die "
                          "Nachrichtenübersicht und die Vorschau brauchen: Dann wären die "
                          "eingelesenen oder angesehenen Nachrichten nach dem Abmelden "
                          "gelöscht.\r\rPostfach trotzdem einlesen?");
}

// The server's silence while the question is up is no time-out. True on "Ja" while the
// connection still stands.
bool LogOnQuestions::askToGoOn(const QString& question, const QString& refusedInfo,
                               const QString& refusedStatus) {
    // Stopped before the prompt, which blocks on the user; it is not restarted here.
    timeout_.StopReplyTimer();
    const Prompts::Answer answer =
        prompts_.show(Prompts::Icon::Question, question, Prompts::Buttons::YesNoDefaultNo);
    // Checked after the prompt closes: a connection that ended meanwhile gives false whatever the
    // answer, with no refusal logged and no second ending.
    if (!stillConnected_())
        return false;
    // Any answer but Yes counts as a refusal, including the default No.
    if (answer != Prompts::Answer::Yes) {
        log_.LogInfo(refusedInfo);
        // The refusal is logged first; then the session ends with refusedStatus as its status
        // text.
        endByChoice_(refusedStatus);
        return false;
    }
    return true;
}
