/*
 * Tests NetworkManagerConnection and the log-on and exit rules built on it
 * (EnsureInternetForLogOn, OfferHangUpAtExit) against a mocked NetworkManager on a private bus.
 * Each test starts a fresh mock through startNetworkManager and shapes its state: connectivity,
 * global state, profiles, devices and active connections. Some tests also swap one of its D-Bus
 * methods for Python code. A NetworkManagerConnection is then built on the test's bus connection,
 * and the test checks the results, the prompts FakePrompts recorded, the manager calls the mock
 * logged and the time taken. cleanup checks that the mock logged no error and waits until
 * NetworkManager's name has left the bus, so the next row starts from nothing. The last test runs
 * the built program itself as a child process against the same bus.
 */
#include "connection/internetrules.h"
#include "connection/networkmanagerconnection.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/fakeprompts.h"
#include "support/scriptedpop3server.h"
#include "support/settingssandbox.h"
#include "systembusrig.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// NetworkManager's published numbers.
constexpr uint ConnectivityUnknown = 0, ConnectivityNone = 1, ConnectivityPortal = 2,
               ConnectivityLimited = 3, ConnectivityFull = 4;
// Global states of the manager: disconnected, connected to the local site only, and connected with
// a route to the internet.
constexpr uint StateDisconnected = 20, StateConnectedSite = 60, StateConnectedGlobal = 70;
// Device types as NetworkManager reports them; addDevice takes one of these and the profiles the
// device can carry.
constexpr uint DeviceEthernet = 1, DeviceModem = 8;
// States of an active connection; activateKind uses them to tell a connection still coming up from
// one that is up.
constexpr uint ActiveActivating = 1, ActiveActivated = 2;
// StateFlags bit that activateKind sets on an active connection, for a connection brought up by
// another program.
constexpr uint ActivationExternal = 0x80;

// D-Bus object path and interface names, used when a single method of the mock is replaced.
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString ActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Texts the code under test shows, compared character for character; a change to the program's
// wording must be made here too.
const QString NoConnectionText = QStringLiteral("Keine Verbindung ins Internet!");
const QString HangUpQuestion = QStringLiteral("Soll die Internetverbindung beendet werden?");

// A profile of the given type ("bluetooth/dun" for Bluetooth with its kind), last used at the
// given time.
ProfileSettings Profile(const QString& kind, quint64 lastUsed = 0) {
    // For "bluetooth/dun" the parts are ["bluetooth", "dun"]: the connection's type is
    // "bluetooth", its id is the whole "bluetooth/dun", and a "bluetooth" section gets the type
    // "dun". For "gsm" there is one part and only the "connection" section. fromValue keeps
    // lastUsed a quint64, so the timestamp is an unsigned 64-bit value.
    const QStringList parts = kind.split(QLatin1Char('/'));
    ProfileSettings settings;
    settings[QStringLiteral("connection")] = QVariantMap{
        {QStringLiteral("type"), parts[0]},
        {QStringLiteral("id"), kind},
        {QStringLiteral("timestamp"), QVariant::fromValue(lastUsed)},
    };
    // Only a kind with a slash gets its own type section; this is how a Bluetooth network profile
    // ("panu") is told from a Bluetooth dial-up profile ("dun").
    if (parts.size() > 1)
        settings[parts[0]] = QVariantMap{{QStringLiteral("type"), parts[1]}};
    return settings;
}

// How long a test lets a dial take.
NetworkManagerLimits ShortDial() {
    NetworkManagerLimits limits;
    // A two-second dial limit keeps the failing dial rows short; dial() checks that a cancelled
    // dial took between 2000 and 3500 ms.
    limits.dialMs = 2000;
    return limits;
}

// Replacements of the mock's ActivateConnection, which would bring every profile up at once.
// Each starts the activation and, where it ends, ends it a little later, as NetworkManager does.
const QString StartDial = QStringLiteral(R"(
from gi.repository import GLib
main = objects['/org/freedesktop']
device = str(args[1])
path = main.AddActiveConnection([device], str(args[0]), '/', 'dial', dbus.UInt32(1))
def settle(state, main=main, device=device, path=path):
    active = objects[path]
    iface = 'org.freedesktop.NetworkManager.Connection.Active'
    active.Set(iface, 'State', dbus.UInt32(state))
    active.EmitSignal(iface, 'StateChanged', 'uu', [dbus.UInt32(state), dbus.UInt32(0)])
    if state == 2:
        main.SetConnectivity(4)
        main.SetGlobalConnectionState(70)
    else:
        main.RemoveActiveConnection(device, path)
    return False
ret = dbus.ObjectPath(path)
)");
// ComesUp settles with state 2 after 300 ms, which also sets the manager's connectivity to 4 and
// its global state to 70, i.e. full and connected-global. Drops settles with any other state,
// which removes the active connection again. NeverSettles adds no timer, so the activation stays
// in the state it was added with, state 1.
const QString ComesUp = StartDial + QStringLiteral("GLib.timeout_add(300, settle, 2)\n");
const QString Drops = StartDial + QStringLiteral("GLib.timeout_add(300, settle, 4)\n");
const QString NeverSettles = StartDial;
// The dial's active connection then answers the question for its state in the given form.
QString StateAnsweredAs(const QString& outSignature, const QString& value) {
    // Adds a Properties.Get to the dial's new active connection that always returns the given
    // Python value under the given D-Bus out-signature. ("v", "'activated'") gives the state as
    // text inside a variant; ("u", "dbus.UInt32(2)") gives a bare number that is not wrapped in a
    // variant.
    return StartDial + QStringLiteral("objects[path].AddMethod('org.freedesktop.DBus.Properties', "
                                      "'Get', 'ss', '%1', \"ret = %2\")\n")
                           .arg(outSignature, value);
}
// Answers after the given time, in the form the template gives.
QString Slowly(int ms, const QString& answer) {
    // The delay becomes seconds for Python's sleep, e.g. 1200 ms gives "time.sleep(1.2)", followed
    // by the normal answer code.
    return QStringLiteral("import time\ntime.sleep(%1)\n").arg(ms / 1000.0) + answer;
}
// Answers GetAll with the mock's own properties as a plain dict, so a row can overwrite a single
// entry after this line and leave the rest valid.
const QString ManagerProperties = QStringLiteral("ret = dict(self.GetAll(args[0]))\n");
// Answers GetSettings with the settings the mock stores for the profile, so a slowed profile still
// answers correctly.
const QString ProfileSettingsAnswer = QStringLiteral("ret = self.ConnectionGetSettings(self)\n");

