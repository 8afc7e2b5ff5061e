#include "session/popsession.h"
#include "session/protocollog.h"
#include "settings/account.h"
#include "settings/passwordkeeper.h"
#include "settings/passwordscrambler.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/fakesecretstore.h"
#include "support/settingssandbox.h"

#include <QTest>

#include <memory>

using KVSAMMLUNG::GetSettingValue;
using KVSAMMLUNG::SaveSettingValue;

namespace {

const QString Missing = QStringLiteral("<missing>");

QString stored(const QString& key) {
    return GetSettingValue(key, Missing);
}

} // namespace

class TestAccount : public QObject {
    Q_OBJECT

public:
    static void initMain() { SettingsSandbox::enter(); }

private slots:
    void initTestCase();
    void init();

    void splitServerPort_data();
    void splitServerPort();
    void loadFromEmptyStore();
    void loadShowsPortUnless110_data();
    void loadShowsPortUnless110();
    void saveThenLoad_data();
    void saveThenLoad();
    void samePasswordSavedTwice();
    void passwordsAreKeptPerAccount();
    void oldScrambledPasswordMovesToKeyring();
    void keyringPasswordWinsOverOldScrambledOne();
    void withoutKeyringNothingIsKeptAndTheLogSaysSoOnce();
    void accountKeysDoNotCollide();

private:
    // Fresh for every test: the keeper's "log once" must not carry over.
    struct Fixture {
        FakeSecretStore secrets;
        ProtocolLog log;
        PasswordKeeper passwords{secrets, log};
        PopSession pop;
    };

    AccountFields saveAndReload(const AccountFields& typed);

    std::unique_ptr<Fixture> f_;
};

void TestAccount::initTestCase() {
    QVERIFY(SettingsSandbox::isolated());
}

void TestAccount::init() {
    SettingsSandbox::clear();
    f_ = std::make_unique<Fixture>();
}

void TestAccount::splitServerPort_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");

    QTest::newRow("no colon") << "pop.example.org"
                              << "pop.example.org" << 110;
    QTest::newRow("empty") << ""
                           << "" << 110;
    QTest::newRow("995") << "pop.example.org:995"
                         << "pop.example.org" << 995;
    QTest::newRow("110") << "pop.example.org:110"
                         << "pop.example.org" << 110;
    QTest::newRow("1, lowest port") << "host:1"
                                    << "host" << 1;
    QTest::newRow("40000 stays") << "host:40000"
                                 << "host" << 40000;
    QTest::newRow("65535, highest port") << "host:65535"
                                         << "host" << 65535;
    QTest::newRow("65536 past the last port") << "host:65536"
                                              << "host" << 110;
    QTest::newRow("0") << "host:0"
                       << "host" << 110;
    QTest::newRow("-5") << "host:-5"
                        << "host" << 110;
    QTest::newRow("nothing after colon") << "host:"
                                         << "host" << 110;
    QTest::newRow("letters") << "host:abc"
                             << "host" << 110;
    QTest::newRow("number ends at second colon") << "host:31:25"
                                                 << "host" << 31;
    QTest::newRow("blanks next to colon stay in the name") << "host : 995"
                                                           << "host " << 995;
    QTest::newRow("leading colon") << ":3125"
                                   << "" << 3125;
    QTest::newRow("blank inside the number") << "host:31 25"
                                             << "host" << 3125;
    QTest::newRow("half rounds up to even") << "host:3125.5"
                                            << "host" << 3126;
    QTest::newRow("half rounds down to even") << "host:3124.5"
                                              << "host" << 3124;
    QTest::newRow("0.5 rounds to 0") << "host:0.5"
                                     << "host" << 110;
    QTest::newRow("1.5 rounds to 2") << "host:1.5"
                                     << "host" << 2;
    QTest::newRow("exponent") << "host:3e3"
                              << "host" << 3000;
    QTest::newRow("huge number") << "host:99999999999"
                                 << "host" << 110;
}

