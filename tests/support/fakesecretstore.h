#pragma once

#include "settings/secretstore.h"

#include <QMap>
#include <QMetaType>
#include <QStringList>

#include <functional>

// A keyring in memory that answers from the event loop, as a real one does. Its mode says how
// it answers every request: normally, as a desktop without a keyring, with a refusal, not at
// all, or only when the test says so (answerHeld()). Records the calls in order: "read <account>",
// "write <account>", "remove <account>" (never the password).
class FakeSecretStore : public SecretStore {
public:
    enum class Mode { Answers, Unavailable, Refused, Silent, Held };

    void readPassword(const QString& account, Callback done) override;
    void writePassword(const QString& account, const QString& password, Callback done) override;
    void removePassword(const QString& account, Callback done) override;

    // Gives the answers held back so far, as a keyring in Answers mode would have given them.
    void answerHeld();

    Mode mode = Mode::Answers;
    QMap<QString, QString> passwords;
    QStringList calls;

private:
    // Answers done later with result, unless the mode says otherwise.
    void answer(Callback done, const Result& result);

    QList<std::function<void()>> held_;
};

// Declared here, before any test's first use of it in a data table.
Q_DECLARE_METATYPE(FakeSecretStore::Mode)
