#pragma once

#include "settings/secretstore.h"

#include <memory>

class GlibContextPump;

namespace QKeychain {
class Job;
}

// The secret store on the desktop's keyring (Secret Service, or KWallet on KDE) through
// QtKeychain, with no plain-text fallback. Every job runs asynchronously and reports through
// its callback when the keyring answers; a keyring that never answers never calls back. The
// answers arrive whichever event dispatcher the program runs (see GlibContextPump).
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(const QString& service);
    ~KeychainSecretStore() override;

    void readPassword(const QString& account, Callback done) override;
    void writePassword(const QString& account, const QString& password, Callback done) override;
    void removePassword(const QString& account, Callback done) override;

private:
    // Starts job for account and maps its outcome for done. Takes the job over.
    void run(QKeychain::Job* job, const QString& account, Callback done);

    QString service_;
    std::unique_ptr<GlibContextPump> pump_;
};