void TestAccount::splitServerPort() {
    QFETCH(QString, entry);
    QFETCH(QString, server);
    QFETCH(int, port);

    f_->pop.ServerName = QStringLiteral("old");
    f_->pop.ServerPort = 4711;
    SplitServerPort(entry, f_->pop);
    QCOMPARE(f_->pop.ServerName, server);
    QCOMPARE(f_->pop.ServerPort, port);
}

void TestAccount::loadFromEmptyStore() {
    f_->pop.ServerName = QStringLiteral("from the command line");
    const AccountFields fields = LoadAccount(f_->passwords);

    QCOMPARE(fields.server, ExampleServerName());
    QVERIFY(!fields.server.contains(QLatin1Char(':')));
    QCOMPARE(fields.mailbox, ExampleMailboxName());
    QCOMPARE(fields.password, QString());
    QCOMPARE(f_->pop.ServerName, QStringLiteral("from the command line"));
    QVERIFY(f_->log.text().isEmpty());
}

void TestAccount::loadShowsPortUnless110_data() {
    QTest::addColumn<QString>("storedPort");
    QTest::addColumn<QString>("shown");

    QTest::newRow("110") << "110"
                         << "pop.example.org";
    QTest::newRow("3125") << "3125"
                          << "pop.example.org:3125";
    QTest::newRow("40000") << "40000"
                           << "pop.example.org:40000";
    QTest::newRow("65535") << "65535"
                           << "pop.example.org:65535";
    QTest::newRow("65536") << "65536"
                           << "pop.example.org";
    QTest::newRow("0") << "0"
                       << "pop.example.org";
    QTest::newRow("-5") << "-5"
                        << "pop.example.org";
    QTest::newRow("letters") << "abc"
                             << "pop.example.org";
    QTest::newRow("empty") << ""
                           << "pop.example.org";
}

void TestAccount::loadShowsPortUnless110() {
    QFETCH(QString, storedPort);
    QFETCH(QString, shown);

    SaveSettingValue(SettingKeys::POP3, QStringLiteral("pop.example.org"));
    SaveSettingValue(SettingKeys::PORT, storedPort);
    QCOMPARE(LoadAccount(f_->passwords).server, shown);
}

AccountFields TestAccount::saveAndReload(const AccountFields& typed) {
    SaveAccount(typed, f_->pop, f_->passwords);
    return LoadAccount(f_->passwords);
}

void TestAccount::saveThenLoad_data() {
    QTest::addColumn<QString>("serverEntry");
    QTest::addColumn<QString>("mailboxEntry");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("storedServer");
    QTest::addColumn<QString>("storedPort");
    QTest::addColumn<QString>("storedMailbox");
    QTest::addColumn<QString>("shownServer");

    QTest::newRow("995") << "pop.example.org:995"
                         << "anna"
                         << "geheim"
                         << "pop.example.org"
                         << "995"
                         << "anna"
                         << "pop.example.org:995";
    QTest::newRow("110 is not shown") << "pop.example.org:110"
                                      << "anna"
                                      << "geheim"
                                      << "pop.example.org"
                                      << "110"
                                      << "anna"
                                      << "pop.example.org";
    QTest::newRow("40000") << "pop.example.org:40000"
                           << "anna"
                           << "geheim"
                           << "pop.example.org"
                           << "40000"
                           << "anna"
                           << "pop.example.org:40000";
    QTest::newRow("invalid port stores 110") << "pop.example.org:0"
                                             << "anna"
                                             << "geheim"
                                             << "pop.example.org"
                                             << "110"
                                             << "anna"
                                             << "pop.example.org";
    QTest::newRow("blanks around server and mailbox go, around the password stay")
        << "  pop.example.org:995  "
        << "  anna@example.org  "
        << "  geheim  "
        << "pop.example.org"
        << "995"
        << "anna@example.org"
        << "pop.example.org:995";
    QTest::newRow("blank before the colon stays") << "pop.example.org : 995"
                                                  << "anna"
                                                  << "geheim"
                                                  << "pop.example.org "
                                                  << "995"
                                                  << "anna"
                                                  << "pop.example.org :995";
    QTest::newRow("tabs are no blanks") << "\tpop.example.org"
                                        << "\tanna"
                                        << "geheim"
                                        << "\tpop.example.org"
                                        << "110"
                                        << "\tanna"
                                        << "\tpop.example.org";
    QTest::newRow("leading colon") << ":3125"
                                   << "anna"
                                   << "geheim"
                                   << ""
                                   << "3125"
                                   << "anna"
                                   << ":3125";
    QTest::newRow("everything empty") << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "110"
                                      << ""
                                      << "";
    QTest::newRow("non-Latin-1 password") << "pop.example.org"
                                          << "anna"
                                          << "pässwörd€"
                                          << "pop.example.org"
                                          << "110"
                                          << "anna"
                                          << "pop.example.org";
}