// Makes ActivateConnection fail with a D-Bus error; the "refused" dial row expects Failed without
// any DeactivateConnection.
const QString Refused = QStringLiteral(
    "raise dbus.exceptions.DBusException('No suitable device found for this connection.', "
    "name='org.freedesktop.NetworkManager.UnknownConnection')\n");

} // namespace

// The connection as NetworkManager reports it, against python-dbusmock's NetworkManager on a
// private bus.
class TestNetworkManagerConnection : public QObject {
    Q_OBJECT

private slots:
    // QTest runs initTestCase once before all tests and cleanup after every data row of every
    // test.
    void initTestCase();
    void cleanup();

    void online_data();
    void online();
    void modem_data();
    void modem();
    void throughANetwork_data();
    void throughANetwork();
    void dial_data();
    void dial();
    void hangUpMode_data();
    void hangUpMode();
    void withoutNetworkManager_data();
    void withoutNetworkManager();
    void wrongForms_data();
    void wrongForms();
    void slowAnswers_data();
    void slowAnswers();
    void closingEndsTheWait_data();
    void closingEndsTheWait();
    void wrongFormsInTheProgram_data();
    void wrongFormsInTheProgram();

private:
    // A fresh NetworkManager on the bus; false (with the reason in error_) when it failed.
    bool startNetworkManager();
    // Offline, with an Ethernet, a PPPoE and a mobile broadband profile, the last one used
    // most recently; the modem device carries the two dial-up profiles. Returns the mobile
    // profile and the modem device.
    std::pair<QString, QString> offlineWithModem();
    // An active connection of a kind ("type[/bluetooth type][@activating|@external]").
    QString activateKind(const QString& spec, const QString& name);
    // Replaces a method of the object named in a test table: "manager", "settings" or "gsm
    // profile".
    void replaceMethodOf(const QString& object, const QString& gsmProfile, const QString& interface,
                         const QString& method, const QString& inSignature,
                         const QString& outSignature, const QString& code);

    // The private bus process that the mock, the silent helper and the child program all connect
    // to.
    PrivateBus bus_;
    // Starts as an unconnected QDBusConnection with an empty name; initTestCase replaces it with
    // the connection named "test".
    QDBusConnection test_{QString()};
    // Replaced by every startNetworkManager and reset in cleanup, so each row gets a mock with no
    // profiles, devices or logged calls.
    std::unique_ptr<NetworkManagerMock> nm_;
    // Filled by the bus and mock start calls when they fail, and printed by the QVERIFY2 around
    // them.
    QString error_;
};

// If the private bus cannot start, the failed verification ends this function, so no test can pass
// without a bus.
void TestNetworkManagerConnection::initTestCase() {
    QVERIFY2(bus_.start(&error_), qPrintable(error_));
    test_ = bus_.connect(QStringLiteral("test"));
    QVERIFY(test_.isConnected());
}

// lastError must be read before reset destroys the mock. The wait afterwards (QTRY_VERIFY polls
// for up to five seconds) keeps the next row's mock from finding the well-known name still taken
// by the old one.
void TestNetworkManagerConnection::cleanup() {
    if (nm_)
        QVERIFY2(nm_->lastError.isEmpty(), qPrintable(nm_->lastError));
    nm_.reset();
    QTRY_VERIFY(!test_.interface()
                     ->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager"))
                     .value());
}

// The mock uses test_ to configure and query itself and is started on the private bus's address.
bool TestNetworkManagerConnection::startNetworkManager() {
    nm_ = std::make_unique<NetworkManagerMock>(test_);
    return nm_->start(bus_.address(), &error_);
}

// Timestamps are ethernet 300, gsm 200 and pppoe 100. Ethernet is the newest overall, but among
// the two dial-up profiles on the modem gsm is the newest, and dial() expects gsm on ttyUSB0. So
// the code under test must choose only among the dial-up profiles. The primary connection "/"
// means that none exists.
std::pair<QString, QString> TestNetworkManagerConnection::offlineWithModem() {
    nm_->setConnectivity(ConnectivityNone);
    nm_->setGlobalState(StateDisconnected);
    nm_->setPrimaryConnection(QStringLiteral("/"));
    const QString ethernet = nm_->addProfile(Profile(QStringLiteral("802-3-ethernet"), 300));
    const QString pppoe = nm_->addProfile(Profile(QStringLiteral("pppoe"), 100));
    const QString gsm = nm_->addProfile(Profile(QStringLiteral("gsm"), 200));
    nm_->addDevice(QStringLiteral("eth0"), DeviceEthernet, {ethernet});
    const QString modem = nm_->addDevice(QStringLiteral("ttyUSB0"), DeviceModem, {pppoe, gsm});
    return {gsm, modem};
}

