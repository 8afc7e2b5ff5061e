/*
 * Puts a timeout and a run-long memory of failures around the secret store. Recall and Remember
 * both go through ask(). That either answers from a lasting failure without asking the store, or
 * starts the store request together with a single-shot timer; whichever of the two comes first
 * answers, and the other is ignored.
 */
#include "settings/passwordkeeper.h"

#include <QPointer>
#include <QTimer>

#include <memory>

PasswordKeeper::PasswordKeeper(SecretStore& store, int noAnswerMs, QObject* parent)
    : QObject(parent)
    , store_(store)
    , noAnswerMs_(noAnswerMs) {}

void PasswordKeeper::Recall(const QString& account,
                            std::function<void(std::optional<QString>)> done) {
    ask([this, account](SecretStore::Callback cb) { store_.readPassword(account, std::move(cb)); },
        false,
        [done = std::move(done)](const SecretStore::Result& result) {
            if (result.status == SecretStore::Status::Ok)
                done(result.password);
            else
                done(std::nullopt);
        });
}

void PasswordKeeper::Remember(const QString& account, const QString& password) {
    ask([this, account, password](
            SecretStore::Callback cb) { store_.writePassword(account, password, std::move(cb)); },
        true,
        [this](const SecretStore::Result& result) {
            if (result.status == SecretStore::Status::Ok)
                emit kept();
        });
}

// Runs one request; answer gets the store's result, or an Unavailable result when the keyring
// is known to be out of reach or does not answer in time; either way exactly once.
void PasswordKeeper::ask(const std::function<void(SecretStore::Callback)>& request,
                         bool whileSaving, Answer answer) {
    QPointer<PasswordKeeper> self(this);
    if (lastingFailure_) {
        const Failure failure = *lastingFailure_;
        // Deferred through the event loop, so the answer never arrives before ask() has returned,
        // just as with a real request; the store is not asked.
        QTimer::singleShot(0, this, [this, failure, whileSaving, answer] {
            fail(failure, whileSaving);
            answer({});
        });
        return;
    }
    // Shared by the timer and the store callback. Whichever sets it first answers; the other sees
    // it set and returns before touching the timer again.
    auto answered = std::make_shared<bool>(false);
    auto* noAnswer = new QTimer(this);
    noAnswer->setSingleShot(true);
    connect(noAnswer, &QTimer::timeout, this, [this, answered, whileSaving, answer, noAnswer] {
        noAnswer->deleteLater();
        if (*answered)
            return;
        *answered = true;
        lastingFailure_ = Failure::NoAnswer;
        fail(Failure::NoAnswer, whileSaving);
        answer({});
    });
    noAnswer->start(noAnswerMs_);
    request([self, answered, whileSaving, answer, noAnswer](const SecretStore::Result& result) {
        // A store answer that comes after the timeout, or after this keeper is destroyed, is
        // dropped.
        if (!self || *answered)
            return;
        *answered = true;
        noAnswer->stop();
        noAnswer->deleteLater();
        switch (result.status) {
        case SecretStore::Status::Ok:
        case SecretStore::Status::NotFound:
            break;
        case SecretStore::Status::Unavailable:
            self->lastingFailure_ = Failure::Unavailable;
            self->fail(Failure::Unavailable, whileSaving);
            break;
        // A refusal is reported but not remembered, so the next request asks the keyring again.
        case SecretStore::Status::Refused:
            self->fail(Failure::Refused, whileSaving);
            break;
        }
        answer(result);
    });
}

void PasswordKeeper::fail(Failure failure, bool whileSaving) {
    emit failed(failure, whileSaving);
}
