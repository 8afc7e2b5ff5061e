#pragma once

#include "connection/internetconnection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QEventLoop;

// How long NetworkManager may take.
struct NetworkManagerLimits {
    // All questions of one check together (a log-on's, the exit's, or the look a dial or a
    // hang-up takes first). A NetworkManager that has not answered them all in this time is
    // taken as absent for the rest of the run.
    int checkMs = 2000;
    // A whole dial or hang-up, the system's own prompts (PIN, password, authorisation) included.
    int dialMs = 120000;
};

// The Internet connection as NetworkManager sees it, asked over D-Bus.
//
// Online means full connectivity or a connected global state. The connection goes through a
// modem when the primary connection is a dial-up kind (mobile broadband, CDMA, PPPoE, Bluetooth
// dial-up networking). Without a primary connection, any activated network connection (wired,
// wireless, ...) means no modem whatever its connectivity; only with no activated connection at
// all does a configured dial-up profile count as a modem line. Dialling activates that profile
// (the one used last when there are several) and waits for the outcome; hanging up deactivates
// every active dial-up connection.
//
// The questions go out together and are waited for in a local event loop that takes no user
// input, so the window keeps repainting. Without NetworkManager, when it does not answer in
// time, or when it answers in a form it does not publish, the computer counts as online and not
// behind a modem, so nothing is ever dialled and a log-on to a local server goes ahead.
class NetworkManagerConnection : public InternetConnection {
public:
    explicit NetworkManagerConnection(const QDBusConnection& bus = QDBusConnection::systemBus(),
                                      NetworkManagerLimits limits = NetworkManagerLimits());

    bool IsInternetConnected() override;
    bool IsModemConnection() override;
    bool DialInternet() override;
    bool HangUpInternet() override;

    bool IsWaiting() const override { return !waits_.isEmpty(); }
    void CancelWait() override;
    bool WasCancelled() const override { return cancelled_; }
    void BeginCheck() override;
    void EndCheck() override;

    // True once NetworkManager was found missing, silent or answering in a wrong form; it is
    // not asked again.
    bool IsAbsent() const { return absent_; }

private:
    struct ManagerState {
        uint connectivity = 0;
        uint state = 0;
        QString primary; // empty: none
        QStringList actives;
        QStringList devices;
    };
    struct ActiveState {
        QString type;
        QString profile;
        uint state = 0;
        uint stateFlags = 0;
    };
    struct ProfileKind {
        bool dialUp = false;
        quint64 lastUsed = 0;
    };
    // What one check has learnt of NetworkManager so far; filled as its questions need it.
    struct View {
        QDeadlineTimer deadline;
        std::optional<ManagerState> manager;
        std::optional<QStringList> profiles;
        QHash<QString, ActiveState> actives;
        QHash<QString, ProfileKind> kinds;
    };

    // The current check's view, or a fresh one for a question asked outside a check.
    View& view();
    View& freshView();
    bool usable() const { return !absent_ && !cancelled_; }

    const ManagerState* manager(View& view);
    const QStringList* profiles(View& view);
    void learnActives(View& view, const QStringList& paths);
    void learnKinds(View& view, const QStringList& paths);
    // Learns the active connections and, for Bluetooth ones, their profiles, which alone tell
    // whether they dial a phone or join a network.
    void learnActivesWithKinds(View& view, const QStringList& paths);
    bool isDialUp(const View& view, const ActiveState& active) const;
    std::optional<bool> modemLine(View& view);
    QString dialUpProfile(View& view);
    QString deviceFor(View& view, const QString& profile);

    enum class DialOutcome { Pending, Up, Failed };
    // Watches the active connection until it is up, has failed or gone, or the dial's time is
    // over or the wait cancelled (then it is still pending).
    DialOutcome waitUntilActivated(const QString& activePath, const QDeadlineTimer& dial);
    void giveUp(const QString& activePath);

    // Sends the calls together and waits until all are answered, the deadline has passed or
    // CancelWait ends the wait. The replies in the order of the calls; one without an answer
    // is an invalid message.
    QList<QDBusMessage> askAll(QList<QDBusMessage> calls, const QDeadlineTimer& deadline);
    // The reply when it is an answer with the given signature. An answer of another form, or no
    // answer in time, marks NetworkManager absent; an error answer only fails this question.
    std::optional<QDBusMessage> accepted(const QDBusMessage& reply, const QString& signature);
    // Runs the program's events, user input excepted, until the loop is quit, the deadline has
    // passed or CancelWait ends the wait.
    void wait(QEventLoop& loop, const QDeadlineTimer& deadline);

    QDBusConnection bus_;
    NetworkManagerLimits limits_;
    bool absent_ = false;
    bool cancelled_ = false;
    int checks_ = 0;
    std::optional<View> view_;
    QList<QEventLoop*> waits_;
};