// Each row sets only the manager's connectivity and global state; no profiles or active
// connections are present.
void TestNetworkManagerConnection::online_data() {
    QTest::addColumn<uint>("connectivity");
    QTest::addColumn<uint>("state");
    QTest::addColumn<bool>("online");

    QTest::newRow("full, global") << ConnectivityFull << StateConnectedGlobal << true;
    QTest::newRow("none, disconnected") << ConnectivityNone << StateDisconnected << false;
    // Without a connectivity check NetworkManager may not know; the global state tells.
    QTest::newRow("unknown, global") << ConnectivityUnknown << StateConnectedGlobal << true;
    // Full connectivity counts as online even with the global state at site. Limited connectivity
    // and a captive portal count as offline even though the site is connected.
    QTest::newRow("full, site") << ConnectivityFull << StateConnectedSite << true;
    QTest::newRow("limited, site") << ConnectivityLimited << StateConnectedSite << false;
    QTest::newRow("captive portal") << ConnectivityPortal << StateConnectedSite << false;
}

// IsAbsent staying false shows that the mock's answers were read and that the result is not the
// fallback used when NetworkManager is missing.
void TestNetworkManagerConnection::online() {
    QFETCH(uint, connectivity);
    QFETCH(uint, state);
    QFETCH(bool, online);

    QVERIFY2(startNetworkManager(), qPrintable(error_));
    nm_->setConnectivity(connectivity);
    nm_->setGlobalState(state);
    NetworkManagerConnection internet(test_);
    QCOMPARE(internet.IsInternetConnected(), online);
    QVERIFY(!internet.IsAbsent());
}

// The spec is split at '@': "bridge@external" gives kind "bridge" and mode "external", while
// "802-3-ethernet" gives an empty mode and so an activated connection. The connection is activated
// with no device. Only "activating" gives state 1; "external" stays activated but also gets the
// external StateFlags bit.
QString TestNetworkManagerConnection::activateKind(const QString& spec, const QString& name) {
    const QString kind = spec.section(QLatin1Char('@'), 0, 0);
    const QString how = spec.section(QLatin1Char('@'), 1);
    const QString path =
        nm_->activate(nm_->addProfile(Profile(kind)), {}, name,
                      how == QLatin1String("activating") ? ActiveActivating : ActiveActivated);
    if (how == QLatin1String("external"))
        nm_->addProperty(path, ActiveInterface, QStringLiteral("StateFlags"), ActivationExternal);
    return path;
}

void TestNetworkManagerConnection::modem_data() {
    QTest::addColumn<QString>("primary");        // the primary connection's kind; empty: none
    QTest::addColumn<QStringList>("alsoActive"); // further active connections, not primary
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<bool>("modem");

    const QStringList none;
    const QStringList gsmToo{QStringLiteral("gsm")};
    const QString ethernet = QStringLiteral("802-3-ethernet");
    // A network as the primary connection means no modem, even when a gsm profile exists beside
    // it.
    QTest::newRow("primary ethernet") << ethernet << none << gsmToo << false;
    QTest::newRow("primary wifi") << QStringLiteral("802-11-wireless") << none << gsmToo << false;
    QTest::newRow("primary gsm") << QStringLiteral("gsm") << none << none << true;
    QTest::newRow("primary cdma") << QStringLiteral("cdma") << none << none << true;
    QTest::newRow("primary pppoe") << QStringLiteral("pppoe") << none << none << true;
    QTest::newRow("primary bluetooth network")
        << QStringLiteral("bluetooth/panu") << none << gsmToo << false;
    QTest::newRow("primary bluetooth dial-up")
        << QStringLiteral("bluetooth/dun") << none << none << true;
    QTest::newRow("primary gsm beside a LAN")
        << QStringLiteral("gsm") << QStringList{ethernet} << none << true;
    // With nothing active at all, a single dial-up profile (gsm or Bluetooth "dun") is enough to
    // count as a modem connection.
    QTest::newRow("nothing up, gsm profile") << QString() << none << gsmToo << true;
    QTest::newRow("nothing up, bluetooth dial-up profile")
        << QString() << none << QStringList{QStringLiteral("bluetooth/dun")} << true;
    QTest::newRow("nothing up, network profiles only")
        << QString() << none
        << QStringList{QStringLiteral("802-3-ethernet"), QStringLiteral("bluetooth/panu")} << false;
    QTest::newRow("nothing up, no profiles") << QString() << none << none << false;
    // Without a primary connection, an activated network means a computer in a network.
    QTest::newRow("LAN without default route, gsm profile")
        << QString() << QStringList{ethernet} << gsmToo << false;
    QTest::newRow("wifi without default route, gsm profile")
        << QString() << QStringList{QStringLiteral("802-11-wireless")} << gsmToo << false;
    QTest::newRow("bluetooth network without default route, gsm profile")
        << QString() << QStringList{QStringLiteral("bluetooth/panu")} << gsmToo << false;
    // Without a primary connection, one active gsm line alone counts as a modem, but once an
    // activated LAN sits beside it the answer is no.
    QTest::newRow("gsm line and LAN up, no primary")
        << QString() << QStringList{QStringLiteral("gsm"), ethernet} << none << false;
    QTest::newRow("gsm line up, no primary")
        << QString() << QStringList{QStringLiteral("gsm")} << none << true;
    // What is not (yet) a network of the computer's own leaves the dial-up profile to count.
    QTest::newRow("LAN still activating, gsm profile")
        << QString() << QStringList{ethernet + QStringLiteral("@activating")} << gsmToo << true;
    QTest::newRow("loopback only, gsm profile")
        << QString() << QStringList{QStringLiteral("loopback")} << gsmToo << true;
    QTest::newRow("another program's bridge only, gsm profile")
        << QString() << QStringList{QStringLiteral("bridge@external")} << gsmToo << true;
}

