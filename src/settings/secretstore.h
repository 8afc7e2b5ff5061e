#pragma once

#include <QString>

#include <functional>

// Where the account password is kept between runs: the desktop's keyring. Every request is
// answered later, through its callback: a keyring may take its time (an unlock prompt) or
// never answer at all, and the window must not wait for it. "No keyring", "access refused" and
// "no password kept for this account" are different answers, because the user is told about
// the first two in different words and not at all about the third.
class SecretStore {
public:
    enum class Status {
        Ok,          // done; for a read, password holds the secret
        NotFound,    // the keyring answered, but holds no password for the account
        Unavailable, // no keyring could be reached, or it failed the request
        Refused      // the keyring (or the user at its prompt) refused access
    };

    struct Result {
        Status status = Status::Unavailable;
        QString password; // only for a successful read
        QString error;    // the system's reason, for Unavailable and Refused
    };

    using Callback = std::function<void(const Result&)>;

    virtual ~SecretStore() = default;

    // Each call returns at once; done runs later from the event loop, at most once.
    virtual void readPassword(const QString& account, Callback done) = 0;
    virtual void writePassword(const QString& account, const QString& password, Callback done) = 0;
    virtual void removePassword(const QString& account, Callback done) = 0;
};
