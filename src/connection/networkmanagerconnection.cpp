/*
 * Answers InternetConnection's questions by asking NetworkManager over the system's D-Bus about
 * its own properties, its active connections, its saved profiles and its devices. Answers are
 * gathered into a View that lives for one check, with nested BeginCheck/EndCheck calls counted, so
 * repeated questions reuse them; outside a check each question starts a fresh View. Every call
 * goes through askAll, which sends calls in parallel and runs a local event loop until all have
 * replied, the deadline passes or CancelWait quits it. accepted() sorts the replies, and a reply
 * that shows NetworkManager missing or answering in an unexpected form sets absent_; the questions
 * return their defaults whenever usable() is false. Dialling activates the most recently used
 * dial-up profile and polls the new active connection until it is up, has failed or the dial's
 * time is over.
 */
#include "connection/networkmanagerconnection.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMap>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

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

// The forms of NetworkManager's answers.
const QString PropertyMap = QStringLiteral("a{sv}");
const QString SettingsMap = QStringLiteral("a{sa{sv}}");
const QString PathList = QStringLiteral("ao");
const QString OnePath = QStringLiteral("o");
const QString OneVariant = QStringLiteral("v");

// NetworkManager's published values.
constexpr uint ConnectivityFull = 4;
constexpr uint StateConnectedGlobal = 70;
constexpr uint ActiveActivated = 2;
constexpr uint ActiveDeactivating = 3;
constexpr uint ActiveDeactivated = 4;
// An active connection that NetworkManager found configured by other software (a container
// bridge, a hand-made interface), not one of its own.
constexpr uint ActivationExternal = 0x80;

// How often a dial in progress is looked at.
constexpr int DialPollMs = 200;

// While the program waits for NetworkManager, the user answers only the system's own windows
// (PIN, password, authorisation): the program takes no input meanwhile, though it still repaints.
constexpr auto WaitFlags = QEventLoop::ExcludeUserInputEvents;

// Only these connection types dial; a Bluetooth connection dials only when its profile's own
// "bluetooth" type is "dun", which the caller has to read from the profile's settings.
bool IsDialUpKind(const QString& type, const QString& bluetoothType) {
    if (type == QLatin1String("gsm") || type == QLatin1String("cdma") ||
        type == QLatin1String("pppoe"))
        return true;
    return type == QLatin1String("bluetooth") && bluetoothType == QLatin1String("dun");
}

// Newer NetworkManagers keep the loopback interface as an activated connection of its own; it
// leads nowhere.
bool LeadsSomewhere(const QString& type) {
    return type != QLatin1String("loopback");
}

// Errors that say NetworkManager is not there or not answering, as opposed to an answer that
// happens to be an error.
bool MeansAbsent(const QDBusMessage& reply) {
    // A name without an owner: not running, and not to be started for a question.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return true;
    // QDBusError sorts the error name into a type; every other type counts as a real answer from a
    // NetworkManager that is present.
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

int RemainingMs(const QDeadlineTimer& deadline) {
    // Clamped so the int-based timeout parameters accept it; an expired deadline gives 0, which
    // the callers raise to 1 ms.
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX));
}

// The deadline of questions asked during a dial: their own bound, within the dial's.
QDeadlineTimer QuestionDeadline(const QDeadlineTimer& dial, int checkMs) {
    // std::min keeps the earlier deadline: with 300 ms left of the dial and a checkMs of 5000, a
    // question gets 300 ms; early in a long dial it gets the full checkMs.
    return std::min(dial, QDeadlineTimer(checkMs));
}

QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
    // Every call goes to the NetworkManager service name; the object path and interface choose
    // what is asked.
    QDBusMessage call = QDBusMessage::createMethodCall(Service, path, interface, method);
    call.setArguments(arguments);
    return call;
}

QDBusMessage GetAll(const QString& path, const QString& interface) {
    // Properties.GetAll with an interface name answers with all that interface's properties as one
    // a{sv} map.
    return Call(path, PropertiesInterface, QStringLiteral("GetAll"), {interface});
}