// The extra connections are activated first, named "also0", "also1" and so on, and the primary is
// activated last. An empty primary leaves the primary connection at "/".
void TestNetworkManagerConnection::modem() {
    QFETCH(QString, primary);
    QFETCH(QStringList, alsoActive);
    QFETCH(QStringList, profiles);
    QFETCH(bool, modem);

    QVERIFY2(startNetworkManager(), qPrintable(error_));
    for (const QString& kind : profiles)
        nm_->addProfile(Profile(kind));
    for (qsizetype i = 0; i < alsoActive.size(); ++i)
        activateKind(alsoActive[i], QStringLiteral("also%1").arg(i));
    nm_->setPrimaryConnection(primary.isEmpty() ? QStringLiteral("/")
                                                : activateKind(primary, QStringLiteral("primary")));

    NetworkManagerConnection internet(test_);
    QCOMPARE(internet.IsModemConnection(), modem);
    QVERIFY(!internet.IsAbsent());
}

// Both rows put an activated wired connection beside the offline modem setup; only the first makes
// it the primary connection.
void TestNetworkManagerConnection::throughANetwork_data() {
    QTest::addColumn<uint>("connectivity");
    QTest::addColumn<uint>("state");
    QTest::addColumn<bool>("primary");

    QTest::newRow("online through ethernet") << ConnectivityFull << StateConnectedGlobal << true;
    // A LAN without a default route: not online, and still no reason to dial.
    QTest::newRow("LAN without default route")
        << ConnectivityLimited << StateConnectedSite << false;
}

// The manager is reset to the row's connectivity and state after offlineWithModem, and a second
// Ethernet device eth1 carries the active connection.
void TestNetworkManagerConnection::throughANetwork() {
    QFETCH(uint, connectivity);
    QFETCH(uint, state);
    QFETCH(bool, primary);

    QVERIFY2(startNetworkManager(), qPrintable(error_));
    const auto [gsm, modem] = offlineWithModem();
    nm_->setConnectivity(connectivity);
    nm_->setGlobalState(state);
    const QString ethernet = nm_->addProfile(Profile(QStringLiteral("802-3-ethernet")));
    const QString eth1 = nm_->addDevice(QStringLiteral("eth1"), DeviceEthernet, {ethernet});
    const QString active = nm_->activate(ethernet, {eth1}, QStringLiteral("wired"));
    if (primary)
        nm_->setPrimaryConnection(active);

    NetworkManagerConnection internet(test_);
    FakePrompts prompts;
    // Even the LAN row, with limited connectivity, yields Online: an activated network connection
    // prevents the dial.
    QCOMPARE(EnsureInternetForLogOn(internet, prompts), InternetCheck::Online);
    // Neither at exit nor in hang-up mode is a network connection offered for hanging up.
    OfferHangUpAtExit(internet, prompts, false, false, false);
    OfferHangUpAtExit(internet, prompts, true, false, false);

    QVERIFY(prompts.shown.isEmpty());
    // Neither an activation nor a deactivation reached the mock, and the wired connection is still
    // the only active one.
    QVERIFY(nm_->managerCalls(QStringLiteral("ActivateConnection")).isEmpty());
    QVERIFY(nm_->managerCalls(QStringLiteral("DeactivateConnection")).isEmpty());
    QCOMPARE(nm_->activeConnections(), QStringList{active});
    QVERIFY(!internet.IsAbsent());
}

// In "up at once" the mock's own ActivateConnection is used. Only "never comes up" runs into the
// dial limit and so expects a deactivation.
void TestNetworkManagerConnection::dial_data() {
    QTest::addColumn<QString>("activation"); // the mock's ActivateConnection; empty: its own
    QTest::addColumn<InternetCheck>("result");
    QTest::addColumn<bool>("cancelled");

    QTest::newRow("comes up after a while") << ComesUp << InternetCheck::Dialed << false;
    QTest::newRow("up at once") << QString() << InternetCheck::Dialed << false;
    QTest::newRow("drops while dialling") << Drops << InternetCheck::Failed << false;
    QTest::newRow("refused") << Refused << InternetCheck::Failed << false;
    QTest::newRow("never comes up") << NeverSettles << InternetCheck::Failed << true;
}

// Uses the two-second dial limit and measures how long the log-on check takes, so that a cancelled
// dial can be checked against that limit.
void TestNetworkManagerConnection::dial() {
    QFETCH(QString, activation);
    QFETCH(InternetCheck, result);
    QFETCH(bool, cancelled);

    QVERIFY2(startNetworkManager(), qPrintable(error_));
    const auto [gsm, modem] = offlineWithModem();
    if (!activation.isEmpty())
        nm_->replaceManagerMethod(QStringLiteral("ActivateConnection"), QStringLiteral("ooo"),
                                  QStringLiteral("o"), activation);

    NetworkManagerConnection internet(test_, ShortDial());
    FakePrompts prompts;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(EnsureInternetForLogOn(internet, prompts), result);
    const qint64 took = clock.elapsed();

    // The profile used last among the dial-up ones, on the device that carries it.
    const QList<QVariantList> dials = nm_->managerCalls(QStringLiteral("ActivateConnection"));
    // Exactly one activation, of the gsm profile on the modem device; the newer Ethernet profile
    // is passed over because it is not dial-up.
    QCOMPARE(dials.size(), 1);
    QCOMPARE(dials[0].value(0).value<QDBusObjectPath>().path(), gsm);
    QCOMPARE(dials[0].value(1).value<QDBusObjectPath>().path(), modem);

    if (result == InternetCheck::Dialed) {
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(nm_->activeConnections().size(), 1);
        // Closing the program after this interactive log-on offers to hang up; Yes does.
        prompts.answerNext(Prompts::Answer::Yes);
        // Per this file's comments, the third argument is hang-up mode and the fourth means an
        // interactive log-on came before; here the Yes answer must remove the dialled connection.
        OfferHangUpAtExit(internet, prompts, false, true, false);
        QCOMPARE(prompts.lastText(), HangUpQuestion);
        QVERIFY(nm_->activeConnections().isEmpty());
        return;
    }

    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown[0].text, NoConnectionText);
    QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Error);
    // A dial that does not finish in time is given up, not left running.
    if (cancelled) {
        // With dialMs 2000 the check must take at least 2000 ms and less than 3500 ms, so the wait
        // is neither cut short nor much longer than the limit.
        QVERIFY2(took >= ShortDial().dialMs && took < ShortDial().dialMs + 1500,
                 qPrintable(QString::number(took)));
        // The deactivation may reach the mock after the check returns, so QTRY_COMPARE polls for
        // it.
        QTRY_COMPARE(nm_->managerCalls(QStringLiteral("DeactivateConnection")).size(), 1);
    } else {
        QVERIFY(nm_->managerCalls(QStringLiteral("DeactivateConnection")).isEmpty());
    }
    // In every failed row the mock ends with no active connection: removed by Drops, never added
    // when refused, deactivated when cancelled.
    QTRY_VERIFY(nm_->activeConnections().isEmpty());
    QVERIFY(!internet.IsAbsent());
}

