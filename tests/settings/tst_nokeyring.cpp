// The desktop without a keyring, for real: the test takes the D-Bus session bus away from
// itself before anything starts, so QtKeychain cannot reach any Secret Service.

#include "settings/account.h"
#include "settings/keychainsecretstore.h"
#include "settings/passwordkeeper.h"
#include "settings/passwordscrambler.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/secretstorewait.h"
#include "support/settingssandbox.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using KVSAMMLUNG::GetSettingValue;
using KVSAMMLUNG::SaveSettingValue;
using namespace SecretStoreWait;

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
    void init() { SettingsSandbox::clear(); }

    void storeReportsNoKeyringAtOnce();
    void passwordIsNotKeptAndTheKeyringAskedOnce();

private:
    KeychainSecretStore store_{QStringLiteral("Boxfeger-Test")};
};

void TestNoKeyring::storeReportsNoKeyringAtOnce() {
    const QString account =
        AccountKey(QStringLiteral("pop.example.org"), 110, QStringLiteral("anna"));
    QElapsedTimer clock;
    clock.start();
    const SecretStore::Result written = WriteNow(store_, account, QStringLiteral("geheim"));
    const SecretStore::Result read = ReadNow(store_, account);
    const SecretStore::Result removed = RemoveNow(store_, account);

    QCOMPARE(written.status, SecretStore::Status::Unavailable);
    QCOMPARE(read.status, SecretStore::Status::Unavailable);
    QCOMPARE(removed.status, SecretStore::Status::Unavailable);
    QVERIFY(read.password.isEmpty());
    QVERIFY2(!written.error.isEmpty(), "the system's reason is passed on");
    // A missing bus is noticed at once, not by running into the time-out.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestNoKeyring::passwordIsNotKeptAndTheKeyringAskedOnce() {
    PasswordKeeper passwords(store_);
    QSignalSpy failed(&passwords, &PasswordKeeper::failed);
    SaveSettingValue(SettingKeys::PASS, ScramblePassword(QStringLiteral("altes"), true));

    // An older settings file still gives its password.
    AccountFields shown = LoadAccount();
    QCOMPARE(shown.password, QStringLiteral("altes"));

    shown.server = QStringLiteral("pop.example.org:995");
    shown.password = QStringLiteral("Kennwort123");
    const Account account = SaveAccount(shown);
    QCOMPARE(account.Password, QStringLiteral("Kennwort123"));
    QCOMPARE(account.ServerPort, 995);
    passwords.Remember(StoredAccountKey(), account.Password);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.first().at(0).value<PasswordKeeper::Failure>(),
             PasswordKeeper::Failure::Unavailable);
    QVERIFY(!passwords.Usable());

    // The keyring is known to be out of reach: the next request is answered without it.
    passwords.Remember(StoredAccountKey(), account.Password);
    QTRY_COMPARE(failed.size(), 2);

    const QByteArray file = SettingsSandbox::fileContents();
    QVERIFY(file.contains("PORT=995"));
    QVERIFY(!file.contains("PASS"));
    QVERIFY(!file.contains("Kennwort123"));
    QCOMPARE(LoadAccount().password, QString());
}

QTEST_GUILESS_MAIN(TestNoKeyring)
#include "tst_nokeyring.moc"
