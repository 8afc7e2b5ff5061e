#pragma once

#include "session/pop3socket.h"

#include <QObject>
#include <QString>

#include <functional>

class Prompts;
class ProtocolLog;
class ReplyTimeout;
struct PopSession;

// The session's side of a TLS log-on. A certificate that could not be verified passes only if
// the user trusts it: one whose fingerprint is kept for the server and port passes at once;
// any other is put to the user, with "Nein" as the default answer and the reply time-out
// stopped while the question is up. Where another fingerprint is kept for the server and port,
// the question says first that the certificate has changed and shows both. "Ja" keeps the
// fingerprint (in place of the old one) and lets the handshake go on; "Nein" keeps what was
// kept, logs the refusal and ends the attempt through the abort function before anything was
// sent. A finished handshake gets one info line in the protocol log.
class CertificateGate : public QObject {
    Q_OBJECT
public:
    using AbortFunction = std::function<void(const QString& message)>;

    CertificateGate(Pop3Socket& socket, const PopSession& pop, Prompts& prompts, ProtocolLog& log,
                    ReplyTimeout& timeout, AbortFunction abort, QObject* parent = nullptr);

    // The question put to the user about a certificate of host and port.
    static QString QuestionText(const QString& host, int port,
                                const Pop3Socket::CertificateProblem& problem);
    // The question about a certificate of host and port other than the one whose fingerprint
    // is kept for them.
    static QString ChangedQuestionText(const QString& host, int port,
                                       const Pop3Socket::CertificateProblem& problem,
                                       const QString& keptFingerprint);
    // The info line of a certificate the user refused.
    static QString RefusedLogText(const QString& host, int port, const QString& fingerprint);
    // The message of an attempt ended because the certificate was not accepted.
    static QString RefusalText(const QString& host, int port,
                               const Pop3Socket::CertificateProblem& problem);
    // The info line of a finished handshake.
    static QString EncryptedText(const QString& protocol, const QString& subject,
                                 const QString& issuer);

private:
    void onCertificateUnverified(const Pop3Socket::CertificateProblem& problem);
    void onEncrypted(const QString& protocol, const QString& subject, const QString& issuer);

    Pop3Socket& socket_;
    const PopSession& pop_;
    Prompts& prompts_;
    ProtocolLog& log_;
    ReplyTimeout& timeout_;
    AbortFunction abort_;
};
