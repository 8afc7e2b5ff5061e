#include "settings/keychainsecretstore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

KeychainSecretStore::KeychainSecretStore(const QString& service, int timeoutMs)
    : service_(service)
    , timeoutMs_(timeoutMs) {}

SecretStore::Result KeychainSecretStore::readPassword(const QString& account) {
    return run(new QKeychain::ReadPasswordJob(service_), account,
               [](QKeychain::Job& job, Result& result) {
                   result.password = static_cast<QKeychain::ReadPasswordJob&>(job).textData();
               });
}

SecretStore::Result KeychainSecretStore::writePassword(const QString& account,
                                                       const QString& password) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setTextData(password);
    return run(job, account);
}

SecretStore::Result KeychainSecretStore::removePassword(const QString& account) {
    return run(new QKeychain::DeletePasswordJob(service_), account);
}

SecretStore::Result
KeychainSecretStore::run(QKeychain::Job* job, const QString& account,
                         const std::function<void(QKeychain::Job&, Result&)>& onSuccess) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);

    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs_, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    Result result;
    if (!finished) {
        // Deleting a job that is still talking to the keyring would pull the rug from under
        // its callbacks; let it end on its own.
        job->setAutoDelete(true);
        result.error = QStringLiteral("no answer from the keyring");
        return result;
    }
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = Status::Ok;
        if (onSuccess)
            onSuccess(*job, result);
        break;
    case QKeychain::EntryNotFound:
        result.status = Status::NotFound;
        break;
    default:
        result.error = job->errorString();
        break;
    }
    delete job;
    return result;
}