// Only dial-up kinds are asked about; answering No keeps the line.
void TestNetworkManagerConnection::hangUpMode_data() {
    QTest::addColumn<QString>("primary");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<Prompts::Answer>("answer");
    QTest::addColumn<bool>("hungUp");

    QTest::newRow("modem line up, Yes")
        << QStringLiteral("gsm") << true << Prompts::Answer::Yes << true;
    QTest::newRow("modem line up, No")
        << QStringLiteral("gsm") << true << Prompts::Answer::No << false;
    QTest::newRow("bluetooth dial-up up, Yes")
        << QStringLiteral("bluetooth/dun") << true << Prompts::Answer::Yes << true;
    QTest::newRow("network") << QStringLiteral("802-3-ethernet") << false << Prompts::Answer::Yes
                             << false;
}

// Every row puts its profile on a modem-type device, so the "network" row shows that the profile's
// type decides whether the user is asked, not the device's type.
void TestNetworkManagerConnection::hangUpMode() {
    QFETCH(QString, primary);
    QFETCH(bool, asked);
    QFETCH(Prompts::Answer, answer);
    QFETCH(bool, hungUp);

    QVERIFY2(startNetworkManager(), qPrintable(error_));
    const QString profile = nm_->addProfile(Profile(primary));
    const QString device = nm_->addDevice(QStringLiteral("dev0"), DeviceModem, {profile});
    const QString active = nm_->activate(profile, {device}, QStringLiteral("line"));
    nm_->setPrimaryConnection(active);

    NetworkManagerConnection internet(test_);
    FakePrompts prompts;
    prompts.answerNext(answer);
    // Hang-up mode only, with no interactive log-on before; the prepared answer is used only if a
    // question is shown.
    OfferHangUpAtExit(internet, prompts, true, false, false);

    QCOMPARE(prompts.shown.size(), asked ? 1 : 0);
    const QList<QVariantList> hangUps = nm_->managerCalls(QStringLiteral("DeactivateConnection"));
    QCOMPARE(hangUps.size(), hungUp ? 1 : 0);
    if (hungUp)
        QCOMPARE(hangUps[0].value(0).value<QDBusObjectPath>().path(), active);
    // A Yes must deactivate exactly the primary active connection; otherwise it remains the only
    // active one.
    QCOMPARE(nm_->activeConnections(), hungUp ? QStringList() : QStringList{active});
}

// The "silent" bound is the default checkMs plus 700 ms, so the whole sequence below may pay the
// answer timeout once but not a second time.
void TestNetworkManagerConnection::withoutNetworkManager_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("boundMs");

    const NetworkManagerLimits limits;
    QTest::newRow("no system bus") << QStringLiteral("no bus") << 500;
    QTest::newRow("not on the bus") << QStringLiteral("absent") << 500;
    // One unanswered question costs the answer time; after that it is not asked again.
    QTest::newRow("does not answer") << QStringLiteral("silent") << limits.checkMs + 700;
}

void TestNetworkManagerConnection::withoutNetworkManager() {
    QFETCH(QString, how);
    QFETCH(int, boundMs);

    // By default this is the private bus with nothing owning NetworkManager's name, which is the
    // "absent" row.
    QDBusConnection bus = test_;
    QProcess silent;
    if (how == QLatin1String("no bus")) {
        // The address points to a socket that does not exist, so the named connection never
        // connects; the name "nobus" is released at the end.
        bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/boxfeger-bus"),
                                            QStringLiteral("nobus"));
    } else if (how == QLatin1String("silent")) {
        // Owns NetworkManager's name and never reads a message.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BUS"), bus_.address());
        silent.setProcessEnvironment(environment);
        // The helper takes the name and then only sleeps, so calls to it get no answer until the
        // timeout. QTRY waits up to 20 s, because the Python start can be slow, until the name is
        // registered.
        silent.start(QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                         ? QStringLiteral("/usr/bin/python3")
                         : QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import dbus, os, time\n"
                                     "bus = dbus.bus.BusConnection(os.environ['BUS'])\n"
                                     "bus.request_name('org.freedesktop.NetworkManager')\n"
                                     "time.sleep(120)\n")});
        QTRY_VERIFY_WITH_TIMEOUT(
            test_.interface()
                ->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager"))
                .value(),
            20000);
    }

    NetworkManagerConnection internet(bus);
    FakePrompts prompts;
    QElapsedTimer clock;
    clock.start();
    // A log-on, an exit in hang-up mode, and the dial and hang-up themselves.
    QCOMPARE(EnsureInternetForLogOn(internet, prompts), InternetCheck::Online);
    OfferHangUpAtExit(internet, prompts, true, false, false);
    QVERIFY(!internet.DialInternet());
    QVERIFY(!internet.HangUpInternet());
    QVERIFY(internet.IsInternetConnected());
    QVERIFY(!internet.IsModemConnection());
    const qint64 took = clock.elapsed();

    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(internet.IsAbsent());
    // All the calls above together must stay under the bound, which shows that absence is
    // remembered after the first check.
    QVERIFY2(took < boundMs, qPrintable(QString::number(took)));

    // The helper would otherwise keep running and hold the name for two minutes, and cleanup would
    // wait on it.
    if (silent.state() != QProcess::NotRunning) {
        silent.kill();
        silent.waitForFinished(5000);
    }
    // Releases the named connection so that the name can be used again in a later run.
    if (how == QLatin1String("no bus"))
        QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
}

