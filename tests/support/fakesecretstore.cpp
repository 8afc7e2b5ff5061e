#include "support/fakesecretstore.h"

namespace {

SecretStore::Result unavailable() {
    SecretStore::Result result;
    result.status = SecretStore::Status::Unavailable;
    result.error = QStringLiteral("no keyring in this test");
    return result;
}

SecretStore::Result withStatus(SecretStore::Status status) {
    SecretStore::Result result;
    result.status = status;
    return result;
}

} // namespace

SecretStore::Result FakeSecretStore::readPassword(const QString& account) {
    calls << QStringLiteral("read ") + account;
    if (!available)
        return unavailable();
    if (!passwords.contains(account))
        return withStatus(Status::NotFound);
    Result result = withStatus(Status::Ok);
    result.password = passwords.value(account);
    return result;
}

SecretStore::Result FakeSecretStore::writePassword(const QString& account,
                                                   const QString& password) {
    calls << QStringLiteral("write ") + account;
    if (!available)
        return unavailable();
    passwords.insert(account, password);
    return withStatus(Status::Ok);
}

SecretStore::Result FakeSecretStore::removePassword(const QString& account) {
    calls << QStringLiteral("remove ") + account;
    if (!available)
        return unavailable();
    return withStatus(passwords.remove(account) > 0 ? Status::Ok : Status::NotFound);
}
