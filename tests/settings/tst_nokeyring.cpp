// The desktop without a keyring, for real: the test takes the D-Bus session bus away from
// itself before anything starts, so QtKeychain cannot reach any Secret Service.

#include "session/popsession.h"
#include "session/protocollog.h"
#include "settings/account.h"
#include "settings/keychainsecretstore.h"
#include "settings/passwordkeeper.h"
#include "settings/passwordscrambler.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/settingssandbox.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using KVSAMMLUNG::GetSettingValue;
using KVSAMMLUNG::SaveSettingValue;

class TestNoKeyring : public QObject {
    Q_OBJECT

public:
    static void initMain() {
        SettingsSandbox::enter();
        // No session bus to find: not by its address, not by the socket in the runtime folder,
        // and no X display to start one through.
        static QTemporaryDir emptyRuntime;
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(emptyRuntime.path()));
    }

private slots:
    void initTestCase() { QVERIFY(SettingsSandbox::isolated()); }
    void init() { SettingsSandbox::clear(); }

    void storeReportsNoKeyringAtOnce();
    void passwordIsNotKeptAndTheLogSaysSoOnce();

private:
    KeychainSecretStore store_{QStringLiteral("Boxfeger-Test"), 20000};
};

void TestNoKeyring::storeReportsNoKeyringAtOnce() {
    const QString account =
        AccountKey(QStringLiteral("pop.example.org"), 110, QStringLiteral("anna"));
    QElapsedTimer clock;
    clock.start();
    const SecretStore::Result written = store_.writePassword(account, QStringLiteral("geheim"));
    const SecretStore::Result read = store_.readPassword(account);
    const SecretStore::Result removed = store_.removePassword(account);

    QCOMPARE(written.status, SecretStore::Status::Unavailable);
    QCOMPARE(read.status, SecretStore::Status::Unavailable);
    QCOMPARE(removed.status, SecretStore::Status::Unavailable);
    QVERIFY(read.password.isEmpty());
    QVERIFY2(!written.error.isEmpty(), "the system's reason is passed on");
    // A missing bus is noticed at once, not by running into the time-out.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestNoKeyring::passwordIsNotKeptAndTheLogSaysSoOnce() {
    ProtocolLog log;
    PasswordKeeper passwords(store_, log);
    PopSession pop;
    SaveSettingValue(SettingKeys::PASS, ScramblePassword(QStringLiteral("altes"), true));

    // An older settings file still gives its password.
    AccountFields shown = LoadAccount(passwords);
    QCOMPARE(shown.password, QStringLiteral("altes"));

    shown.server = QStringLiteral("pop.example.org:995");
    shown.password = QStringLiteral("Kennwort123");
    SaveAccount(shown, pop, passwords);
    QCOMPARE(pop.Password, QStringLiteral("Kennwort123"));
    QCOMPARE(pop.ServerPort, 995);
    SaveAccount(shown, pop, passwords);

    const QByteArray file = SettingsSandbox::fileContents();
    QVERIFY(file.contains("PORT=995"));
    QVERIFY(!file.contains("PASS"));
    QVERIFY(!file.contains("Kennwort123"));
    QCOMPARE(LoadAccount(passwords).password, QString());

    QCOMPARE(log.text(), QStringLiteral("     [ Das Passwort wird nicht gespeichert: Der "
                                        "Schlüsselbund des Desktops (Secret Service) ist "
                                        "nicht verfügbar. ]\r\n\r\n"));
}

QTEST_GUILESS_MAIN(TestNoKeyring)
#include "tst_nokeyring.moc"
