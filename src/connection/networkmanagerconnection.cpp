#include "connection/networkmanagerconnection.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString ManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString SettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString SettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString ProfileInterface =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString ActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString DeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString NoObject = QStringLiteral("/");

// NetworkManager's published values.
constexpr uint ConnectivityFull = 4;
constexpr uint StateConnectedGlobal = 70;
constexpr uint ActiveActivated = 2;
constexpr uint ActiveDeactivating = 3;
constexpr uint ActiveDeactivated = 4;

// How often a dial in progress is looked at.
constexpr int DialPollMs = 200;

// While the system dials, the user answers only its own windows (PIN, password, authorisation):
// the program takes no input meanwhile, though it still repaints.
constexpr auto WaitFlags = QEventLoop::ExcludeUserInputEvents;

bool IsDialUpKind(const QString& type, const QString& bluetoothType) {
    if (type == QLatin1String("gsm") || type == QLatin1String("cdma") ||
        type == QLatin1String("pppoe"))
        return true;
    return type == QLatin1String("bluetooth") && bluetoothType == QLatin1String("dun");
}

// Errors that say NetworkManager is not there or not answering, as opposed to an answer that
// happens to be an error.
bool MeansAbsent(const QDBusMessage& reply) {
    // A name without an owner: not running, and not to be started for a question.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return true;
    switch (QDBusError(reply).type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
    case QDBusError::NoNetwork:
        return true;
    default:
        return false;
    }
}

QString PathOf(const QVariant& value) {
    return value.value<QDBusObjectPath>().path();
}

QStringList PathsOf(const QVariant& value) {
    QStringList result;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(value))
        result << path.path();
    return result;
}

QVariant Unwrapped(const QVariant& value) {
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

} // namespace

NetworkManagerConnection::NetworkManagerConnection(const QDBusConnection& bus,
                                                   NetworkManagerLimits limits)
    : bus_(bus)
    , limits_(limits) {}

bool NetworkManagerConnection::IsInternetConnected() {
    const std::optional<QVariantMap> manager = properties(ManagerPath, ManagerInterface);
    if (!manager)
        return true;
    return manager->value(QStringLiteral("Connectivity")).toUInt() == ConnectivityFull ||
           manager->value(QStringLiteral("State")).toUInt() == StateConnectedGlobal;
}

bool NetworkManagerConnection::IsModemConnection() {
    const std::optional<QVariantMap> manager = properties(ManagerPath, ManagerInterface);
    if (!manager)
        return false;
    const QString primary = PathOf(manager->value(QStringLiteral("PrimaryConnection")));
    if (!primary.isEmpty() && primary != NoObject)
        return isDialUpActive(primary);
    return !dialUpProfile().isEmpty();
}

bool NetworkManagerConnection::DialInternet() {
    if (absent_)
        return false;
    const QDeadlineTimer deadline(limits_.dialMs);
    const QString profile = dialUpProfile();
    if (profile.isEmpty())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface,
                                                       QStringLiteral("ActivateConnection"));
    call << QVariant::fromValue(QDBusObjectPath(profile))
         << QVariant::fromValue(QDBusObjectPath(deviceFor(profile)))
         << QVariant::fromValue(QDBusObjectPath(NoObject));
    const std::optional<QDBusMessage> reply =
        callAndWait(call, static_cast<int>(deadline.remainingTime()));
    if (!reply || reply->arguments().isEmpty())
        return false;
    const QString active = PathOf(reply->arguments().constFirst());
    if (active.isEmpty() || active == NoObject)
        return false;
    const DialOutcome outcome =
        waitUntilActivated(active, static_cast<int>(deadline.remainingTime()));
    if (outcome != DialOutcome::Pending)
        return outcome == DialOutcome::Up;
    // A dial that did not finish in time is given up, so the line does not come up behind the
    // user's back after the log-on has been abandoned.
    QDBusMessage cancel = QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface,
                                                         QStringLiteral("DeactivateConnection"));
    cancel << QVariant::fromValue(QDBusObjectPath(active));
    cancel.setAutoStartService(false);
    bus_.asyncCall(cancel, limits_.answerMs);
    return false;
}

bool NetworkManagerConnection::HangUpInternet() {
    const std::optional<QVariantMap> manager = properties(ManagerPath, ManagerInterface);
    if (!manager)
        return false;
    bool hungUp = false;
    for (const QString& active : PathsOf(manager->value(QStringLiteral("ActiveConnections")))) {
        if (!isDialUpActive(active))
            continue;
        QDBusMessage call = QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface,
                                                           QStringLiteral("DeactivateConnection"));
        call << QVariant::fromValue(QDBusObjectPath(active));
        if (!callAndWait(call, limits_.dialMs))
            return false;
        hungUp = true;
    }
    return hungUp;
}