QDBusMessage Deactivate(const QString& activePath) {
    QDBusMessage call = Call(ManagerPath, ManagerInterface, QStringLiteral("DeactivateConnection"),
                             {QVariant::fromValue(QDBusObjectPath(activePath))});
    // Hanging up may need the user's authorisation, which the system asks for.
    call.setInteractiveAuthorizationAllowed(true);
    return call;
}

// The object paths of an "ao" value; only called once its form was checked.
QStringList PathsOf(const QVariant& value) {
    QStringList result;
    // qdbus_cast unpacks the still marshalled array into object paths.
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(value))
        result << path.path();
    return result;
}

// Reads the fields of a property or setting map, each with the D-Bus type NetworkManager gives
// it. A missing field reads empty; one of another type reads empty and makes the whole map
// untrustworthy.
class Fields {
public:
    explicit Fields(QVariantMap map)
        : map_(std::move(map)) {}

    // Each reader demands the exact metatype, so a value that arrives, say, as a signed int where
    // uint is expected reads as 0 and marks the map as wrongly typed.
    uint number(const QString& key) { return read<uint>(key, QMetaType::fromType<uint>()); }
    quint64 bigNumber(const QString& key) {
        return read<quint64>(key, QMetaType::fromType<quint64>());
    }
    QString text(const QString& key) { return read<QString>(key, QMetaType::fromType<QString>()); }
    QString path(const QString& key) {
        const QString path =
            read<QDBusObjectPath>(key, QMetaType::fromType<QDBusObjectPath>()).path();
        // NetworkManager names "no object" with the path "/"; it reads as empty, like a missing
        // field.
        return path == NoObject ? QString() : path;
    }
    QStringList paths(const QString& key) {
        const auto found = map_.constFind(key);
        if (found == map_.constEnd())
            return {};
        // An array arrives still marshalled as a QDBusArgument, so its form is checked by its
        // D-Bus signature rather than by its metatype.
        if (found->metaType() != QMetaType::fromType<QDBusArgument>() ||
            found->value<QDBusArgument>().currentSignature() != PathList) {
            wellTyped_ = false;
            return {};
        }
        return PathsOf(*found);
    }

    bool wellTyped() const { return wellTyped_; }

private:
    template <typename T> T read(const QString& key, QMetaType type) {
        const auto found = map_.constFind(key);
        if (found == map_.constEnd())
            return T();
        if (found->metaType() != type) {
            wellTyped_ = false;
            return T();
        }
        return found->value<T>();
    }

    QVariantMap map_;
    // Once cleared it stays cleared, so callers read every field first and check wellTyped() once
    // at the end.
    bool wellTyped_ = true;
};

} // namespace

NetworkManagerConnection::NetworkManagerConnection(const QDBusConnection& bus,
                                                   NetworkManagerLimits limits)
    : bus_(bus)
    , limits_(limits) {}

void NetworkManagerConnection::BeginCheck() {
    // Only the outermost BeginCheck drops the old view, so nested checks share one; the next
    // view() call builds a fresh one with a fresh deadline.
    if (checks_++ == 0)
        view_.reset();
}

void NetworkManagerConnection::EndCheck() {
    // The count never goes below zero, even on an EndCheck without a BeginCheck; closing the
    // outermost check drops the view so nothing is reused after it.
    if (checks_ > 0 && --checks_ == 0)
        view_.reset();
}

void NetworkManagerConnection::CancelWait() {
    if (waits_.isEmpty())
        return;
    // cancelled_ is set before the loops are quit so that every waiter sees it as soon as its exec
    // returns; all nested waits are quit, not only the innermost.
    cancelled_ = true;
    for (QEventLoop* loop : std::as_const(waits_))
        loop->quit();
}

