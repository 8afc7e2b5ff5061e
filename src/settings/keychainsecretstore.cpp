/*
 * Wraps each keyring request in a QtKeychain job for the configured service and hands the mapped
 * outcome to the caller's callback. All three public requests go through run(), which holds the
 * GLib pump for as long as the job is out, so the answer can arrive under any event dispatcher.
 */
#include "settings/keychainsecretstore.h"

#include "settings/glibcontextpump.h"

#include <QPointer>

#include <qt6keychain/keychain.h>

KeychainSecretStore::KeychainSecretStore(const QString& service)
    : service_(service)
    , pump_(std::make_unique<GlibContextPump>()) {}

KeychainSecretStore::~KeychainSecretStore() = default;

void KeychainSecretStore::readPassword(const QString& account, Callback done) {
    run(new QKeychain::ReadPasswordJob(service_), account, std::move(done));
}

void KeychainSecretStore::writePassword(const QString& account, const QString& password,
                                        Callback done) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setTextData(password);
    run(job, account, std::move(done));
}

void KeychainSecretStore::removePassword(const QString& account, Callback done) {
    run(new QKeychain::DeletePasswordJob(service_), account, std::move(done));
}

void KeychainSecretStore::run(QKeychain::Job* job, const QString& account, Callback done) {
    // The job deletes itself after finished, so nothing here frees it.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    // Held before the job starts and released first thing in the finished handler; the QPointer
    // skips the release if this store, and with it the pump, is gone by then.
    pump_->Hold();
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [done = std::move(done),
                      pump = QPointer<GlibContextPump>(pump_.get())](QKeychain::Job* finished) {
                         if (pump)
                             pump->Release();
                         Result result;
                         // Only a successful read carries a password. A denied access, by the
                         // system or by the user, becomes Refused, and any other error keeps the
                         // Result's default status together with the error text.
                         switch (finished->error()) {
                         case QKeychain::NoError:
                             result.status = Status::Ok;
                             if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                                 result.password = read->textData();
                             break;
                         case QKeychain::EntryNotFound:
                             result.status = Status::NotFound;
                             break;
                         case QKeychain::AccessDenied:
                         case QKeychain::AccessDeniedByUser:
                             result.status = Status::Refused;
                             result.error = finished->errorString();
                             break;
                         default:
                             result.error = finished->errorString();
                             break;
                         }
                         if (done)
                             done(result);
                     });
    job->start();
}