std::optional<QDBusMessage> NetworkManagerConnection::ask(const QString& path,
                                                          const QString& interface,
                                                          const QString& method,
                                                          const QVariantList& arguments) {
    if (absent_)
        return std::nullopt;
    if (!bus_.isConnected()) {
        absent_ = true;
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, path, interface, method);
    call.setArguments(arguments);
    // A NetworkManager that is not running is not started for a question.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, limits_.answerMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return reply;
    if (MeansAbsent(reply))
        absent_ = true;
    return std::nullopt;
}

std::optional<QVariantMap> NetworkManagerConnection::properties(const QString& path,
                                                                const QString& interface) {
    const std::optional<QDBusMessage> reply =
        ask(path, PropertiesInterface, QStringLiteral("GetAll"), {interface});
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    return qdbus_cast<QVariantMap>(reply->arguments().constFirst());
}

bool NetworkManagerConnection::isDialUpProfile(const QString& profilePath, quint64* lastUsed) {
    const std::optional<QDBusMessage> reply =
        ask(profilePath, ProfileInterface, QStringLiteral("GetSettings"));
    if (!reply || reply->arguments().isEmpty())
        return false;
    const auto settings = qdbus_cast<QMap<QString, QVariantMap>>(reply->arguments().constFirst());
    const QVariantMap connection = settings.value(QStringLiteral("connection"));
    if (lastUsed)
        *lastUsed = Unwrapped(connection.value(QStringLiteral("timestamp"))).toULongLong();
    return IsDialUpKind(
        Unwrapped(connection.value(QStringLiteral("type"))).toString(),
        Unwrapped(settings.value(QStringLiteral("bluetooth")).value(QStringLiteral("type")))
            .toString());
}

bool NetworkManagerConnection::isDialUpActive(const QString& activePath) {
    const std::optional<QVariantMap> active = properties(activePath, ActiveInterface);
    if (!active)
        return false;
    const QString type = active->value(QStringLiteral("Type")).toString();
    // Whether a Bluetooth connection dials a phone or joins a network is in its profile only.
    if (type == QLatin1String("bluetooth"))
        return isDialUpProfile(PathOf(active->value(QStringLiteral("Connection"))));
    return IsDialUpKind(type, QString());
}

QString NetworkManagerConnection::dialUpProfile() {
    const std::optional<QDBusMessage> reply =
        ask(SettingsPath, SettingsInterface, QStringLiteral("ListConnections"));
    if (!reply || reply->arguments().isEmpty())
        return QString();
    QString chosen;
    quint64 chosenLastUsed = 0;
    for (const QString& profile : PathsOf(reply->arguments().constFirst())) {
        quint64 lastUsed = 0;
        if (isDialUpProfile(profile, &lastUsed) &&
            (chosen.isEmpty() || lastUsed > chosenLastUsed)) {
            chosen = profile;
            chosenLastUsed = lastUsed;
        }
    }
    return chosen;
}

QString NetworkManagerConnection::deviceFor(const QString& profilePath) {
    const std::optional<QVariantMap> manager = properties(ManagerPath, ManagerInterface);
    if (manager) {
        for (const QString& device : PathsOf(manager->value(QStringLiteral("Devices")))) {
            const std::optional<QVariantMap> props = properties(device, DeviceInterface);
            if (props &&
                PathsOf(props->value(QStringLiteral("AvailableConnections"))).contains(profilePath))
                return device;
        }
    }
    // NetworkManager picks a suitable device itself.
    return NoObject;
}

std::optional<QDBusMessage> NetworkManagerConnection::callAndWait(QDBusMessage call,
                                                                  int timeoutMs) {
    if (absent_ || !bus_.isConnected() || timeoutMs <= 0)
        return std::nullopt;
    call.setAutoStartService(false);
    // Activating or deactivating may need the user's authorisation, which the system asks for.
    call.setInteractiveAuthorizationAllowed(true);
    QDBusPendingCall pending = bus_.asyncCall(call, timeoutMs);
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec(WaitFlags);
    }
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply;
}

NetworkManagerConnection::DialOutcome
NetworkManagerConnection::waitUntilActivated(const QString& activePath, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    const auto look = [&] {
        const std::optional<QDBusMessage> reply =
            ask(activePath, PropertiesInterface, QStringLiteral("Get"),
                {ActiveInterface, QStringLiteral("State")});
        // An active connection that has gone away has failed.
        if (!reply || reply->arguments().isEmpty())
            return DialOutcome::Failed;
        const uint state = Unwrapped(reply->arguments().constFirst()).toUInt();
        if (state == ActiveActivated)
            return DialOutcome::Up;
        if (state == ActiveDeactivating || state == ActiveDeactivated)
            return DialOutcome::Failed;
        return DialOutcome::Pending;
    };

    DialOutcome outcome = look();
    if (outcome != DialOutcome::Pending || deadline.hasExpired())
        return outcome;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(DialPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        outcome = look();
        if (outcome != DialOutcome::Pending || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec(WaitFlags);
    return outcome;
}