// "settings" maps to the Settings object, "gsm profile" to the gsm profile's path from
// offlineWithModem, and any other name to the manager itself.
void TestNetworkManagerConnection::replaceMethodOf(const QString& object, const QString& gsmProfile,
                                                   const QString& interface, const QString& method,
                                                   const QString& inSignature,
                                                   const QString& outSignature,
                                                   const QString& code) {
    QString path = ManagerPath;
    if (object == QLatin1String("settings"))
        path = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
    else if (object == QLatin1String("gsm profile"))
        path = gsmProfile;
    nm_->replaceMethod(path, interface, method, inSignature, outSignature, code);
}

// Answers in forms NetworkManager does not give: each is caught before it is read, and from then
// on NetworkManager counts as absent (online, no modem), without a crash and within the bound of
// one check.
void TestNetworkManagerConnection::wrongForms_data() {
    // Each row replaces one method with Python code that answers under the given out-signature.
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("inSignature");
    QTest::addColumn<QString>("outSignature");
    QTest::addColumn<QString>("code");
    QTest::addColumn<InternetCheck>("result"); // of the log-on check that meets the answer
    QTest::addColumn<bool>("gaveUp");          // a dial that was under way is given up

    const QString manager = QStringLiteral("manager"), settings = QStringLiteral("settings"),
                  gsm = QStringLiteral("gsm profile");
    const QString properties = PropertiesInterface,
                  managerInterface = QStringLiteral("org.freedesktop.NetworkManager"),
                  settingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                  profileInterface =
                      QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
    const QString getAll = QStringLiteral("GetAll"), getSettings = QStringLiteral("GetSettings"),
                  activate = QStringLiteral("ActivateConnection");
    const InternetCheck online = InternetCheck::Online, failed = InternetCheck::Failed;

    // The rows for the manager's properties, the profile list and the profile settings break the
    // questions asked before any dial, so the log-on goes ahead as Online. The activation rows
    // break the dial itself and expect Failed.
    QTest::newRow("manager's properties as a{ss}") << manager << properties << getAll << "s"
                                                   << "a{ss}"
                                                   << "ret = {'State': 'up'}" << online << false;
    QTest::newRow("manager's properties as one number")
        << manager << properties << getAll << "s"
        << "u"
        << "ret = dbus.UInt32(70)" << online << false;
    QTest::newRow("active connections as a(ss)")
        << manager << properties << getAll << "s"
        << "a{sv}"
        << ManagerProperties + "ret['ActiveConnections'] = dbus.Array([('a', 'b')], "
                               "signature='(ss)')"
        << online << false;
    QTest::newRow("connectivity as a text")
        << manager << properties << getAll << "s"
        << "a{sv}" << ManagerProperties + "ret['Connectivity'] = 'full'" << online << false;
    QTest::newRow("primary connection as a text")
        << manager << properties << getAll << "s"
        << "a{sv}" << ManagerProperties + "ret['PrimaryConnection'] = '/x'" << online << false;
    // Returns 1000 entries of the wrong structure, so a large reply in the wrong form must also be
    // rejected as a whole.
    QTest::newRow("profile list as a(ss)") << settings << settingsInterface << "ListConnections"
                                           << ""
                                           << "a(ss)"
                                           << "ret = [('gsm', '/')] * 1000" << online << false;
    QTest::newRow("profile settings as a{sv}") << gsm << profileInterface << getSettings << ""
                                               << "a{sv}"
                                               << "ret = {'type': 'gsm'}" << online << false;
    QTest::newRow("profile type as a number")
        << gsm << profileInterface << getSettings << ""
        << "a{sa{sv}}"
        << "ret = {'connection': {'type': dbus.UInt32(5)}}" << online << false;
    QTest::newRow("activation as a text") << manager << managerInterface << activate << "ooo"
                                          << "s"
                                          << "ret = 'up'" << failed << false;
    QTest::newRow("activation as a list") << manager << managerInterface << activate << "ooo"
                                          << "ao"
                                          << "ret = [args[0]]" << failed << false;
    // The activation itself succeeds and only the state question answers wrongly, so a dial is
    // under way and must be deactivated; gaveUp marks these two rows.
    QTest::newRow("dial state as a text")
        << manager << managerInterface << activate << "ooo"
        << "o" << StateAnsweredAs(QStringLiteral("v"), QStringLiteral("'activated'")) << failed
        << true;
    QTest::newRow("dial state outside a variant")
        << manager << managerInterface << activate << "ooo"
        << "o" << StateAnsweredAs(QStringLiteral("u"), QStringLiteral("dbus.UInt32(2)")) << failed
        << true;
}

