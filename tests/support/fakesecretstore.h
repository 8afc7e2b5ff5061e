#pragma once

#include "settings/secretstore.h"

#include <QMap>
#include <QStringList>

// A keyring in memory. With available false it answers every request as a desktop without a
// keyring does. Records the calls in order: "read <account>", "write <account>",
// "remove <account>" (never the password).
class FakeSecretStore : public SecretStore {
public:
    Result readPassword(const QString& account) override;
    Result writePassword(const QString& account, const QString& password) override;
    Result removePassword(const QString& account) override;

    bool available = true;
    QMap<QString, QString> passwords;
    QStringList calls;
};
