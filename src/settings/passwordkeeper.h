#pragma once

#include <QString>

#include <optional>

class ProtocolLog;
class SecretStore;

// Keeps the account password in the secret store and nowhere else. When no keyring can be
// reached the password is simply not kept, and the protocol log says why, once per run. One
// instance lives as long as the main window, so the "once" spans every opening of the login
// dialog.
class PasswordKeeper {
public:
    PasswordKeeper(SecretStore& store, ProtocolLog& log);

    // The password kept for account; nothing when none is kept or no keyring can be reached.
    std::optional<QString> Recall(const QString& account);

    // Keeps password for account; false when no keyring took it.
    bool Remember(const QString& account, const QString& password);

    // The log line written when no keyring can be reached.
    static QString UnavailableText();

private:
    void reportUnavailable();

    SecretStore& store_;
    ProtocolLog& log_;
    bool reported_ = false;
};
