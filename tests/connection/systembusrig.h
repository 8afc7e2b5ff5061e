#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QVariant>

// Profile settings as NetworkManager passes them: setting name -> key -> value.
using ProfileSettings = QMap<QString, QVariantMap>;

// A private D-Bus daemon that stands in for the system bus, so no test talks to the machine's
// own NetworkManager.
class PrivateBus {
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus();

    // Starts the daemon; false with a reason in error when it did not come up.
    bool start(QString* error);
    QString address() const { return address_; }
    // A connection of the test's own to the bus, under the given name.
    QDBusConnection connect(const QString& name) const;

private:
    QProcess daemon_;
    QString address_;
};

// python-dbusmock's NetworkManager template on a private bus, with the helpers the tests use
// to give it devices, profiles and active connections.
class NetworkManagerMock {
public:
    explicit NetworkManagerMock(const QDBusConnection& bus)
        : bus_(bus) {}
    NetworkManagerMock(const NetworkManagerMock&) = delete;
    NetworkManagerMock& operator=(const NetworkManagerMock&) = delete;
    ~NetworkManagerMock();

    bool start(const QString& busAddress, QString* error);

    // NetworkManager's overall view.
    void setConnectivity(uint connectivity);
    void setGlobalState(uint state);
    void setPrimaryConnection(const QString& activePath);

    // A configured profile; returns its path.
    QString addProfile(const ProfileSettings& settings);
    // A device of NetworkManager's device type number that can carry the given profiles.
    QString addDevice(const QString& name, uint deviceType, const QStringList& profiles);
    // An active connection of a profile; returns its path.
    QString activate(const QString& profile, const QStringList& devices, const QString& name,
                     uint state = 2);
    QStringList activeConnections();
    QStringList profiles();

    // Replaces a method of one of NetworkManager's objects by Python code (dbusmock's
    // AddMethod); the code may answer in any form and take any time.
    void replaceMethod(const QString& path, const QString& interface, const QString& name,
                       const QString& inSignature, const QString& outSignature,
                       const QString& code);
    void replaceManagerMethod(const QString& name, const QString& inSignature,
                              const QString& outSignature, const QString& code);
    // Gives an object a property the template does not know.
    void addProperty(const QString& path, const QString& interface, const QString& name,
                     const QVariant& value);
    // The arguments of every call of a method of NetworkManager's main object so far.
    QList<QVariantList> managerCalls(const QString& method);

    // Any failure of a helper call, for the test to report.
    QString lastError;

private:
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments);

    QDBusConnection bus_;
    QProcess mock_;
    bool hasPrimary_ = false;
};
