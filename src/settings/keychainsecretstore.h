#pragma once

#include "settings/secretstore.h"

#include <functional>

namespace QKeychain {
class Job;
}

// The secret store on the desktop's keyring (Secret Service, or KWallet on KDE) through
// QtKeychain, with no plain-text fallback. QtKeychain works asynchronously; each call here
// waits for its job in a local event loop that lets no user input through, and gives up after
// timeoutMs (the keyring may be asking the user to unlock it). A job that outlives the wait
// finishes and deletes itself later.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(const QString& service, int timeoutMs = 30000);

    Result readPassword(const QString& account) override;
    Result writePassword(const QString& account, const QString& password) override;
    Result removePassword(const QString& account) override;

private:
    // Starts job for account, waits for it and maps its outcome. onSuccess reads what it needs
    // from the finished job. Takes the job over.
    Result run(QKeychain::Job* job, const QString& account,
               const std::function<void(QKeychain::Job&, Result&)>& onSuccess = {});

    QString service_;
    int timeoutMs_;
};
