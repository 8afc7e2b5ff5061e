#include "connection/internetrules.h"
#include "connection/networkmanagerconnection.h"
#include "support/fakeprompts.h"
#include "systembusrig.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// NetworkManager's published numbers.
constexpr uint ConnectivityUnknown = 0, ConnectivityNone = 1, ConnectivityPortal = 2,
               ConnectivityLimited = 3, ConnectivityFull = 4;
constexpr uint StateDisconnected = 20, StateConnectedSite = 60, StateConnectedGlobal = 70;
constexpr uint DeviceEthernet = 1, DeviceModem = 8;

const QString NoConnectionText = QStringLiteral("Keine Verbindung ins Internet!");
const QString HangUpQuestion = QStringLiteral("Soll die Internetverbindung beendet werden?");

// A profile of the given type ("bluetooth/dun" for Bluetooth with its kind), last used at the
// given time.
ProfileSettings Profile(const QString& kind, quint64 lastUsed = 0) {
    const QStringList parts = kind.split(QLatin1Char('/'));
    ProfileSettings settings;
    settings[QStringLiteral("connection")] = QVariantMap{
        {QStringLiteral("type"), parts[0]},
        {QStringLiteral("id"), kind},
        {QStringLiteral("timestamp"), QVariant::fromValue(lastUsed)},
    };
    if (parts.size() > 1)
        settings[parts[0]] = QVariantMap{{QStringLiteral("type"), parts[1]}};
    return settings;
}

// How long a test lets a dial take.
NetworkManagerLimits ShortDial() {
    NetworkManagerLimits limits;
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
const QString ComesUp = StartDial + QStringLiteral("GLib.timeout_add(300, settle, 2)\n");
const QString Drops = StartDial + QStringLiteral("GLib.timeout_add(300, settle, 4)\n");
const QString NeverSettles = StartDial;
const QString Refused = QStringLiteral(
    "raise dbus.exceptions.DBusException('No suitable device found for this connection.', "
    "name='org.freedesktop.NetworkManager.UnknownConnection')\n");

} // namespace

// The connection as NetworkManager reports it, against python-dbusmock's NetworkManager on a
// private bus.
class TestNetworkManagerConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void online_data();
    void online();
    void modem_data();
    void modem();
    void onlineThroughEthernet();
    void dial_data();
    void dial();
    void hangUpMode_data();
    void hangUpMode();
    void withoutNetworkManager_data();
    void withoutNetworkManager();

private:
    // A fresh NetworkManager on the bus; false (with the reason in error_) when it failed.
    bool startNetworkManager();
    // Offline, with an Ethernet, a PPPoE and a mobile broadband profile, the last one used
    // most recently; the modem device carries the two dial-up profiles. Returns the mobile
    // profile and the modem device.
    std::pair<QString, QString> offlineWithModem();

    PrivateBus bus_;
    QDBusConnection test_{QString()};
    std::unique_ptr<NetworkManagerMock> nm_;
    QString error_;
};

void TestNetworkManagerConnection::initTestCase() {
    QVERIFY2(bus_.start(&error_), qPrintable(error_));
    test_ = bus_.connect(QStringLiteral("test"));
    QVERIFY(test_.isConnected());
}

void TestNetworkManagerConnection::cleanup() {
    if (nm_)
        QVERIFY2(nm_->lastError.isEmpty(), qPrintable(nm_->lastError));
    nm_.reset();
    QTRY_VERIFY(!test_.interface()
                     ->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager"))
                     .value());
}

bool TestNetworkManagerConnection::startNetworkManager() {
    nm_ = std::make_unique<NetworkManagerMock>(test_);
    return nm_->start(bus_.address(), &error_);
}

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

void TestNetworkManagerConnection::online_data() {
    QTest::addColumn<uint>("connectivity");
    QTest::addColumn<uint>("state");
    QTest::addColumn<bool>("online");

    QTest::newRow("full, global") << ConnectivityFull << StateConnectedGlobal << true;
    QTest::newRow("none, disconnected") << ConnectivityNone << StateDisconnected << false;
    // Without a connectivity check NetworkManager may not know; the global state tells.
    QTest::newRow("unknown, global") << ConnectivityUnknown << StateConnectedGlobal << true;
    QTest::newRow("full, site") << ConnectivityFull << StateConnectedSite << true;
    QTest::newRow("limited, site") << ConnectivityLimited << StateConnectedSite << false;
    QTest::newRow("captive portal") << ConnectivityPortal << StateConnectedSite << false;
}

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

void TestNetworkManagerConnection::modem_data() {
    QTest::addColumn<QString>("primary"); // the primary connection's kind; empty: none
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<bool>("modem");

    const QStringList gsmToo{QStringLiteral("gsm")};
    QTest::newRow("primary ethernet") << QStringLiteral("802-3-ethernet") << gsmToo << false;
    QTest::newRow("primary wifi") << QStringLiteral("802-11-wireless") << gsmToo << false;
    QTest::newRow("primary gsm") << QStringLiteral("gsm") << QStringList() << true;
    QTest::newRow("primary cdma") << QStringLiteral("cdma") << QStringList() << true;
    QTest::newRow("primary pppoe") << QStringLiteral("pppoe") << QStringList() << true;
    QTest::newRow("primary bluetooth network")
        << QStringLiteral("bluetooth/panu") << gsmToo << false;
    QTest::newRow("primary bluetooth dial-up")
        << QStringLiteral("bluetooth/dun") << QStringList() << true;
    QTest::newRow("nothing up, gsm profile") << QString() << gsmToo << true;
    QTest::newRow("nothing up, bluetooth dial-up profile")
        << QString() << QStringList{QStringLiteral("bluetooth/dun")} << true;
    QTest::newRow("nothing up, network profiles only")
        << QString()
        << QStringList{QStringLiteral("802-3-ethernet"), QStringLiteral("bluetooth/panu")} << false;
    QTest::newRow("nothing up, no profiles") << QString() << QStringList() << false;
}

