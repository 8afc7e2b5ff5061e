/*
 * Test rig that runs a private dbus-daemon and python-dbusmock's NetworkManager template on it,
 * then drives the mock over D-Bus. PrivateBus starts first and yields the address.
 * NetworkManagerMock is given a connection to that bus and the same address, which it hands to the
 * mock as its system bus, and then waits until the service name appears. Every helper goes through
 * call(), which blocks on a reply and keeps the first failure in lastError; helpers return empty
 * results when a reply carries no arguments.
 */
#include "systembusrig.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString MainPath = QStringLiteral("/org/freedesktop");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString ManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");

// python-dbusmock comes from the distribution's packages, so it is run by the distribution's
// interpreter even where another python3 comes first on the path.
QString Python() {
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(system) ? system : QStringLiteral("python3");
}

// Object paths and variant-wrapped values must be typed this way for the bus to marshal them as o
// and v.
QVariant Path(const QString& path) {
    return QVariant::fromValue(QDBusObjectPath(path));
}

QVariant Wrapped(const QVariant& value) {
    return QVariant::fromValue(QDBusVariant(value));
}

// AvailableConnections wants an array of object paths, not strings.
QList<QDBusObjectPath> Paths(const QStringList& paths) {
    QList<QDBusObjectPath> result;
    for (const QString& path : paths)
        result << QDBusObjectPath(path);
    return result;
}

// Asks the process to end and waits up to 3 s, then kills it and waits up to 3 s more; a process
// that is not running is left alone.
void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

PrivateBus::~PrivateBus() {
    Stop(daemon_);
}

bool PrivateBus::start(QString* error) {
    // Registering the map type lets QVariant::fromValue(settings) in addProfile marshal as
    // a{sa{sv}}.
    qDBusRegisterMetaType<ProfileSettings>();
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
    // Only stderr is forwarded; stdout stays readable for the address that --print-address=1
    // writes to descriptor 1.
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The bus goes down with the test even when the test crashes; the mock follows the bus.
    daemon_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) {
        *error = QStringLiteral("dbus-daemon does not start: ") + daemon_.errorString();
        return false;
    }
    // The address arrives as one line; the loop waits up to 10 s for a whole line, and a line that
    // never comes leaves address_ empty.
    const QDeadlineTimer deadline(10000);
    while (!daemon_.canReadLine() && !deadline.hasExpired())
        daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) {
        *error = QStringLiteral("dbus-daemon gives no address");
        return false;
    }
    return true;
}

QDBusConnection PrivateBus::connect(const QString& name) const {
    // Qt keeps connections by name: asking again with a name already in use returns that
    // connection, not a new one.
    return QDBusConnection::connectToBus(address_, name);
}

NetworkManagerMock::~NetworkManagerMock() {
    Stop(mock_);
}

