#include "settings/plainlogonconsent.h"

#include "settings/settingsstore.h"

#include <QUrl>

namespace PlainLogOnConsent {

namespace {

const QString AllowedValue = QStringLiteral("allowed");
const QString EncryptionSeenValue = QStringLiteral("stls");

} // namespace

QString Key(const QString& server, int port) {
    // Encoded, so that no server name can reach into another key or group of the store.
    return QStringLiteral("PLAIN_") +
           QString::fromLatin1(QUrl::toPercentEncoding(server.toLower(), "-.")) + QLatin1Char(':') +
           QString::number(port);
}

Kept KeptFor(const QString& server, int port) {
    // Anything else in the store (edited by hand, say) counts as no answer.
    const QString value = KVSAMMLUNG::GetSettingValue(Key(server, port), QString());
    if (value == AllowedValue)
        return Kept::Allowed;
    if (value == EncryptionSeenValue)
        return Kept::EncryptionSeen;
    return Kept::Nothing;
}

void Allow(const QString& server, int port) {
    KVSAMMLUNG::SaveSettingValue(Key(server, port), AllowedValue);
}

void NoteEncryptionOffered(const QString& server, int port) {
    if (KVSAMMLUNG::GetSettingValue(Key(server, port), QString()) != EncryptionSeenValue)
        KVSAMMLUNG::SaveSettingValue(Key(server, port), EncryptionSeenValue);
}

} // namespace PlainLogOnConsent