NetworkManagerConnection::View& NetworkManagerConnection::view() {
    // Inside a check an existing view is reused; outside a check, or on a check's first question,
    // freshView replaces it, so outside a check every question looks at the system anew.
    return checks_ > 0 && view_ ? *view_ : freshView();
}

NetworkManagerConnection::View& NetworkManagerConnection::freshView() {
    // Clearing cancelled_ here ties WasCancelled to the current check or question, and each new
    // view gives its questions a full checkMs.
    cancelled_ = false;
    view_.emplace();
    view_->deadline = QDeadlineTimer(limits_.checkMs);
    return *view_;
}

bool NetworkManagerConnection::IsInternetConnected() {
    const ManagerState* state = manager(view());
    // With no answer, or once usable() is false, the computer is taken as online, so the log-on
    // goes ahead instead of trying to dial.
    if (!state || !usable())
        return true;
    // Either full connectivity or the globally connected state is enough.
    return state->connectivity == ConnectivityFull || state->state == StateConnectedGlobal;
}

bool NetworkManagerConnection::IsModemConnection() {
    const std::optional<bool> modem = modemLine(view());
    // An unknown answer counts as no modem line.
    return usable() && modem.value_or(false);
}

std::optional<bool> NetworkManagerConnection::modemLine(View& view) {
    const ManagerState* state = manager(view);
    if (!state)
        return std::nullopt;
    // Copied: learning more may not keep the view's members in place.
    const QString primary = state->primary;
    // With a primary connection only it decides; without one all active connections are
    // candidates.
    const QStringList candidates = primary.isEmpty() ? state->actives : QStringList{primary};
    learnActivesWithKinds(view, candidates);
    if (!usable())
        return std::nullopt;
    if (!primary.isEmpty())
        return view.actives.contains(primary) && isDialUp(view, view.actives.value(primary));

    bool anyActivated = false;
    for (const QString& path : candidates) {
        const auto found = view.actives.constFind(path);
        // Skipped: connections not yet activated, the loopback one, and those set up by other
        // software.
        if (found == view.actives.constEnd() || found->state != ActiveActivated ||
            !LeadsSomewhere(found->type) || (found->stateFlags & ActivationExternal))
            continue;
        // A computer in a network does not dial, whether or not that network reaches further.
        if (!isDialUp(view, *found))
            return false;
        anyActivated = true;
    }
    // For example, one activated gsm connection alone gives true; a gsm connection together with
    // an activated ethernet one gives false, whichever comes first.
    if (anyActivated)
        return true;
    // With nothing activated, the computer counts as a modem one when a dial-up profile is saved,
    // so an offline laptop with a gsm profile is offered a dial.
    const QString profile = dialUpProfile(view);
    if (!usable())
        return std::nullopt;
    return !profile.isEmpty();
}

bool NetworkManagerConnection::DialInternet() {
    View& view = this->view();
    if (!usable())
        return false;
    // The dial's time starts here, after any questions the check has already asked.
    const QDeadlineTimer dial(limits_.dialMs);
    // The dial's own questions are bounded afresh: the check before may have used up its time.
    view.deadline = QuestionDeadline(dial, limits_.checkMs);
    const QString profile = dialUpProfile(view);
    if (profile.isEmpty())
        return false;
    // deviceFor answers with "/" when no device lists the profile, leaving the choice to
    // NetworkManager.
    const QString device = deviceFor(view, profile);
    if (!usable())
        return false;

    // The third path, "/", names no specific object for the activation.
    QDBusMessage call = Call(ManagerPath, ManagerInterface, QStringLiteral("ActivateConnection"),
                             {QVariant::fromValue(QDBusObjectPath(profile)),
                              QVariant::fromValue(QDBusObjectPath(device)),
                              QVariant::fromValue(QDBusObjectPath(NoObject))});
    // Activating may need the user's authorisation, which the system asks for.
    call.setInteractiveAuthorizationAllowed(true);
    // The activation call may wait for the user's authorisation, so it gets the whole dial's time
    // rather than a question's bound.
    const QDBusMessage reply = askAll({call}, dial).constFirst();
    // Refused, or not done in the dial's time: a failed dial, no sign of an absent
    // NetworkManager.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    // A normal reply of the wrong form is taken as a sign that NetworkManager is not the expected
    // one.
    if (reply.signature() != OnePath) {
        absent_ = true;
        return false;
    }
    const QString active = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    if (active.isEmpty() || active == NoObject)
        return false;
    // Pending covers a cancel, a timed-out dial and a NetworkManager that stopped answering.
    const DialOutcome outcome = waitUntilActivated(active, dial);
    if (outcome == DialOutcome::Pending)
        // A dial that did not finish (in time, or before the program closes) is given up, so the
        // line does not come up behind the user's back after the log-on has been abandoned.
        giveUp(active);
    return outcome == DialOutcome::Up;
}