void TestAccount::saveThenLoad() {
    QFETCH(QString, serverEntry);
    QFETCH(QString, mailboxEntry);
    QFETCH(QString, password);
    QFETCH(QString, storedServer);
    QFETCH(QString, storedPort);
    QFETCH(QString, storedMailbox);
    QFETCH(QString, shownServer);

    const AccountFields shown = saveAndReload({serverEntry, mailboxEntry, password});

    QCOMPARE(f_->pop.ServerName, storedServer);
    QCOMPARE(QString::number(f_->pop.ServerPort), storedPort);
    QCOMPARE(f_->pop.MailboxName, storedMailbox);
    QCOMPARE(f_->pop.Password, password);

    QCOMPARE(stored(SettingKeys::POP3), storedServer);
    QCOMPARE(stored(SettingKeys::PORT), storedPort);
    QCOMPARE(stored(SettingKeys::MBOX), storedMailbox);
    QCOMPARE(stored(SettingKeys::PASS), Missing);
    QCOMPARE(f_->secrets.passwords.value(
                 AccountKey(storedServer, storedPort.toInt(), storedMailbox), Missing),
             password);

    QCOMPARE(shown.server, shownServer);
    QCOMPARE(shown.mailbox, storedMailbox);
    QCOMPARE(shown.password, password);
    QVERIFY(f_->log.text().isEmpty());
}

void TestAccount::samePasswordSavedTwice() {
    const AccountFields typed{QStringLiteral("pop.example.org"), QStringLiteral("anna"),
                              QStringLiteral("Kennwort123")};
    SaveAccount(typed, f_->pop, f_->passwords);
    SaveAccount(typed, f_->pop, f_->passwords);

    QCOMPARE(f_->secrets.passwords.size(), 1);
    QCOMPARE(LoadAccount(f_->passwords).password, QStringLiteral("Kennwort123"));
    QCOMPARE(stored(SettingKeys::PASS), Missing);
    QVERIFY(!SettingsSandbox::fileContents().contains("Kennwort123"));
}

void TestAccount::passwordsAreKeptPerAccount() {
    SaveAccount(
        {QStringLiteral("pop.example.org"), QStringLiteral("anna"), QStringLiteral("erstes")},
        f_->pop, f_->passwords);
    SaveAccount(
        {QStringLiteral("pop.example.org:995"), QStringLiteral("anna"), QStringLiteral("zweites")},
        f_->pop, f_->passwords);
    QCOMPARE(LoadAccount(f_->passwords).password, QStringLiteral("zweites"));

    // Going back to the first account finds its own password again.
    SaveSettingValue(SettingKeys::PORT, 110);
    QCOMPARE(LoadAccount(f_->passwords).password, QStringLiteral("erstes"));
}

