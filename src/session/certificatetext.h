#pragma once

#include <QList>
#include <QSsl>
#include <QString>

class QSslCertificate;
class QSslError;

// What the user and the protocol log are told about a server's certificate and its TLS
// connection. Texts taken from a certificate are the server's data and go through Shown().
namespace CertificateText {

// A text from a certificate as it is shown, on one line: every character that would break,
// reorder or hide the text around it rather than show itself is shown as "?" (VisibleLine():
// control characters, a line break among them, format characters such as a right-to-left
// override or a zero-width space, line and paragraph separators).
QString Shown(const QString& text);

// The SHA-256 fingerprint of the certificate (its DER form): upper-case hexadecimal pairs
// joined by colons.
QString Fingerprint(const QSslCertificate& certificate);

// Whom the certificate was issued to: its common name, or else its organisation, or else
// "(unbekannt)".
QString Subject(const QSslCertificate& certificate);
// Who issued it, named the same way.
QString Issuer(const QSslCertificate& certificate);

// Why the certificate could not be verified, in German, one line per distinct reason. host is
// the name the user typed, which the certificate has to name.
QString Reasons(const QList<QSslError>& errors, const QString& host);

// "TLS 1.2", "TLS 1.3" and so on.
QString ProtocolName(QSsl::SslProtocol protocol);

} // namespace CertificateText