bool NetworkManagerConnection::HangUpInternet() {
    // A hang-up always looks afresh and ignores the view of any open check.
    View& view = freshView();
    const ManagerState* state = manager(view);
    if (!state)
        return false;
    // Copied before learning more, which may change the view's members.
    const QStringList actives = state->actives;
    learnActivesWithKinds(view, actives);
    if (!usable())
        return false;
    QList<QDBusMessage> calls;
    for (const QString& path : actives) {
        const auto found = view.actives.constFind(path);
        // Every dial-up connection among the actives is hung up, whatever its state.
        if (found != view.actives.constEnd() && isDialUp(view, *found))
            calls << Deactivate(path);
    }
    if (calls.isEmpty())
        return false;
    // All deactivations go out at once within one dial-length deadline; the result is true only
    // when each of them got a normal reply.
    const QList<QDBusMessage> replies = askAll(calls, QDeadlineTimer(limits_.dialMs));
    return std::all_of(replies.begin(), replies.end(), [](const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ReplyMessage;
    });
}

const NetworkManagerConnection::ManagerState* NetworkManagerConnection::manager(View& view) {
    // The manager is asked at most once per view; a failed ask leaves view.manager empty, so a
    // later call asks again while usable() holds.
    if (!view.manager && usable()) {
        const std::optional<QDBusMessage> reply =
            accepted(askAll({GetAll(ManagerPath, ManagerInterface)}, view.deadline).constFirst(),
                     PropertyMap);
        if (reply) {
            Fields fields(qdbus_cast<QVariantMap>(reply->arguments().constFirst()));
            ManagerState state;
            state.connectivity = fields.number(QStringLiteral("Connectivity"));
            state.state = fields.number(QStringLiteral("State"));
            // Older NetworkManagers do not have it.
            state.primary = fields.path(QStringLiteral("PrimaryConnection"));
            state.actives = fields.paths(QStringLiteral("ActiveConnections"));
            state.devices = fields.paths(QStringLiteral("Devices"));
            // One wrongly typed field discards the whole state and marks NetworkManager as absent.
            if (fields.wellTyped())
                view.manager = state;
            else
                absent_ = true;
        }
    }
    return view.manager && usable() ? &*view.manager : nullptr;
}

const QStringList* NetworkManagerConnection::profiles(View& view) {
    if (!view.profiles && usable()) {
        const std::optional<QDBusMessage> reply = accepted(
            askAll({Call(SettingsPath, SettingsInterface, QStringLiteral("ListConnections"))},
                   view.deadline)
                .constFirst(),
            PathList);
        // A list of another form is rejected by accepted() first, so PathsOf only sees "ao"
        // values.
        if (reply)
            view.profiles = PathsOf(reply->arguments().constFirst());
    }
    return view.profiles && usable() ? &*view.profiles : nullptr;
}

