// Runs against a real Secret Service: registered with scripts/with-keyring.sh as its command
// prefix, which provides a private D-Bus session with an unlocked GNOME keyring.

#include "settings/account.h"
#include "settings/glibcontextpump.h"
#include "settings/keychainsecretstore.h"
#include "settings/passwordkeeper.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/secretstorewait.h"
#include "support/settingssandbox.h"
#include "util/eventdispatcher.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace SecretStoreWait;

namespace {

// The service name under which every entry of these tests is filed; lookUpWithSecretTool queries
// the keyring under the same name.
const QString Service = QStringLiteral("Boxfeger-Test");

// What the keyring itself holds for an account, asked through libsecret's own tool rather than
// through the code under test. QtKeychain files a password under the attributes "server" (its
// service name) and "user" (the key).
QString lookUpWithSecretTool(const QString& account) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                               Service, QStringLiteral("user"), account});
    // A lookup that runs past 10 seconds or exits non-zero comes back as a marker string that none
    // of these tests writes as a password. A missing entry then shows up by name in QCOMPARE
    // output.
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return QStringLiteral("<not found>");
    // The tool's output is decoded as UTF-8 and returned unaltered, so it is compared as is with
    // the password written.
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

class TestKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // init clears only the settings sandbox. Keyring entries outlive a test function, so the tests
    // that write remove their entries themselves.
    void init() { SettingsSandbox::clear(); }

    void writeReadOverwriteRemove();
    void unknownAccountIsNotFoundNotUnavailable();
    void accountsAreKeptApart();
    void anyPasswordComesBackUnchanged_data();
    void anyPasswordComesBackUnchanged();
    void accountGoesToSettingsAndPasswordToKeyring();

private:
    // One store shared by every test function, filing under Service.
    KeychainSecretStore store_{Service};
};

void TestKeyring::initTestCase() {
    // Without a session bus there is no Secret Service to reach, so the whole run stops here with
    // a pointer to the wrapper script.
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
             "needs a D-Bus session with a keyring: run through scripts/with-keyring.sh");
    // Stops unless SettingsSandbox reports the settings as isolated, since the tests write and
    // clear them.
    QVERIFY(SettingsSandbox::isolated());
    // Registered twice: under the program's own choice (Qt's dispatcher) and with QT_NO_GLIB
    // set empty (GLib's); each run must be the one it claims to be.
    QCOMPARE(GlibContextPump::DispatcherRunsGlib(), qgetenv("QT_NO_GLIB").isEmpty());
}

void TestKeyring::writeReadOverwriteRemove() {
    const QString account = QStringLiteral("pop3://anna@pop.example.org:110");
    // WriteNow, ReadNow and RemoveNow hand back a finished Result, so each outcome can be checked
    // at once. On failure, the store's error text is printed.
    SecretStore::Result result = WriteNow(store_, account, QStringLiteral("erstes"));
    QVERIFY2(result.status == SecretStore::Status::Ok, qPrintable(result.error));

    result = ReadNow(store_, account);
    QVERIFY2(result.status == SecretStore::Status::Ok, qPrintable(result.error));
    QCOMPARE(result.password, QStringLiteral("erstes"));
    // Confirms through secret-tool, outside the code under test, that the keyring itself holds the
    // password.
    QCOMPARE(lookUpWithSecretTool(account), QStringLiteral("erstes"));

    // A second write to the same account replaces the first one, as the read right after shows.
    QCOMPARE(WriteNow(store_, account, QStringLiteral("zweites")).status, SecretStore::Status::Ok);
    QCOMPARE(ReadNow(store_, account).password, QStringLiteral("zweites"));

    QCOMPARE(RemoveNow(store_, account).status, SecretStore::Status::Ok);
    // After removal, neither the store nor secret-tool finds the entry.
    QCOMPARE(ReadNow(store_, account).status, SecretStore::Status::NotFound);
    QCOMPARE(lookUpWithSecretTool(account), QStringLiteral("<not found>"));
}

void TestKeyring::unknownAccountIsNotFoundNotUnavailable() {
    const SecretStore::Result result =
        ReadNow(store_, QStringLiteral("pop3://nobody@pop.example.org:110"));
    // An absent entry must be NotFound, a status callers can tell apart from a keyring that cannot
    // be reached. The error text is printed if it is not.
    QVERIFY2(result.status == SecretStore::Status::NotFound, qPrintable(result.error));
    QVERIFY(result.password.isEmpty());
}