bool NetworkManagerMock::start(const QString& busAddress, QString* error) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The mock is started with --system, so this variable points it at the private bus instead of
    // the machine's.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    mock_.setProcessEnvironment(environment);
    mock_.setProgram(Python());
    mock_.setArguments({QStringLiteral("-m"), QStringLiteral("dbusmock"),
                        QStringLiteral("--system"), QStringLiteral("--template"),
                        QStringLiteral("networkmanager")});
    // The mock logs every call on its output; only its errors are of interest.
    mock_.setStandardOutputFile(QProcess::nullDevice());
    mock_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock_.start();
    if (!mock_.waitForStarted(5000)) {
        *error = QStringLiteral("python-dbusmock does not start: ") + mock_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(20000);
    // Polls through the test's own connection; value() is false also when the query fails, so the
    // loop keeps trying.
    while (!bus_.interface()->isServiceRegistered(Service).value()) {
        // A mock that has exited will never register, so the wait ends at once rather than at the
        // 20 s deadline.
        if (mock_.state() == QProcess::NotRunning || deadline.hasExpired()) {
            *error = QStringLiteral("python-dbusmock's NetworkManager does not come up "
                                    "(is python3-dbusmock installed?)");
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

// The number is passed through unchanged to the template's own method.
void NetworkManagerMock::setConnectivity(uint connectivity) {
    call(MainPath, MockInterface, QStringLiteral("SetConnectivity"), {connectivity});
}

void NetworkManagerMock::setGlobalState(uint state) {
    call(MainPath, MockInterface, QStringLiteral("SetGlobalConnectionState"), {state});
}

void NetworkManagerMock::setPrimaryConnection(const QString& activePath) {
    // The template does not know this property of newer NetworkManagers.
    if (!hasPrimary_) {
        hasPrimary_ = true;
        // The first value is set by adding the property on the manager object; later changes go
        // through SetProperty on the main path, naming the manager object and interface.
        call(ManagerPath, MockInterface, QStringLiteral("AddProperty"),
             {ManagerInterface, QStringLiteral("PrimaryConnection"), Wrapped(Path(activePath))});
        return;
    }
    call(MainPath, MockInterface, QStringLiteral("SetProperty"),
         {ManagerPath, ManagerInterface, QStringLiteral("PrimaryConnection"),
          Wrapped(Path(activePath))});
}

QString NetworkManagerMock::addProfile(const ProfileSettings& settings) {
    const QDBusMessage reply =
        call(QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
             QStringLiteral("org.freedesktop.NetworkManager.Settings"),
             QStringLiteral("AddConnection"), {QVariant::fromValue(settings)});
    // A reply without arguments gives an empty path.
    return reply.arguments().isEmpty()
               ? QString()
               : reply.arguments().constFirst().value<QDBusObjectPath>().path();
}

QString NetworkManagerMock::addDevice(const QString& name, uint deviceType,
                                      const QStringList& profiles) {
    const QDBusMessage reply =
        call(MainPath, MockInterface, QStringLiteral("AddEthernetDevice"), {name, name, 30});
    const QString path =
        reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
    const QString device = QStringLiteral("org.freedesktop.NetworkManager.Device");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    // DeviceType and AvailableConnections are overwritten through the standard Properties
    // interface, so the ethernet device the template makes can pose as any type.
    call(path, properties, QStringLiteral("Set"),
         {device, QStringLiteral("DeviceType"), Wrapped(deviceType)});
    call(path, properties, QStringLiteral("Set"),
         {device, QStringLiteral("AvailableConnections"),
          Wrapped(QVariant::fromValue(Paths(profiles)))});
    return path;
}

QString NetworkManagerMock::activate(const QString& profile, const QStringList& devices,
                                     const QString& name, uint state) {
    const QDBusMessage reply = call(MainPath, MockInterface, QStringLiteral("AddActiveConnection"),
                                    {devices, profile, QStringLiteral("/"), name, state});
    return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
}

QStringList NetworkManagerMock::activeConnections() {
    const QDBusMessage reply =
        call(ManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {ManagerInterface, QStringLiteral("ActiveConnections")});
    QStringList result;
    if (reply.arguments().isEmpty())
        return result;
    // Properties.Get answers with a variant; it is unwrapped before the list of object paths is
    // read out of it.
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(value))
        result << path.path();
    return result;
}

QStringList NetworkManagerMock::profiles() {
    const QDBusMessage reply = call(QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
                                    QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                    QStringLiteral("ListConnections"), {});
    QStringList result;
    if (reply.arguments().isEmpty())
        return result;
    // ListConnections answers with the array itself, not inside a variant.
    for (const QDBusObjectPath& path :
         qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().constFirst()))
        result << path.path();
    return result;
}

void NetworkManagerMock::replaceMethod(const QString& path, const QString& interface,
                                       const QString& name, const QString& inSignature,
                                       const QString& outSignature, const QString& code) {
    // AddMethod on the object's path installs code as the method body for the given in and out
    // signatures.
    call(path, MockInterface, QStringLiteral("AddMethod"),
         {interface, name, inSignature, outSignature, code});
}

void NetworkManagerMock::replaceManagerMethod(const QString& name, const QString& inSignature,
                                              const QString& outSignature, const QString& code) {
    replaceMethod(ManagerPath, ManagerInterface, name, inSignature, outSignature, code);
}

void NetworkManagerMock::addProperty(const QString& path, const QString& interface,
                                     const QString& name, const QVariant& value) {
    call(path, MockInterface, QStringLiteral("AddProperty"), {interface, name, Wrapped(value)});
}

QList<QVariantList> NetworkManagerMock::managerCalls(const QString& method) {
    const QDBusMessage reply =
        call(ManagerPath, MockInterface, QStringLiteral("GetMethodCalls"), {method});
    QList<QVariantList> calls;
    if (reply.arguments().isEmpty())
        return calls;
    // GetMethodCalls answers with an array of (timestamp, arguments) structures; the timestamp is
    // read only to step past it.
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        // Each structure is opened and closed around its fields, or the next read would be
        // misaligned.
        list.beginStructure();
        list >> time >> arguments;
        list.endStructure();
        calls << arguments;
    }
    list.endArray();
    return calls;
}

QDBusMessage NetworkManagerMock::call(const QString& path, const QString& interface,
                                      const QString& method, const QVariantList& arguments) {
    // Every helper call goes to the mock's service name and blocks for up to 10 s.
    QDBusMessage message = QDBusMessage::createMethodCall(Service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus_.call(message, QDBus::Block, 10000);
    // Only the first failure is kept, so a later one caused by it cannot hide the cause.
    if (reply.type() != QDBusMessage::ReplyMessage && lastError.isEmpty())
        lastError = method + QStringLiteral(": ") + reply.errorMessage();
    return reply;
}