void TestAccount::oldScrambledPasswordMovesToKeyring() {
    SaveSettingValue(SettingKeys::POP3, QStringLiteral("pop.example.org"));
    SaveSettingValue(SettingKeys::MBOX, QStringLiteral("anna"));
    SaveSettingValue(SettingKeys::PASS, ScramblePassword(QStringLiteral("altes"), true));

    const AccountFields shown = LoadAccount(f_->passwords);
    QCOMPARE(shown.password, QStringLiteral("altes"));

    SaveAccount(shown, f_->pop, f_->passwords);
    QCOMPARE(stored(SettingKeys::PASS), Missing);
    QCOMPARE(f_->secrets.passwords.value(
                 AccountKey(QStringLiteral("pop.example.org"), 110, QStringLiteral("anna"))),
             QStringLiteral("altes"));
    QCOMPARE(LoadAccount(f_->passwords).password, QStringLiteral("altes"));
}

void TestAccount::keyringPasswordWinsOverOldScrambledOne() {
    SaveSettingValue(SettingKeys::POP3, QStringLiteral("pop.example.org"));
    SaveSettingValue(SettingKeys::PORT, 995);
    SaveSettingValue(SettingKeys::MBOX, QStringLiteral("anna"));
    SaveSettingValue(SettingKeys::PASS, ScramblePassword(QStringLiteral("altes"), true));
    f_->secrets.passwords.insert(
        AccountKey(QStringLiteral("pop.example.org"), 995, QStringLiteral("anna")),
        QStringLiteral("neues"));

    QCOMPARE(LoadAccount(f_->passwords).password, QStringLiteral("neues"));
}

void TestAccount::withoutKeyringNothingIsKeptAndTheLogSaysSoOnce() {
    f_->secrets.available = false;
    SaveSettingValue(SettingKeys::PASS, ScramblePassword(QStringLiteral("altes"), true));

    // An older settings file keeps working where there is no keyring.
    AccountFields shown = LoadAccount(f_->passwords);
    QCOMPARE(shown.password, QStringLiteral("altes"));

    shown.password = QStringLiteral("Kennwort123");
    SaveAccount(shown, f_->pop, f_->passwords);
    QCOMPARE(f_->pop.Password, QStringLiteral("Kennwort123"));
    QCOMPARE(stored(SettingKeys::PASS), Missing);
    QCOMPARE(stored(SettingKeys::MBOX), ExampleMailboxName());
    QVERIFY(!SettingsSandbox::fileContents().contains("Kennwort123"));
    QVERIFY(f_->secrets.passwords.isEmpty());

    SaveAccount(shown, f_->pop, f_->passwords);
    QCOMPARE(LoadAccount(f_->passwords).password, QString());

    QCOMPARE(f_->log.text(), QStringLiteral("     [ ") + PasswordKeeper::UnavailableText() +
                                 QStringLiteral(" ]\r\n\r\n"));
    QCOMPARE(f_->log.text().count(QStringLiteral("Schlüsselbund")), 1);
}

void TestAccount::accountKeysDoNotCollide() {
    const QString key =
        AccountKey(QStringLiteral("pop.example.org"), 110, QStringLiteral("anna@example.org"));
    QVERIFY(key !=
            AccountKey(QStringLiteral("pop.example.org"), 995, QStringLiteral("anna@example.org")));
    QVERIFY(key !=
            AccountKey(QStringLiteral("pop.example.net"), 110, QStringLiteral("anna@example.org")));
    QVERIFY(key !=
            AccountKey(QStringLiteral("pop.example.org"), 110, QStringLiteral("bert@example.org")));
    // The "@" between mailbox and server cannot be forged by either part.
    QVERIFY(AccountKey(QStringLiteral("c"), 110, QStringLiteral("a@b")) !=
            AccountKey(QStringLiteral("b@c"), 110, QStringLiteral("a")));
}

QTEST_GUILESS_MAIN(TestAccount)
#include "tst_account.moc"
