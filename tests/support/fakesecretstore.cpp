/*
 * Answers keyring requests from memory. Each request is recorded, its result is worked out from
 * passwords, and answer() delivers it as the mode says: from a zero-time timer, held until
 * answerHeld(), or never. Writes and removes change passwords only in Answers and Held modes.
 */
#include "support/fakesecretstore.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

SecretStore::Result withStatus(SecretStore::Status status) {
    SecretStore::Result result;
    result.status = status;
    return result;
}

} // namespace

void FakeSecretStore::answer(Callback done, const Result& result) {
    Result given = result;
    switch (mode) {
    case Mode::Answers:
        break;
    case Mode::Unavailable:
        // Unavailable and Refused replace the whole result, so a read in these modes carries no
        // password.
        given = withStatus(Status::Unavailable);
        given.error = QStringLiteral("no keyring in this test");
        break;
    case Mode::Refused:
        given = withStatus(Status::Refused);
        given.error = QStringLiteral("access refused in this test");
        break;
    case Mode::Silent:
        return;
    case Mode::Held:
        // The result is captured now, so a held read gives the password as it stood at the
        // request.
        held_.append([done, given] { done(given); });
        return;
    }
    // The zero-delay timer runs the callback after the request call has returned, never inside it.
    QTimer::singleShot(0, QCoreApplication::instance(), [done, given] { done(given); });
}

void FakeSecretStore::answerHeld() {
    // The list is emptied before any answer is given, so a callback that makes a new held request
    // waits for the next answerHeld().
    const QList<std::function<void()>> answers = std::exchange(held_, {});
    for (const auto& give : answers)
        give();
}

void FakeSecretStore::readPassword(const QString& account, Callback done) {
    calls << QStringLiteral("read ") + account;
    Result result = withStatus(passwords.contains(account) ? Status::Ok : Status::NotFound);
    result.password = passwords.value(account);
    answer(std::move(done), result);
}

void FakeSecretStore::writePassword(const QString& account, const QString& password,
                                    Callback done) {
    calls << QStringLiteral("write ") + account;
    if (mode == Mode::Answers || mode == Mode::Held)
        passwords.insert(account, password);
    answer(std::move(done), withStatus(Status::Ok));
}

void FakeSecretStore::removePassword(const QString& account, Callback done) {
    calls << QStringLiteral("remove ") + account;
    const bool removed =
        (mode == Mode::Answers || mode == Mode::Held) && passwords.remove(account) > 0;
    answer(std::move(done), withStatus(removed ? Status::Ok : Status::NotFound));
}