void TestNetworkManagerConnection::modem() {
    QFETCH(QString, primary);
    QFETCH(QStringList, profiles);
    QFETCH(bool, modem);

    QVERIFY2(startNetworkManager(), qPrintable(error_));
    for (const QString& kind : profiles)
        nm_->addProfile(Profile(kind));
    QString active = QStringLiteral("/");
    if (!primary.isEmpty())
        active = nm_->activate(nm_->addProfile(Profile(primary)), {}, QStringLiteral("primary"));
    nm_->setPrimaryConnection(active);

    NetworkManagerConnection internet(test_);
    QCOMPARE(internet.IsModemConnection(), modem);
    QVERIFY(!internet.IsAbsent());
}

void TestNetworkManagerConnection::onlineThroughEthernet() {
    QVERIFY2(startNetworkManager(), qPrintable(error_));
    const auto [gsm, modem] = offlineWithModem();
    nm_->setConnectivity(ConnectivityFull);
    nm_->setGlobalState(StateConnectedGlobal);
    const QString ethernet = nm_->addProfile(Profile(QStringLiteral("802-3-ethernet")));
    const QString eth1 = nm_->addDevice(QStringLiteral("eth1"), DeviceEthernet, {ethernet});
    const QString active = nm_->activate(ethernet, {eth1}, QStringLiteral("wired"));
    nm_->setPrimaryConnection(active);

    NetworkManagerConnection internet(test_);
    FakePrompts prompts;
    QCOMPARE(EnsureInternetForLogOn(internet, prompts), InternetCheck::Online);
    // Neither at exit nor in hang-up mode is a network connection offered for hanging up.
    OfferHangUpAtExit(internet, prompts, false, false, false);
    OfferHangUpAtExit(internet, prompts, true, false, false);

    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(nm_->managerCalls(QStringLiteral("ActivateConnection")).isEmpty());
    QVERIFY(nm_->managerCalls(QStringLiteral("DeactivateConnection")).isEmpty());
    QCOMPARE(nm_->activeConnections(), QStringList{active});
}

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
    QCOMPARE(dials.size(), 1);
    QCOMPARE(dials[0].value(0).value<QDBusObjectPath>().path(), gsm);
    QCOMPARE(dials[0].value(1).value<QDBusObjectPath>().path(), modem);

    if (result == InternetCheck::Dialed) {
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(nm_->activeConnections().size(), 1);
        // Closing the program after this interactive log-on offers to hang up; Yes does.
        prompts.answerNext(Prompts::Answer::Yes);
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
        QVERIFY2(took >= ShortDial().dialMs && took < ShortDial().dialMs + 1500,
                 qPrintable(QString::number(took)));
        QTRY_COMPARE(nm_->managerCalls(QStringLiteral("DeactivateConnection")).size(), 1);
    } else {
        QVERIFY(nm_->managerCalls(QStringLiteral("DeactivateConnection")).isEmpty());
    }
    QTRY_VERIFY(nm_->activeConnections().isEmpty());
    QVERIFY(!internet.IsAbsent());
}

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
    OfferHangUpAtExit(internet, prompts, true, false, false);

    QCOMPARE(prompts.shown.size(), asked ? 1 : 0);
    const QList<QVariantList> hangUps = nm_->managerCalls(QStringLiteral("DeactivateConnection"));
    QCOMPARE(hangUps.size(), hungUp ? 1 : 0);
    if (hungUp)
        QCOMPARE(hangUps[0].value(0).value<QDBusObjectPath>().path(), active);
    QCOMPARE(nm_->activeConnections(), hungUp ? QStringList() : QStringList{active});
}

void TestNetworkManagerConnection::withoutNetworkManager_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("boundMs");

    const NetworkManagerLimits limits;
    QTest::newRow("no system bus") << QStringLiteral("no bus") << 500;
    QTest::newRow("not on the bus") << QStringLiteral("absent") << 500;
    // One unanswered question costs the answer time; after that it is not asked again.
    QTest::newRow("does not answer") << QStringLiteral("silent") << limits.answerMs + 700;
}

void TestNetworkManagerConnection::withoutNetworkManager() {
    QFETCH(QString, how);
    QFETCH(int, boundMs);

    QDBusConnection bus = test_;
    QProcess silent;
    if (how == QLatin1String("no bus")) {
        bus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/boxfeger-bus"),
                                            QStringLiteral("nobus"));
    } else if (how == QLatin1String("silent")) {
        // Owns NetworkManager's name and never reads a message.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BUS"), bus_.address());
        silent.setProcessEnvironment(environment);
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
    QVERIFY2(took < boundMs, qPrintable(QString::number(took)));

    if (silent.state() != QProcess::NotRunning) {
        silent.kill();
        silent.waitForFinished(5000);
    }
    if (how == QLatin1String("no bus"))
        QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
}

QTEST_GUILESS_MAIN(TestNetworkManagerConnection)
#include "tst_networkmanagerconnection.moc"