void NetworkManagerConnection::learnActives(View& view, const QStringList& paths) {
    QStringList asked;
    QList<QDBusMessage> calls;
    for (const QString& path : paths) {
        // Paths already known or already queued are skipped, so each one is asked at most once per
        // view.
        if (view.actives.contains(path) || asked.contains(path))
            continue;
        asked << path;
        calls << GetAll(path, ActiveInterface);
    }
    if (calls.isEmpty() || !usable())
        return;
    const QList<QDBusMessage> replies = askAll(calls, view.deadline);
    // Replies come in the order of the calls, so replies[i] belongs to asked[i]; the loop stops as
    // soon as a reply has made usable() false.
    for (qsizetype i = 0; i < replies.size() && usable(); ++i) {
        // One that has gone away meanwhile is left out.
        const std::optional<QDBusMessage> reply = accepted(replies[i], PropertyMap);
        if (!reply)
            continue;
        Fields fields(qdbus_cast<QVariantMap>(reply->arguments().constFirst()));
        ActiveState active;
        active.type = fields.text(QStringLiteral("Type"));
        active.profile = fields.path(QStringLiteral("Connection"));
        active.state = fields.number(QStringLiteral("State"));
        active.stateFlags = fields.number(QStringLiteral("StateFlags"));
        if (fields.wellTyped())
            view.actives.insert(asked[i], active);
        else
            absent_ = true;
    }
}

void NetworkManagerConnection::learnKinds(View& view, const QStringList& paths) {
    QStringList asked;
    QList<QDBusMessage> calls;
    for (const QString& path : paths) {
        // An active connection without a profile reads its profile path as empty and is not asked
        // for.
        if (path.isEmpty() || view.kinds.contains(path) || asked.contains(path))
            continue;
        asked << path;
        calls << Call(path, ProfileInterface, QStringLiteral("GetSettings"));
    }
    if (calls.isEmpty() || !usable())
        return;
    const QList<QDBusMessage> replies = askAll(calls, view.deadline);
    for (qsizetype i = 0; i < replies.size() && usable(); ++i) {
        const std::optional<QDBusMessage> reply = accepted(replies[i], SettingsMap);
        if (!reply)
            continue;
        const auto settings =
            qdbus_cast<QMap<QString, QVariantMap>>(reply->arguments().constFirst());
        // A missing settings group reads as an empty map whose fields read empty without marking
        // it wrongly typed.
        Fields connection(settings.value(QStringLiteral("connection")));
        Fields bluetooth(settings.value(QStringLiteral("bluetooth")));
        ProfileKind kind;
        kind.dialUp = IsDialUpKind(connection.text(QStringLiteral("type")),
                                   bluetooth.text(QStringLiteral("type")));
        // The profile's last-use timestamp, read as a 64-bit number, decides between dial-up
        // profiles below.
        kind.lastUsed = connection.bigNumber(QStringLiteral("timestamp"));
        if (connection.wellTyped() && bluetooth.wellTyped())
            view.kinds.insert(asked[i], kind);
        else
            absent_ = true;
    }
}

// Only for Bluetooth connections does the type alone not tell whether they dial, so only their
// profiles' settings are fetched.
void NetworkManagerConnection::learnActivesWithKinds(View& view, const QStringList& paths) {
    learnActives(view, paths);
    QStringList bluetoothProfiles;
    for (const QString& path : paths) {
        const auto found = view.actives.constFind(path);
        if (found != view.actives.constEnd() && found->type == QLatin1String("bluetooth"))
            bluetoothProfiles << found->profile;
    }
    learnKinds(view, bluetoothProfiles);
}

bool NetworkManagerConnection::isDialUp(const View& view, const ActiveState& active) const {
    // Whether a Bluetooth connection dials a phone or joins a network is in its profile only.
    if (active.type == QLatin1String("bluetooth"))
        return view.kinds.value(active.profile).dialUp;
    return IsDialUpKind(active.type, QString());
}

