#pragma once

#include "connection/internetconnection.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include <optional>

// How long NetworkManager may take.
struct NetworkManagerLimits {
    // An answer to a question about the connection state. A NetworkManager that does not answer
    // in this time is taken as absent for the rest of the run.
    int answerMs = 1500;
    // A whole dial or hang-up, the system's own prompts (PIN, password, authorisation) included.
    int dialMs = 120000;
};

// The Internet connection as NetworkManager sees it, asked over D-Bus.
//
// Online means full connectivity or a connected global state. The connection goes through a
// modem when the primary connection is a dial-up kind (mobile broadband, CDMA, PPPoE, Bluetooth
// dial-up networking); when there is no primary connection, when a dial-up profile is configured.
// Dialling activates that profile (the one used last when there are several) and waits for the
// outcome; hanging up deactivates every active dial-up connection.
//
// Without NetworkManager, or when it does not answer in time, the computer counts as online and
// not behind a modem, so nothing is ever dialled and a log-on to a local server goes ahead.
class NetworkManagerConnection : public InternetConnection {
public:
    explicit NetworkManagerConnection(const QDBusConnection& bus = QDBusConnection::systemBus(),
                                      NetworkManagerLimits limits = NetworkManagerLimits());

    bool IsInternetConnected() override;
    bool IsModemConnection() override;
    bool DialInternet() override;
    bool HangUpInternet() override;

    // True once NetworkManager was found missing or silent; it is not asked again.
    bool IsAbsent() const { return absent_; }

private:
    std::optional<QDBusMessage> ask(const QString& path, const QString& interface,
                                    const QString& method, const QVariantList& arguments = {});
    std::optional<QVariantMap> properties(const QString& path, const QString& interface);
    bool isDialUpProfile(const QString& profilePath, quint64* lastUsed = nullptr);
    bool isDialUpActive(const QString& activePath);
    QString dialUpProfile();
    QString deviceFor(const QString& profilePath);
    // Sends a call that may wait for the system's prompts; waits for its answer without letting
    // the program react to anything else. Empty when it failed or did not finish in time.
    std::optional<QDBusMessage> callAndWait(QDBusMessage call, int timeoutMs);
    enum class DialOutcome { Pending, Up, Failed };
    // Waits until the active connection is up, has failed or gone, or the time is over (then
    // it is still pending).
    DialOutcome waitUntilActivated(const QString& activePath, int timeoutMs);

    QDBusConnection bus_;
    NetworkManagerLimits limits_;
    bool absent_ = false;
};