// Each row is run against the offline modem setup with the short dial limit, and the named method
// is replaced before the connection is built.
void TestNetworkManagerConnection::wrongForms() {
    QFETCH(QString, object);
    QFETCH(QString, interface);
    QFETCH(QString, method);
    QFETCH(QString, inSignature);
    QFETCH(QString, outSignature);
    QFETCH(QString, code);
    QFETCH(InternetCheck, result);
    QFETCH(bool, gaveUp);

    QVERIFY2(startNetworkManager(), qPrintable(error_));
    const auto [gsm, modem] = offlineWithModem();
    replaceMethodOf(object, gsm, interface, method, inSignature, outSignature, code);

    NetworkManagerConnection internet(test_, ShortDial());
    FakePrompts prompts;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(EnsureInternetForLogOn(internet, prompts), result);
    // Each wrong answer is caught as it arrives: the whole check stays under 2500 ms, near the
    // two-second dial limit, rather than waiting out a longer timeout.
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(internet.IsAbsent());
    // A dial that met the wrong answer failed, and says so.
    QCOMPARE(prompts.shown.size(), result == InternetCheck::Failed ? 1 : 0);
    if (gaveUp)
        QTRY_COMPARE(nm_->managerCalls(QStringLiteral("DeactivateConnection")).size(), 1);
    // Records the number of activations after the first check, so the second check can be shown to
    // add none.
    const qsizetype dials = nm_->managerCalls(QStringLiteral("ActivateConnection")).size();

    // From then on: online, no modem, nothing dialled, nothing asked at exit or in hang-up mode.
    prompts.shown.clear();
    clock.restart();
    // Now absent, the connection answers at once: within 200 ms nothing is waited on, and nothing
    // further is dialled.
    QCOMPARE(EnsureInternetForLogOn(internet, prompts), InternetCheck::Online);
    OfferHangUpAtExit(internet, prompts, true, true, false);
    QVERIFY(internet.IsInternetConnected());
    QVERIFY(!internet.IsModemConnection());
    QVERIFY(!internet.HangUpInternet());
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    // The exit after an interactive dial still offers the hang-up, which then does nothing.
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown[0].text, HangUpQuestion);
    QCOMPARE(nm_->managerCalls(QStringLiteral("ActivateConnection")).size(), dials);
}

// Slow answers are asked together and bounded together, and the program's events go on
// meanwhile.
void TestNetworkManagerConnection::slowAnswers_data() {
    // "manager" slows GetAll on the manager; "profiles" slows GetSettings on every profile.
    QTest::addColumn<QString>("slow"); // "manager" or "profiles"
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<InternetCheck>("result");
    QTest::addColumn<bool>("absent");

    // One slow answer within the bound of the check: the check sees the modem line and dials.
    QTest::newRow("manager slow, within the bound")
        << QStringLiteral("manager") << 1200 << InternetCheck::Dialed << false;
    // Each answer well within what one question might take, all of them together not.
    QTest::newRow("every profile slow, over the bound in all")
        << QStringLiteral("profiles") << 800 << InternetCheck::Online << true;
}

// In the "profiles" row every one of the three profiles from offlineWithModem gets an 800 ms sleep
// before its settings answer.
void TestNetworkManagerConnection::slowAnswers() {
    QFETCH(QString, slow);
    QFETCH(int, delayMs);
    QFETCH(InternetCheck, result);
    QFETCH(bool, absent);

    QVERIFY2(startNetworkManager(), qPrintable(error_));
    const auto [gsm, modem] = offlineWithModem();
    if (slow == QLatin1String("manager")) {
        nm_->replaceMethod(ManagerPath, PropertiesInterface, QStringLiteral("GetAll"),
                           QStringLiteral("s"), QStringLiteral("a{sv}"),
                           Slowly(delayMs, ManagerProperties));
    } else {
        for (const QString& profile : nm_->profiles())
            nm_->replaceMethod(profile,
                               QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
                               QStringLiteral("GetSettings"), QString(),
                               QStringLiteral("a{sa{sv}}"), Slowly(delayMs, ProfileSettingsAnswer));
    }

    NetworkManagerConnection internet(test_, ShortDial());
    FakePrompts prompts;
    // A timer of the program's, as the window's repaints would be.
    QElapsedTimer clock;
    qint64 lastTick = 0, longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(50);
    // Records the largest time between two ticks; a blocking wait inside the check would show up
    // as one long gap.
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
        ++ticks;
    });
    clock.start();
    ticker.start();
    QCOMPARE(EnsureInternetForLogOn(internet, prompts), result);
    const qint64 took = clock.elapsed();
    ticker.stop();

    // At least the delay, so the slow answer was waited for; under 2500 ms, so the wait stayed
    // bounded.
    QVERIFY2(took >= delayMs && took < 2500, qPrintable(QString::number(took)));
    QCOMPARE(internet.IsAbsent(), absent);
    QVERIFY(prompts.shown.isEmpty());
    // A 50 ms timer should tick about every 50 ms. Requiring only took/200 ticks (e.g. 6 for a
    // 1200 ms check) and gaps below 400 ms still shows that the event loop ran throughout the
    // wait.
    QVERIFY2(ticks >= took / 200 && longestGap < 400,
             qPrintable(QStringLiteral("%1 ticks, longest gap %2 ms").arg(ticks).arg(longestGap)));
}

// Closing the program while a log-on waits for NetworkManager ends the wait at once; a dial under
// way is given up, nothing is told, and NetworkManager is not taken for absent.
void TestNetworkManagerConnection::closingEndsTheWait_data() {
    QTest::addColumn<bool>("whileDialling"); // otherwise while asking

    QTest::newRow("while asking") << false;
    QTest::newRow("while dialling") << true;
}