QString NetworkManagerConnection::dialUpProfile(View& view) {
    const QStringList* listed = profiles(view);
    if (!listed)
        return QString();
    // Copied because learnKinds may change the view's members.
    const QStringList all = *listed;
    learnKinds(view, all);
    if (!usable())
        return QString();
    // Keeps the dial-up profile with the greatest timestamp, ties going to the earlier one: with A
    // (gsm, 100), B (ethernet, 500) and C (pppoe, 300), C is chosen.
    QString chosen;
    quint64 chosenLastUsed = 0;
    for (const QString& profile : all) {
        const auto kind = view.kinds.constFind(profile);
        if (kind != view.kinds.constEnd() && kind->dialUp &&
            (chosen.isEmpty() || kind->lastUsed > chosenLastUsed)) {
            chosen = profile;
            chosenLastUsed = kind->lastUsed;
        }
    }
    return chosen;
}

QString NetworkManagerConnection::deviceFor(View& view, const QString& profile) {
    const ManagerState* state = manager(view);
    if (!state)
        return NoObject;
    // Every device is asked in one batch for the profiles it can bring up; the first device that
    // lists the profile is returned.
    const QStringList devices = state->devices;
    QList<QDBusMessage> calls;
    for (const QString& device : devices)
        calls << GetAll(device, DeviceInterface);
    const QList<QDBusMessage> replies =
        calls.isEmpty() ? QList<QDBusMessage>() : askAll(calls, view.deadline);
    for (qsizetype i = 0; i < replies.size() && usable(); ++i) {
        const std::optional<QDBusMessage> reply = accepted(replies[i], PropertyMap);
        if (!reply)
            continue;
        Fields fields(qdbus_cast<QVariantMap>(reply->arguments().constFirst()));
        const QStringList available = fields.paths(QStringLiteral("AvailableConnections"));
        // A wrongly typed reply ends the search, since the remaining answers can no longer be
        // trusted.
        if (!fields.wellTyped()) {
            absent_ = true;
            break;
        }
        if (available.contains(profile))
            return devices[i];
    }
    // NetworkManager picks a suitable device itself.
    return NoObject;
}

NetworkManagerConnection::DialOutcome
NetworkManagerConnection::waitUntilActivated(const QString& activePath,
                                             const QDeadlineTimer& dial) {
    for (;;) {
        // Each poll reads only the State property, under a question's bound kept within the
        // dial's.
        const QDBusMessage reply =
            askAll({Call(activePath, PropertiesInterface, QStringLiteral("Get"),
                         {ActiveInterface, QStringLiteral("State")})},
                   QuestionDeadline(dial, limits_.checkMs))
                .constFirst();
        // Checked first because a cancelled wait leaves an empty reply, which must not be read as
        // a failure.
        if (cancelled_)
            return DialOutcome::Pending;
        // An active connection that has gone away has failed.
        if (reply.type() == QDBusMessage::ErrorMessage && !MeansAbsent(reply))
            return DialOutcome::Failed;
        // A reply that did not come in time, or was of the wrong form, leaves the dial unfinished;
        // accepted() has marked absence where the reply shows it.
        if (!accepted(reply, OneVariant))
            return DialOutcome::Pending;
        const QVariant state = reply.arguments().constFirst().value<QDBusVariant>().variant();
        if (state.metaType() != QMetaType::fromType<uint>()) {
            absent_ = true;
            return DialOutcome::Pending;
        }
        // Any other state, such as still activating, goes on to the next poll.
        if (state.toUInt() == ActiveActivated)
            return DialOutcome::Up;
        if (state.toUInt() == ActiveDeactivating || state.toUInt() == ActiveDeactivated)
            return DialOutcome::Failed;
        if (dial.hasExpired())
            return DialOutcome::Pending;
        // The pause lasts DialPollMs, or the dial's remaining time when that is shorter;
        // CancelWait can quit it like any other wait.
        QEventLoop pause;
        wait(pause, std::min(dial, QDeadlineTimer(DialPollMs)));
        if (cancelled_ || dial.hasExpired())
            return DialOutcome::Pending;
    }
}

