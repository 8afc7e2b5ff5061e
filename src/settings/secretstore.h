#pragma once

#include <QString>

// Where the account password is kept between runs: the desktop's keyring. "No keyring" and
// "no password kept for this account" are different answers, because only the first one is
// worth telling the user about.
class SecretStore {
public:
    enum class Status {
        Ok,         // done; for a read, password holds the secret
        NotFound,   // the keyring answered, but holds no password for the account
        Unavailable // no keyring could be reached, or it refused the request
    };

    struct Result {
        Status status = Status::Unavailable;
        QString password; // only for a successful read
        QString error;    // the system's reason, for Unavailable
    };

    virtual ~SecretStore() = default;

    virtual Result readPassword(const QString& account) = 0;
    virtual Result writePassword(const QString& account, const QString& password) = 0;
    virtual Result removePassword(const QString& account) = 0;
};