// While dialling, the activation never settles; while asking, GetAll sleeps 1500 ms. The timer
// fires at 600 ms or 300 ms, so it falls inside that wait.
void TestNetworkManagerConnection::closingEndsTheWait() {
    QFETCH(bool, whileDialling);

    QVERIFY2(startNetworkManager(), qPrintable(error_));
    const auto [gsm, modem] = offlineWithModem();
    if (whileDialling)
        nm_->replaceManagerMethod(QStringLiteral("ActivateConnection"), QStringLiteral("ooo"),
                                  QStringLiteral("o"), NeverSettles);
    else
        nm_->replaceMethod(ManagerPath, PropertiesInterface, QStringLiteral("GetAll"),
                           QStringLiteral("s"), QStringLiteral("a{sv}"),
                           Slowly(1500, ManagerProperties));

    // Without ShortDial the dial limit is the default, so only CancelWait can end the dial within
    // this test.
    NetworkManagerConnection internet(test_); // the dial may take its full two minutes
    FakePrompts prompts;
    bool waitingWhenClosed = false;
    // IsWaiting is read before CancelWait, to show that the cancel came while the check was
    // waiting.
    QTimer::singleShot(whileDialling ? 600 : 300, this, [&] {
        waitingWhenClosed = internet.IsWaiting();
        internet.CancelWait();
    });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(EnsureInternetForLogOn(internet, prompts), InternetCheck::Failed);
    // Ending under 1500 ms, before the slowed GetAll would answer, shows that the cancel ended the
    // wait rather than the answer arriving.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));

    QVERIFY(waitingWhenClosed);
    QVERIFY(internet.WasCancelled());
    QVERIFY(!internet.IsWaiting());
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(!internet.IsAbsent());
    // The asking row stops before any dial; the dialling row started one activation, which is then
    // deactivated.
    QCOMPARE(nm_->managerCalls(QStringLiteral("ActivateConnection")).size(), whileDialling ? 1 : 0);
    if (whileDialling)
        QTRY_COMPARE(nm_->managerCalls(QStringLiteral("DeactivateConnection")).size(), 1);
    // The exit that follows asks NetworkManager as usual.
    QVERIFY(!internet.IsInternetConnected());
    QVERIFY(!internet.IsAbsent());
}

// The program itself against a NetworkManager that answers in wrong forms: the log-on goes ahead
// and the exit saves the window's placement.
void TestNetworkManagerConnection::wrongFormsInTheProgram_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("outSignature");
    QTest::addColumn<QString>("code");

    QTest::newRow("profile settings as a{sv}")
        << QStringLiteral("gsm profile")
        << QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection")
        << QStringLiteral("GetSettings") << QStringLiteral("a{sv}")
        << QStringLiteral("ret = {'type': 'gsm'}");
    QTest::newRow("profile list as a(ss)")
        << QStringLiteral("settings") << QStringLiteral("org.freedesktop.NetworkManager.Settings")
        << QStringLiteral("ListConnections") << QStringLiteral("a(ss)")
        << QStringLiteral("ret = [('gsm', '/')] * 1000");
}

// The program path comes from an environment variable; the test fails at once if no file exists
// there.
void TestNetworkManagerConnection::wrongFormsInTheProgram() {
    QFETCH(QString, object);
    QFETCH(QString, interface);
    QFETCH(QString, method);
    QFETCH(QString, outSignature);
    QFETCH(QString, code);

    const QString program = qEnvironmentVariable("BOXFEGER_PROGRAM");
    QVERIFY2(QFileInfo::exists(program), qPrintable(program));
    QVERIFY2(startNetworkManager(), qPrintable(error_));
    const auto [gsm, modem] = offlineWithModem();
    // The replaced methods take no arguments, hence the empty in-signature.
    replaceMethodOf(object, gsm, interface, method, QString(), outSignature, code);
    // Clears stored settings, so the width and height checks at the end can only pass if this run
    // wrote them.
    SettingsSandbox::clear();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Points the program's system bus at the private bus, so it talks to the mock instead of a
    // real NetworkManager.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus_.address());
    // No keyring is started for a test run.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/bus"));

    // A log-on from the command line reaches the server.
    ScriptedPop3Server server;
    // The scripted server accepts a log-on and a listing and then stalls, which keeps the program
    // running after it has reached the server.
    server.greeting().logOn("anna", "secret").listWalk({}).stall();
    QProcess logOn;
    logOn.setProcessEnvironment(environment);
    logOn.start(program, {QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("anna"),
                          QStringLiteral("secret")});
    QVERIFY(logOn.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(server.isFinished(),
                              qPrintable(server.errors().join(QLatin1Char('|')) + QLatin1Char('#') +
                                         logOn.readAllStandardError()),
                              20000);
    // Still running once the server's script is done shows that the wrong answers did not end the
    // program; it is then killed.
    QCOMPARE(logOn.state(), QProcess::Running);
    logOn.kill();
    logOn.waitForFinished();

    // Hang-up mode runs the exit at once: no question, the placement stored, a normal end.
    QProcess hangUp;
    hangUp.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    // Started with the hang-up mode argument; it must end by itself with exit code 0 within 15 s.
    hangUp.start(program, {QStringLiteral("/auflegen")});
    QVERIFY(hangUp.waitForFinished(15000));
    QCOMPARE(hangUp.exitStatus(), QProcess::NormalExit);
    QCOMPARE(hangUp.exitCode(), 0);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // -1 is the default when nothing is stored, so a positive value shows that the exit wrote the
    // window's placement.
    QVERIFY(KVSAMMLUNG::GetSettingValue(SettingKeys::Width, -1).toInt() > 0);
    QVERIFY(KVSAMMLUNG::GetSettingValue(SettingKeys::Height, -1).toInt() > 0);
}

// Runs the tests under a Qt core application without a GUI; the timers and D-Bus replies the tests
// wait on need its event loop.
QTEST_GUILESS_MAIN(TestNetworkManagerConnection)
#include "tst_networkmanagerconnection.moc"
