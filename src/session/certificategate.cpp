/*
 * Handles the socket's report of a certificate it could not verify, and logs the finished
 * handshake. A fingerprint already trusted for the trimmed server name and port is accepted
 * without a question. Otherwise the reply timer is stopped and the user is asked, with the
 * changed-certificate wording when another fingerprint is kept. "Ja" stores the fingerprint,
 * restarts the timer and accepts; any other answer logs and aborts. The static builders make the
 * question, log and error texts from host, port and the problem's fields.
 */
#include "session/certificategate.h"

#include "session/certificatetext.h"
#include "session/popsession.h"
#include "session/protocollog.h"
#include "session/replytimeout.h"
#include "settings/certificatetrust.h"
#include "util/prompts.h"

CertificateGate::CertificateGate(Pop3Socket& socket, const PopSession& pop, Prompts& prompts,
                                 ProtocolLog& log, ReplyTimeout& timeout, AbortFunction abort,
                                 QObject* parent)
    : QObject(parent)
    , socket_(socket)
    , pop_(pop)
    , prompts_(prompts)
    , log_(log)
    , timeout_(timeout)
    , abort_(std::move(abort)) {
    // The socket is held by reference, so it must outlive this gate for both connections to stay
    // valid.
    connect(&socket_, &Pop3Socket::certificateUnverified, this,
            &CertificateGate::onCertificateUnverified);
    connect(&socket_, &Pop3Socket::encrypted, this, &CertificateGate::onEncrypted);
}

void CertificateGate::onCertificateUnverified(const Pop3Socket::CertificateProblem& problem) {
    // The same trimmed host is used for the trust lookup, the stored trust and every text, so all
    // of them agree.
    const QString host = pop_.ServerName.trimmed();
    const int port = pop_.ServerPort;
    if (CertificateTrust::IsTrusted(host, port, problem.fingerprint)) {
        socket_.acceptCertificate();
        return;
    }
    // An empty kept fingerprint selects the first-time question; a non-empty one selects the
    // changed question, which shows it.
    const QString kept = CertificateTrust::KeptFingerprint(host, port);
    // The user may take as long as needed: the server's silence meanwhile is no time-out.
    timeout_.StopReplyTimer();
    // The answer is awaited here, before the handshake is accepted or aborted.
    const Prompts::Answer answer = prompts_.show(
        Prompts::Icon::Question,
        kept.isEmpty() ? QuestionText(host, port, problem)
                       : ChangedQuestionText(host, port, problem, CertificateText::Shown(kept)),
        Prompts::Buttons::YesNoDefaultNo);
    // Any answer but Yes refuses: nothing is stored, and the timer stays stopped when abort_ is
    // called.
    if (answer != Prompts::Answer::Yes) {
        log_.LogInfo(RefusedLogText(host, port, problem.fingerprint));
        abort_(RefusalText(host, port, problem));
        return;
    }
    // The fingerprint is stored before the handshake resumes, and the timer is restarted so that
    // the server's silence counts again from here.
    CertificateTrust::Trust(host, port, problem.fingerprint);
    timeout_.StartReplyTimer();
    socket_.acceptCertificate();
}

void CertificateGate::onEncrypted(const QString& protocol, const QString& subject,
                                  const QString& issuer) {
    log_.LogInfo(EncryptedText(protocol, subject, issuer));
}

QString CertificateGate::QuestionText(const QString& host, int port,
                                      const Pop3Socket::CertificateProblem& problem) {
    // Lines are separated by single CR characters, and "\r\r" leaves an empty line; host and port
    // come before the reasons, the subject and the fingerprint.
    return QStringLiteral("Das Zertifikat des POP3-Servers \"") + host +
           QStringLiteral("\", Port ") + QString::number(port) +
           QStringLiteral(" ließ sich nicht prüfen:\r") + problem.reasons +
           QStringLiteral("\r\rAusgestellt für: ") + problem.subject +
           QStringLiteral("\rSHA-256-Fingerabdruck:\r") + problem.fingerprint +
           QStringLiteral("\r\rSoll diesem Zertifikat für diesen Server und Port dauerhaft "
                          "vertraut werden? Antworten Sie nur dann mit \"Ja\", wenn Sie den "
                          "Fingerabdruck beim Anbieter Ihres Postfachs geprüft haben.");
}

QString CertificateGate::ChangedQuestionText(const QString& host, int port,
                                             const Pop3Socket::CertificateProblem& problem,
                                             const QString& keptFingerprint) {
    return QStringLiteral("Der POP3-Server „") + host + QStringLiteral("“, Port ") +
           QString::number(port) +
           QStringLiteral(" zeigt ein anderes Zertifikat als das, dem Sie für diesen Server und "
                          "Port bisher vertraut haben. Das kann auf einen Angriff auf dem Weg zum "
                          "Server hindeuten, aber auch darauf, dass der Anbieter sein Zertifikat "
                          "erneuert hat.\r\rDas neue Zertifikat ließ sich nicht prüfen:\r") +
           problem.reasons + QStringLiteral("\r\rAusgestellt für: ") + problem.subject +
           QStringLiteral("\rBisheriger SHA-256-Fingerabdruck:\r") + keptFingerprint +
           QStringLiteral("\rNeuer SHA-256-Fingerabdruck:\r") + problem.fingerprint +
           QStringLiteral("\r\rSoll künftig dem neuen Zertifikat statt dem bisherigen vertraut "
                          "werden? Antworten Sie nur dann mit „Ja“, wenn Sie den neuen "
                          "Fingerabdruck beim Anbieter Ihres Postfachs geprüft haben.");
}

// One line with no CR, for the protocol log, with the refused fingerprint in parentheses.
QString CertificateGate::RefusedLogText(const QString& host, int port, const QString& fingerprint) {
    return QStringLiteral("Zertifikat von „") + host + QStringLiteral("“, Port ") +
           QString::number(port) + QStringLiteral(" nicht angenommen (SHA-256-Fingerabdruck ") +
           fingerprint +
           QStringLiteral("): Die Verbindung wird abgebrochen, Postfachname und Passwort wurden "
                          "nicht gesendet");
}

// problem.reasons is inserted as it is, between the refusal line and the closing line.
QString CertificateGate::RefusalText(const QString& host, int port,
                                     const Pop3Socket::CertificateProblem& problem) {
    return QStringLiteral("Keine Verbindung zum POP3-Server \"") + host +
           QStringLiteral("\", Port ") + QString::number(port) +
           QStringLiteral(":\rDas Zertifikat des Servers wurde nicht angenommen.\r") +
           problem.reasons + QStringLiteral("\rName und Passwort wurden nicht gesendet.");
}

QString CertificateGate::EncryptedText(const QString& protocol, const QString& subject,
                                       const QString& issuer) {
    return QStringLiteral("Verschlüsselte Verbindung (") + protocol +
           QStringLiteral("), Zertifikat für ") + subject + QStringLiteral(", ausgestellt von ") +
           issuer;
}
