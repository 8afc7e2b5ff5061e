#pragma once

#include "settings/secretstore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <memory>
#include <optional>

// Waits for the answers of a secret store, for tests that check what a keyring holds. A
// request that gets no answer within timeoutMs reads as Unavailable with the error "no answer".
namespace SecretStoreWait {

inline SecretStore::Result Await(const std::function<void(SecretStore::Callback)>& request,
                                 int timeoutMs = 20000) {
    auto answer = std::make_shared<std::optional<SecretStore::Result>>();
    request([answer](const SecretStore::Result& result) { *answer = result; });
    const QDeadlineTimer deadline(timeoutMs);
    while (!*answer && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (*answer)
        return **answer;
    SecretStore::Result none;
    none.error = QStringLiteral("no answer");
    return none;
}

inline SecretStore::Result ReadNow(SecretStore& store, const QString& account) {
    return Await([&](SecretStore::Callback done) { store.readPassword(account, done); });
}

inline SecretStore::Result WriteNow(SecretStore& store, const QString& account,
                                    const QString& password) {
    return Await([&](SecretStore::Callback done) { store.writePassword(account, password, done); });
}

inline SecretStore::Result RemoveNow(SecretStore& store, const QString& account) {
    return Await([&](SecretStore::Callback done) { store.removePassword(account, done); });
}

} // namespace SecretStoreWait