void TestKeyring::accountsAreKeptApart() {
    // The keys for one host differ by port alone (anna, annaTls) or by user alone (anna, bert),
    // and each must hold its own password.
    const QString anna = AccountKey(QStringLiteral("pop.example.org"), 110, QStringLiteral("anna"));
    const QString annaTls =
        AccountKey(QStringLiteral("pop.example.org"), 995, QStringLiteral("anna"));
    const QString bert = AccountKey(QStringLiteral("pop.example.org"), 110, QStringLiteral("bert"));
    QCOMPARE(WriteNow(store_, anna, QStringLiteral("a")).status, SecretStore::Status::Ok);
    QCOMPARE(WriteNow(store_, annaTls, QStringLiteral("b")).status, SecretStore::Status::Ok);
    QCOMPARE(WriteNow(store_, bert, QStringLiteral("c")).status, SecretStore::Status::Ok);

    QCOMPARE(ReadNow(store_, anna).password, QStringLiteral("a"));
    QCOMPARE(ReadNow(store_, annaTls).password, QStringLiteral("b"));
    QCOMPARE(ReadNow(store_, bert).password, QStringLiteral("c"));

    // Removing one key leaves its neighbour with the same host and user untouched.
    QCOMPARE(RemoveNow(store_, annaTls).status, SecretStore::Status::Ok);
    QCOMPARE(ReadNow(store_, anna).password, QStringLiteral("a"));
    QCOMPARE(ReadNow(store_, annaTls).status, SecretStore::Status::NotFound);
    // Cleanup of the remaining entries; their results are not checked.
    RemoveNow(store_, anna);
    RemoveNow(store_, bert);
}

void TestKeyring::anyPasswordComesBackUnchanged_data() {
    QTest::addColumn<QString>("password");
    // A null QString. Writing it must succeed and reading it gives Ok, not NotFound, so an empty
    // password is kept as an entry of its own; QString compares null and empty as equal.
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks at both ends") << QStringLiteral("  geheim  ");
    // Characters outside Latin-1, including one beyond the Basic Multilingual Plane, which QString
    // holds as a surrogate pair.
    QTest::newRow("beyond Latin-1") << QStringLiteral("pässwörd€ 密码 \U0001F511");
    QTest::newRow("control characters") << QStringLiteral("a\tb\rc\nd");
    // 5000 characters, to catch a length limit anywhere along the way.
    QTest::newRow("long") << QString(5000, QLatin1Char('x'));
}

void TestKeyring::anyPasswordComesBackUnchanged() {
    QFETCH(QString, password);
    const QString account = QStringLiteral("pop3://anna@pop.example.org:110");
    QCOMPARE(WriteNow(store_, account, password).status, SecretStore::Status::Ok);
    const SecretStore::Result result = ReadNow(store_, account);
    QCOMPARE(result.status, SecretStore::Status::Ok);
    QCOMPARE(result.password, password);
    // Every row reuses one account key, so the entry is removed before the next row writes.
    RemoveNow(store_, account);
}

void TestKeyring::accountGoesToSettingsAndPasswordToKeyring() {
    PasswordKeeper passwords(store_);
    // Both spies are attached before anything is written, so no early emission is missed.
    QSignalSpy kept(&passwords, &PasswordKeeper::kept);
    QSignalSpy failed(&passwords, &PasswordKeeper::failed);

    // SaveAccount splits the port off the server text, as the file checks below show with POP3 and
    // PORT stored apart.
    const Account account =
        SaveAccount({QStringLiteral("pop.example.org:3125"), QStringLiteral("anna@example.org"),
                     QStringLiteral("Kennwort123")});
    // Remember finishes asynchronously. kept.wait runs the event loop for up to 20 seconds until
    // the signal fires.
    passwords.Remember(AccountKey(account.ServerName, account.ServerPort, account.MailboxName),
                       account.Password);
    QVERIFY(kept.wait(20000));

    const QByteArray file = SettingsSandbox::fileContents();
    QVERIFY(file.contains("POP3=pop.example.org"));
    QVERIFY(file.contains("PORT=3125"));
    QVERIFY(file.contains("MBOX=anna@example.org"));
    // Neither a PASS key nor the password text may reach the settings file.
    QVERIFY(!file.contains("PASS"));
    QVERIFY(!file.contains("Kennwort123"));
    const QString key =
        AccountKey(QStringLiteral("pop.example.org"), 3125, QStringLiteral("anna@example.org"));
    QCOMPARE(lookUpWithSecretTool(key), QStringLiteral("Kennwort123"));

    // The next run finds it again.
    PasswordKeeper nextPasswords(store_);
    // LoadAccount joins server and port back into the one text the server field shows.
    const AccountFields shown = LoadAccount();
    QCOMPARE(shown.server, QStringLiteral("pop.example.org:3125"));
    QCOMPARE(shown.mailbox, QStringLiteral("anna@example.org"));
    std::optional<QString> recalled;
    bool answered = false;
    // Recall answers through the callback, possibly later. answered tells an empty optional apart
    // from no answer yet.
    nextPasswords.Recall(StoredAccountKey(), [&](const std::optional<QString>& password) {
        recalled = password;
        answered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    QCOMPARE(recalled.value_or(QString()), QStringLiteral("Kennwort123"));
    // failed watches only the first keeper, so this checks that Remember did not also report a
    // failure.
    QVERIFY(failed.isEmpty());
    RemoveNow(store_, key);
}

// The keyring is asked under the event dispatcher the program itself runs on.
int main(int argc, char* argv[]) {
    // main is written out so that ChooseEventDispatcher runs before the QCoreApplication exists;
    // QTEST_MAIN would build the application first.
    ChooseEventDispatcher();
    // A QCoreApplication is enough, since these tests create no widgets.
    QCoreApplication app(argc, argv);
    TestKeyring test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_keyring.moc"
