/*
 * Builds the texts about a server certificate: the names of its holder and issuer, its
 * fingerprint, the German reasons it failed verification and the name of the protocol. A name
 * comes from the first non-blank common name, else from the organisation, and passes through
 * Shown. Each QSslError maps to one sentence, and Reasons drops sentences that repeat.
 */
#include "session/certificatetext.h"

#include "util/visibletext.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslError>
#include <QStringList>

namespace CertificateText {

namespace {

// The value is returned untrimmed; entries of blanks only are passed over, and an empty or
// all-blank list gives an empty string.
QString firstOf(const QStringList& values) {
    for (const QString& value : values) {
        if (!value.trimmed().isEmpty())
            return value;
    }
    return {};
}

// Only a name taken from the certificate passes through Shown; the fallback is fixed text.
QString nameOf(const QStringList& commonName, const QStringList& organisation) {
    QString name = firstOf(commonName);
    if (name.isEmpty())
        name = firstOf(organisation);
    return name.isEmpty() ? QStringLiteral("(unbekannt)") : Shown(name);
}

QString date(const QDateTime& when) {
    // Formatted in local time, so an expiry at 23:30 UTC on 31.12. shows as 01.01. in UTC+1.
    return when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
}

// Codes that all mean an unknown issuer share one sentence, so Reasons shows it only once.
QString reason(const QSslError& error, const QString& host) {
    switch (error.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("Das Zertifikat ist selbst ausgestellt und von keiner bekannten "
                              "Zertifizierungsstelle bestätigt.");
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
    case QSslError::InvalidCaCertificate:
        return QStringLiteral("Der Aussteller des Zertifikats ist keine bekannte "
                              "Zertifizierungsstelle.");
    case QSslError::CertificateExpired:
        return QStringLiteral("Das Zertifikat ist seit dem ") +
               date(error.certificate().expiryDate()) + QStringLiteral(" abgelaufen.");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("Das Zertifikat gilt erst ab dem ") +
               date(error.certificate().effectiveDate()) + QStringLiteral(".");
    case QSslError::HostNameMismatch:
        // host is still passed through Shown, like the certificate's own texts.
        return QStringLiteral("Das Zertifikat gilt nicht für den Server \"") + Shown(host) +
               QStringLiteral("\".");
    case QSslError::CertificateRevoked:
        return QStringLiteral("Das Zertifikat wurde widerrufen.");
    case QSslError::CertificateSignatureFailed:
        return QStringLiteral("Die Unterschrift des Zertifikats stimmt nicht.");
    case QSslError::NoPeerCertificate:
        return QStringLiteral("Der Server hat kein Zertifikat vorgelegt.");
    default:
        break;
    }
    // Any other code falls through to this generic sentence, with Qt's errorString passed through
    // Shown.
    return QStringLiteral("Das Zertifikat ließ sich nicht prüfen (") + Shown(error.errorString()) +
           QStringLiteral(").");
}

} // namespace

QString Shown(const QString& text) {
    return VisibleLine(text);
}

QString Fingerprint(const QSslCertificate& certificate) {
    // The 32-byte SHA-256 digest becomes 32 hex pairs joined by 31 colons, 95 characters,
    // upper-cased.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString Subject(const QSslCertificate& certificate) {
    return nameOf(certificate.subjectInfo(QSslCertificate::CommonName),
                  certificate.subjectInfo(QSslCertificate::Organization));
}

QString Issuer(const QSslCertificate& certificate) {
    return nameOf(certificate.issuerInfo(QSslCertificate::CommonName),
                  certificate.issuerInfo(QSslCertificate::Organization));
}

QString Reasons(const QList<QSslError>& errors, const QString& host) {
    QStringList lines;
    for (const QSslError& error : errors) {
        // Duplicates are found on the finished sentence: UnableToGetIssuerCertificate together
        // with CertificateUntrusted gives one line, while two expiries with different dates give
        // two.
        const QString line = reason(error, host);
        if (!lines.contains(line))
            lines.append(line);
    }
    // Joined by CR with no trailing CR; an empty error list gives an empty string.
    return lines.join(QLatin1Char('\r'));
}

QString ProtocolName(QSsl::SslProtocol protocol) {
    switch (protocol) {
    case QSsl::TlsV1_2:
        return QStringLiteral("TLS 1.2");
    case QSsl::TlsV1_3:
        return QStringLiteral("TLS 1.3");
    // Any other protocol value is named only "TLS".
    default:
        return QStringLiteral("TLS");
    }
}

} // namespace CertificateText
