#pragma once

#include "settings/secretstore.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Keeps the account password in the secret store and nowhere else, without ever making the
// window wait: every request answers through a callback. A keyring that does not answer
// within NoAnswerMs counts as unavailable for the rest of the run, so it is asked at most
// once; a keyring that could not be reached is not asked again either. Every failure is
// reported through failed(); telling the user is the window's business.
class PasswordKeeper : public QObject {
    Q_OBJECT
public:
    enum class Failure {
        Unavailable, // no keyring can be reached
        Refused,     // the keyring refused access
        NoAnswer     // the keyring did not answer in time
    };
    Q_ENUM(Failure)

    static constexpr int DefaultNoAnswerMs = 10000;

    explicit PasswordKeeper(SecretStore& store, int noAnswerMs = DefaultNoAnswerMs,
                            QObject* parent = nullptr);

    // Calls done with the password kept for account, or with nothing when none is kept or the
    // keyring cannot tell.
    void Recall(const QString& account, std::function<void(std::optional<QString>)> done);

    // Keeps password for account. Whether that worked is reported by kept() or failed().
    void Remember(const QString& account, const QString& password);

    // False once the keyring was found unreachable or silent in this run.
    bool Usable() const { return !lastingFailure_; }

signals:
    void kept();
    void failed(PasswordKeeper::Failure failure, bool whileSaving);

private:
    using Answer = std::function<void(const SecretStore::Result&)>;
    void ask(const std::function<void(SecretStore::Callback)>& request, bool whileSaving,
             Answer answer);
    void fail(Failure failure, bool whileSaving);

    SecretStore& store_;
    int noAnswerMs_;
    std::optional<Failure> lastingFailure_;
};
