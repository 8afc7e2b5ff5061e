// Runs against a real Secret Service: registered with scripts/with-keyring.sh as its command
// prefix, which provides a private D-Bus session with an unlocked GNOME keyring.

#include "session/popsession.h"
#include "session/protocollog.h"
#include "settings/account.h"
#include "settings/keychainsecretstore.h"
#include "settings/passwordkeeper.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/settingssandbox.h"

#include <QProcess>
#include <QTest>

namespace {

const QString Service = QStringLiteral("Boxfeger-Test");

// What the keyring itself holds for an account, asked through libsecret's own tool rather than
// through the code under test. QtKeychain files a password under the attributes "server" (its
// service name) and "user" (the key).
QString lookUpWithSecretTool(const QString& account) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                               Service, QStringLiteral("user"), account});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return QStringLiteral("<not found>");
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

class TestKeyring : public QObject {
    Q_OBJECT

public:
    static void initMain() { SettingsSandbox::enter(); }

private slots:
    void initTestCase();
    void init() { SettingsSandbox::clear(); }

    void writeReadOverwriteRemove();
    void unknownAccountIsNotFoundNotUnavailable();
    void accountsAreKeptApart();
    void anyPasswordComesBackUnchanged_data();
    void anyPasswordComesBackUnchanged();
    void accountGoesToSettingsAndPasswordToKeyring();

private:
    KeychainSecretStore store_{Service, 20000};
};

void TestKeyring::initTestCase() {
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
             "needs a D-Bus session with a keyring: run through scripts/with-keyring.sh");
    QVERIFY(SettingsSandbox::isolated());
}

void TestKeyring::writeReadOverwriteRemove() {
    const QString account = QStringLiteral("pop3://anna@pop.example.org:110");
    SecretStore::Result result = store_.writePassword(account, QStringLiteral("erstes"));
    QVERIFY2(result.status == SecretStore::Status::Ok, qPrintable(result.error));

    result = store_.readPassword(account);
    QVERIFY2(result.status == SecretStore::Status::Ok, qPrintable(result.error));
    QCOMPARE(result.password, QStringLiteral("erstes"));
    QCOMPARE(lookUpWithSecretTool(account), QStringLiteral("erstes"));

    QCOMPARE(store_.writePassword(account, QStringLiteral("zweites")).status,
             SecretStore::Status::Ok);
    QCOMPARE(store_.readPassword(account).password, QStringLiteral("zweites"));

    QCOMPARE(store_.removePassword(account).status, SecretStore::Status::Ok);
    QCOMPARE(store_.readPassword(account).status, SecretStore::Status::NotFound);
    QCOMPARE(lookUpWithSecretTool(account), QStringLiteral("<not found>"));
}

void TestKeyring::unknownAccountIsNotFoundNotUnavailable() {
    const SecretStore::Result result =
        store_.readPassword(QStringLiteral("pop3://nobody@pop.example.org:110"));
    QVERIFY2(result.status == SecretStore::Status::NotFound, qPrintable(result.error));
    QVERIFY(result.password.isEmpty());
}

void TestKeyring::accountsAreKeptApart() {
    const QString anna = AccountKey(QStringLiteral("pop.example.org"), 110, QStringLiteral("anna"));
    const QString annaTls =
        AccountKey(QStringLiteral("pop.example.org"), 995, QStringLiteral("anna"));
    const QString bert = AccountKey(QStringLiteral("pop.example.org"), 110, QStringLiteral("bert"));
    QCOMPARE(store_.writePassword(anna, QStringLiteral("a")).status, SecretStore::Status::Ok);
    QCOMPARE(store_.writePassword(annaTls, QStringLiteral("b")).status, SecretStore::Status::Ok);
    QCOMPARE(store_.writePassword(bert, QStringLiteral("c")).status, SecretStore::Status::Ok);

    QCOMPARE(store_.readPassword(anna).password, QStringLiteral("a"));
    QCOMPARE(store_.readPassword(annaTls).password, QStringLiteral("b"));
    QCOMPARE(store_.readPassword(bert).password, QStringLiteral("c"));

    QCOMPARE(store_.removePassword(annaTls).status, SecretStore::Status::Ok);
    QCOMPARE(store_.readPassword(anna).password, QStringLiteral("a"));
    QCOMPARE(store_.readPassword(annaTls).status, SecretStore::Status::NotFound);
    store_.removePassword(anna);
    store_.removePassword(bert);
}

void TestKeyring::anyPasswordComesBackUnchanged_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks at both ends") << QStringLiteral("  geheim  ");
    QTest::newRow("beyond Latin-1") << QStringLiteral("pässwörd€ 密码 \U0001F511");
    QTest::newRow("control characters") << QStringLiteral("a\tb\rc\nd");
    QTest::newRow("long") << QString(5000, QLatin1Char('x'));
}

void TestKeyring::anyPasswordComesBackUnchanged() {
    QFETCH(QString, password);
    const QString account = QStringLiteral("pop3://anna@pop.example.org:110");
    QCOMPARE(store_.writePassword(account, password).status, SecretStore::Status::Ok);
    const SecretStore::Result result = store_.readPassword(account);
    QCOMPARE(result.status, SecretStore::Status::Ok);
    QCOMPARE(result.password, password);
    store_.removePassword(account);
}

void TestKeyring::accountGoesToSettingsAndPasswordToKeyring() {
    ProtocolLog log;
    PasswordKeeper passwords(store_, log);
    PopSession pop;

    SaveAccount({QStringLiteral("pop.example.org:3125"), QStringLiteral("anna@example.org"),
                 QStringLiteral("Kennwort123")},
                pop, passwords);

    const QByteArray file = SettingsSandbox::fileContents();
    QVERIFY(file.contains("POP3=pop.example.org"));
    QVERIFY(file.contains("PORT=3125"));
    QVERIFY(file.contains("MBOX=anna@example.org"));
    QVERIFY(!file.contains("PASS"));
    QVERIFY(!file.contains("Kennwort123"));
    const QString key =
        AccountKey(QStringLiteral("pop.example.org"), 3125, QStringLiteral("anna@example.org"));
    QCOMPARE(lookUpWithSecretTool(key), QStringLiteral("Kennwort123"));

    // The next run finds it again.
    ProtocolLog nextLog;
    PasswordKeeper nextPasswords(store_, nextLog);
    const AccountFields shown = LoadAccount(nextPasswords);
    QCOMPARE(shown.server, QStringLiteral("pop.example.org:3125"));
    QCOMPARE(shown.mailbox, QStringLiteral("anna@example.org"));
    QCOMPARE(shown.password, QStringLiteral("Kennwort123"));
    QVERIFY(log.text().isEmpty());
    QVERIFY(nextLog.text().isEmpty());
    store_.removePassword(key);
}

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
