#include "settings/certificatetrust.h"

#include "settings/settingsstore.h"

#include <QUrl>

namespace CertificateTrust {

QString Key(const QString& server, int port) {
    // Encoded, so that no server name can reach into another key or group of the store.
    return QStringLiteral("CERT_") +
           QString::fromLatin1(QUrl::toPercentEncoding(server.toLower(), "-.")) + QLatin1Char(':') +
           QString::number(port);
}

QString KeptFingerprint(const QString& server, int port) {
    return KVSAMMLUNG::GetSettingValue(Key(server, port), QString());
}

bool IsTrusted(const QString& server, int port, const QString& fingerprint) {
    const QString kept = KeptFingerprint(server, port);
    return !kept.isEmpty() && !fingerprint.isEmpty() && kept == fingerprint;
}

void Trust(const QString& server, int port, const QString& fingerprint) {
    KVSAMMLUNG::SaveSettingValue(Key(server, port), fingerprint);
}

} // namespace CertificateTrust