void NetworkManagerConnection::giveUp(const QString& activePath) {
    if (!bus_.isConnected())
        return;
    QDBusMessage call = Deactivate(activePath);
    // Sent without waiting and without auto-start, so a NetworkManager that has stopped is not
    // started just to deactivate.
    call.setAutoStartService(false);
    // Nobody waits for the answer: the dial has already failed.
    bus_.asyncCall(call, limits_.checkMs);
}

QList<QDBusMessage> NetworkManagerConnection::askAll(QList<QDBusMessage> calls,
                                                     const QDeadlineTimer& deadline) {
    // One reply slot per call, left as an empty message for each call that gets no answer, so
    // callers can index the replies like the calls.
    QList<QDBusMessage> replies(calls.size());
    if (!usable())
        return replies;
    if (!bus_.isConnected()) {
        absent_ = true;
        return replies;
    }
    // With the deadline past nothing is sent; the empty replies then count as NetworkManager not
    // answering in accepted(), unless a cancel is under way.
    if (deadline.hasExpired())
        return replies;
    std::vector<QDBusPendingCall> pending;
    pending.reserve(calls.size());
    for (QDBusMessage& call : calls) {
        // A NetworkManager that is not running is not started for a question.
        call.setAutoStartService(false);
        // Each call's own timeout is what remains of the shared deadline, at least 1 ms.
        pending.push_back(bus_.asyncCall(call, std::max(1, RemainingMs(deadline))));
    }
    const auto allFinished = [&pending] {
        return std::all_of(pending.begin(), pending.end(),
                           [](const QDBusPendingCall& call) { return call.isFinished(); });
    };
    // When every call has already finished, no event loop is run.
    if (!allFinished()) {
        QEventLoop loop;
        std::vector<std::unique_ptr<QDBusPendingCallWatcher>> watchers;
        for (const QDBusPendingCall& call : pending) {
            watchers.push_back(std::make_unique<QDBusPendingCallWatcher>(call));
            // Each watcher's finished signal quits the loop only once the last call is done.
            QObject::connect(watchers.back().get(), &QDBusPendingCallWatcher::finished, &loop, [&] {
                if (allFinished())
                    loop.quit();
            });
        }
        // Checked again because calls may finish while the watchers are being set up.
        if (!allFinished())
            wait(loop, deadline);
    }
    for (qsizetype i = 0; i < replies.size(); ++i) {
        // Calls still unfinished at the deadline or at a cancel keep their empty slot.
        if (pending[i].isFinished())
            replies[i] = pending[i].reply();
    }
    return replies;
}

std::optional<QDBusMessage> NetworkManagerConnection::accepted(const QDBusMessage& reply,
                                                               const QString& signature) {
    // A normal reply of the wrong form marks NetworkManager as absent.
    if (reply.type() == QDBusMessage::ReplyMessage) {
        if (reply.signature() == signature)
            return reply;
        absent_ = true;
        return std::nullopt;
    }
    // A wait ended for the program's close says nothing about NetworkManager.
    if (cancelled_)
        return std::nullopt;
    // No reply at all, or an error that means absence, marks NetworkManager as absent; other
    // errors are ordinary refusals.
    if (reply.type() != QDBusMessage::ErrorMessage || MeansAbsent(reply))
        absent_ = true;
    return std::nullopt;
}

void NetworkManagerConnection::wait(QEventLoop& loop, const QDeadlineTimer& deadline) {
    // After a cancel every further wait of the same check returns at once.
    if (cancelled_ || deadline.hasExpired())
        return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A precise single-shot timer quits the loop at the deadline, at least 1 ms away.
    timer.start(std::max(1, RemainingMs(deadline)));
    // waits_ is how CancelWait finds the running loops; each loop is removed once exec returns, so
    // the list only holds loops that are still running.
    waits_.append(&loop);
    loop.exec(WaitFlags);
    waits_.removeOne(&loop);
}
