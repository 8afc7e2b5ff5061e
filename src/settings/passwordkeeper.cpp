#include "settings/passwordkeeper.h"

#include "session/protocollog.h"
#include "settings/secretstore.h"

PasswordKeeper::PasswordKeeper(SecretStore& store, ProtocolLog& log)
    : store_(store)
    , log_(log) {}

std::optional<QString> PasswordKeeper::Recall(const QString& account) {
    const SecretStore::Result result = store_.readPassword(account);
    switch (result.status) {
    case SecretStore::Status::Ok:
        return result.password;
    case SecretStore::Status::NotFound:
        break;
    case SecretStore::Status::Unavailable:
        reportUnavailable();
        break;
    }
    return std::nullopt;
}

bool PasswordKeeper::Remember(const QString& account, const QString& password) {
    if (store_.writePassword(account, password).status == SecretStore::Status::Ok)
        return true;
    reportUnavailable();
    return false;
}

QString PasswordKeeper::UnavailableText() {
    return QStringLiteral("Das Passwort wird nicht gespeichert: Der Schlüsselbund des Desktops "
                          "(Secret Service) ist nicht verfügbar.");
}

void PasswordKeeper::reportUnavailable() {
    if (reported_)
        return;
    reported_ = true;
    log_.LogInfo(UnavailableText());
}
