/*
 * Tests how a typed account is split into server, port and mailbox, stored in the settings and
 * loaded again. The password goes to a keyring through PasswordKeeper rather than into the
 * settings file. Each test starts from a cleared settings sandbox and a new Fixture, whose
 * FakeSecretStore lets a test choose how the keyring answers and inspect what it holds and was
 * asked. The helpers save and shown hide the keeper's asynchronous answers: save stores the fields
 * with SaveAccount, then waits for one kept or failed signal, and shown loads the fields, then
 * waits for Recall's callback. Data-driven tests pair a _data method with the test that fetches
 * its rows.
 */
#include "settings/account.h"
#include "settings/passwordkeeper.h"
#include "settings/passwordscrambler.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/fakesecretstore.h"
#include "support/settingssandbox.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using KVSAMMLUNG::GetSettingValue;
using KVSAMMLUNG::SaveSettingValue;

namespace {

// Default for lookups, so a test can tell a key that was never written from one written with an
// empty value, such as the empty server name in the "everything empty" row.
const QString Missing = QStringLiteral("<missing>");

// Reads a setting directly from the store and returns Missing when the key is absent.
QString stored(const QString& key) {
    return GetSettingValue(key, Missing);
}

} // namespace

// Qt Test runs each private slot as a test: initTestCase runs once before all of them, and init
// runs before each one.
class TestAccount : public QObject {
    Q_OBJECT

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
    void withoutKeyringNothingIsKept();
    void keyringAnswers_data();
    void keyringAnswers();
    void keyringIsAskedAgainOnlyAfterARefusal();
    void accountKeysDoNotCollide();

private:
    // Fresh for every test: the keeper's memory of an unusable keyring must not carry over.
    struct Fixture {
        FakeSecretStore secrets;
        // secrets is declared before passwords, so it is already constructed when passwords is
        // built from it.
        PasswordKeeper passwords{secrets, 200};
    };

    // Stores the typed account as "&OK" does and hands its password to the keyring.
    Account save(const AccountFields& typed);
    // The account as the login dialog shows it once the keyring has answered.
    AccountFields shown();
    // Returns what the login dialog would show after saving typed, password included, so a test
    // sees the full round trip.
    AccountFields saveAndReload(const AccountFields& typed);

    // Replaced in init, so each test gets its own fake keyring and keeper.
    std::unique_ptr<Fixture> f_;
};

void TestAccount::initTestCase() {
    // Stops the run before any test if the settings are not isolated in the sandbox, because every
    // test writes and clears settings.
    QVERIFY(SettingsSandbox::isolated());
}

void TestAccount::init() {
    // Clears the settings before building the fixture, so no value from an earlier test reaches
    // LoadAccount.
    SettingsSandbox::clear();
    f_ = std::make_unique<Fixture>();
}

// Each row gives an entry and the expected name and port. The name is the text before the first
// colon, blanks included. The port is read from the text up to the next colon and must end up
// within 1..65535, otherwise it is 110.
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
    // Only the text between the first and second colon is read as the port, so the result is 31,
    // not 3125.
    QTest::newRow("number ends at second colon") << "host:31:25"
                                                 << "host" << 31;
    QTest::newRow("blanks next to colon stay in the name") << "host : 995"
                                                           << "host " << 995;
    QTest::newRow("leading colon") << ":3125"
                                   << "" << 3125;
    // The blank inside the number is dropped, so "31 25" reads as 3125, unlike the second colon in
    // the row above.
    QTest::newRow("blank inside the number") << "host:31 25"
                                             << "host" << 3125;
    // Fractions are rounded half to even before the range check: 3125.5 becomes 3126 and 3124.5
    // becomes 3124.
    QTest::newRow("half rounds up to even") << "host:3125.5"
                                            << "host" << 3126;
    QTest::newRow("half rounds down to even") << "host:3124.5"
                                              << "host" << 3124;
    // 0.5 rounds to 0, which is below 1, so the port falls back to 110; 1.5 in the next row rounds
    // to 2 and is kept.
    QTest::newRow("0.5 rounds to 0") << "host:0.5"
                                     << "host" << 110;
    QTest::newRow("1.5 rounds to 2") << "host:1.5"
                                     << "host" << 2;
    QTest::newRow("exponent") << "host:3e3"
                              << "host" << 3000;
    // Far above 65535, so the port falls back to 110, as with 65536.
    QTest::newRow("huge number") << "host:99999999999"
                                 << "host" << 110;
}

void TestAccount::splitServerPort() {
    QFETCH(QString, entry);
    QFETCH(QString, server);
    QFETCH(int, port);

    const ServerAddress address = SplitServerPort(entry);
    QCOMPARE(address.name, server);
    QCOMPARE(address.port, port);
}

// With nothing stored, the dialog offers the example server and mailbox names, with no port after
// the server, and an empty password because the keyring holds nothing for that account.
void TestAccount::loadFromEmptyStore() {
    const AccountFields fields = shown();

    QCOMPARE(fields.server, ExampleServerName());
    QVERIFY(!fields.server.contains(QLatin1Char(':')));
    QCOMPARE(fields.mailbox, ExampleMailboxName());
    QCOMPARE(fields.password, QString());
}

// A stored port is shown as ":port" after the server only when it is valid and not 110. Any
// invalid stored value is shown the same way as 110, with no port.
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
    // LoadAccount alone is enough here because this test does not involve the password.
    QCOMPARE(LoadAccount().server, shown);
}

// The spies are attached before Remember, so a signal emitted at once is not missed. QTRY_VERIFY
// then runs the event loop until the keeper has reported exactly once, whether or not the keyring
// kept the password.
Account TestAccount::save(const AccountFields& typed) {
    const Account account = SaveAccount(typed);
    QSignalSpy kept(&f_->passwords, &PasswordKeeper::kept);
    QSignalSpy failed(&f_->passwords, &PasswordKeeper::failed);
    f_->passwords.Remember(AccountKey(account.ServerName, account.ServerPort, account.MailboxName),
                           account.Password);
    // QTRY_VERIFY returns from the enclosing function on failure, so it runs inside a void lambda;
    // save itself has to return an Account.
    [&] { QTRY_VERIFY(kept.size() + failed.size() == 1); }();
    return account;
}

AccountFields TestAccount::shown() {
    AccountFields fields = LoadAccount();
    bool answered = false;
    // Recall asks for the key of the account now in the settings and answers through the callback.
    // An empty optional leaves whatever password LoadAccount already put into fields.
    f_->passwords.Recall(StoredAccountKey(), [&](const std::optional<QString>& kept) {
        answered = true;
        if (kept)
            fields.password = *kept;
    });
    // Waits with the event loop running until the callback has run, whatever the keyring answered.
    [&] { QTRY_VERIFY(answered); }();
    return fields;
}

AccountFields TestAccount::saveAndReload(const AccountFields& typed) {
    save(typed);
    return shown();
}

// The columns hold what is typed, what SaveAccount stores for each setting, and the server text
// shown after reloading. The port is compared as text, so a row with an invalid port expects
// "110".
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
    // Blanks are trimmed from the server and mailbox entries but not from the password, which is
    // stored and shown exactly as typed.
    QTest::newRow("blanks around server and mailbox go, around the password stay")
        << "  pop.example.org:995  "
        << "  anna@example.org  "
        << "  geheim  "
        << "pop.example.org"
        << "995"
        << "anna@example.org"
        << "pop.example.org:995";
    // The blank before the colon stays in the stored name, so the reloaded server reads
    // "pop.example.org :995".
    QTest::newRow("blank before the colon stays") << "pop.example.org : 995"
                                                  << "anna"
                                                  << "geheim"
                                                  << "pop.example.org "
                                                  << "995"
                                                  << "anna"
                                                  << "pop.example.org :995";
    // A tab is not trimmed like a blank; it stays in both the stored name and the shown server.
    QTest::newRow("tabs are no blanks") << "\tpop.example.org"
                                        << "\tanna"
                                        << "geheim"
                                        << "\tpop.example.org"
                                        << "110"
                                        << "\tanna"
                                        << "\tpop.example.org";
    // An empty server with a valid port still shows the port, which gives ":3125".
    QTest::newRow("leading colon") << ":3125"
                                   << "anna"
                                   << "geheim"
                                   << ""
                                   << "3125"
                                   << "anna"
                                   << ":3125";
    // Even with nothing typed, the port is written as 110, and the empty server and mailbox are
    // stored as empty strings rather than left missing.
    QTest::newRow("everything empty") << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "110"
                                      << ""
                                      << "";
    // A password outside Latin-1 must come back unchanged through the keyring and the reload.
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

    const Account account = save({serverEntry, mailboxEntry, password});
    QCOMPARE(account.ServerName, storedServer);
    QCOMPARE(QString::number(account.ServerPort), storedPort);
    QCOMPARE(account.MailboxName, storedMailbox);
    QCOMPARE(account.Password, password);

    // The settings hold the server, port and mailbox, but PASS stays absent. The password sits
    // only in the fake keyring, under the key built from the stored values.
    QCOMPARE(stored(SettingKeys::POP3), storedServer);
    QCOMPARE(stored(SettingKeys::PORT), storedPort);
    QCOMPARE(stored(SettingKeys::MBOX), storedMailbox);
    QCOMPARE(stored(SettingKeys::PASS), Missing);
    QCOMPARE(f_->secrets.passwords.value(
                 AccountKey(storedServer, storedPort.toInt(), storedMailbox), Missing),
             password);

    const AccountFields reloaded = shown();
    QCOMPARE(reloaded.server, shownServer);
    QCOMPARE(reloaded.mailbox, storedMailbox);
    QCOMPARE(reloaded.password, password);
}

// Saving the same account twice overwrites a single keyring entry instead of adding a second one.
// The password text also appears nowhere in the raw settings file.
void TestAccount::samePasswordSavedTwice() {
    const AccountFields typed{QStringLiteral("pop.example.org"), QStringLiteral("anna"),
                              QStringLiteral("Kennwort123")};
    save(typed);
    save(typed);

    QCOMPARE(f_->secrets.passwords.size(), 1);
    QCOMPARE(shown().password, QStringLiteral("Kennwort123"));
    QCOMPARE(stored(SettingKeys::PASS), Missing);
    QVERIFY(!SettingsSandbox::fileContents().contains("Kennwort123"));
}

// The port is part of the account key, so the same server and mailbox on 110 and on 995 keep
// separate passwords.
void TestAccount::passwordsAreKeptPerAccount() {
    save({QStringLiteral("pop.example.org"), QStringLiteral("anna"), QStringLiteral("erstes")});
    save(
        {QStringLiteral("pop.example.org:995"), QStringLiteral("anna"), QStringLiteral("zweites")});
    QCOMPARE(shown().password, QStringLiteral("zweites"));

    // Going back to the first account finds its own password again.
    SaveSettingValue(SettingKeys::PORT, 110);
    // shown looks up StoredAccountKey, so changing only the stored port is enough to reach the
    // first account again.
    QCOMPARE(shown().password, QStringLiteral("erstes"));
}

// A password scrambled into PASS by an older settings file is shown until the next save. The save
// then removes PASS and writes the password to the keyring under port 110, the port used when none
// is stored.
void TestAccount::oldScrambledPasswordMovesToKeyring() {
    SaveSettingValue(SettingKeys::POP3, QStringLiteral("pop.example.org"));
    SaveSettingValue(SettingKeys::MBOX, QStringLiteral("anna"));
    SaveSettingValue(SettingKeys::PASS, ScramblePassword(QStringLiteral("altes"), true));

    const AccountFields before = shown();
    QCOMPARE(before.password, QStringLiteral("altes"));

    save(before);
    QCOMPARE(stored(SettingKeys::PASS), Missing);
    QCOMPARE(f_->secrets.passwords.value(
                 AccountKey(QStringLiteral("pop.example.org"), 110, QStringLiteral("anna"))),
             QStringLiteral("altes"));
    QCOMPARE(shown().password, QStringLiteral("altes"));
}

// When both exist, the keyring's answer replaces the scrambled password that LoadAccount read.
void TestAccount::keyringPasswordWinsOverOldScrambledOne() {
    SaveSettingValue(SettingKeys::POP3, QStringLiteral("pop.example.org"));
    SaveSettingValue(SettingKeys::PORT, 995);
    SaveSettingValue(SettingKeys::MBOX, QStringLiteral("anna"));
    SaveSettingValue(SettingKeys::PASS, ScramblePassword(QStringLiteral("altes"), true));
    f_->secrets.passwords.insert(
        AccountKey(QStringLiteral("pop.example.org"), 995, QStringLiteral("anna")),
        QStringLiteral("neues"));

    QCOMPARE(shown().password, QStringLiteral("neues"));
}

// With the keyring unavailable, an old scrambled password still loads. A save then writes the
// password nowhere: PASS is removed, the keyring stays empty, and the next load shows an empty
// password.
void TestAccount::withoutKeyringNothingIsKept() {
    f_->secrets.mode = FakeSecretStore::Mode::Unavailable;
    SaveSettingValue(SettingKeys::PASS, ScramblePassword(QStringLiteral("altes"), true));

    // An older settings file keeps working where there is no keyring.
    AccountFields typed = shown();
    QCOMPARE(typed.password, QStringLiteral("altes"));

    typed.password = QStringLiteral("Kennwort123");
    QCOMPARE(save(typed).Password, QStringLiteral("Kennwort123"));
    QCOMPARE(stored(SettingKeys::PASS), Missing);
    // MBOX was never set in this test, so the stored value is the example mailbox name that
    // LoadAccount supplied.
    QCOMPARE(stored(SettingKeys::MBOX), ExampleMailboxName());
    QVERIFY(!SettingsSandbox::fileContents().contains("Kennwort123"));
    QVERIFY(f_->secrets.passwords.isEmpty());
    QCOMPARE(shown().password, QString());
}

// How the keeper reports each kind of keyring: the first request's outcome, and whether the
// keyring is asked again.
void TestAccount::keyringAnswers_data() {
    QTest::addColumn<FakeSecretStore::Mode>("mode");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("failure"); // -1 none
    QTest::addColumn<bool>("askedAgain");

    QTest::newRow("answers") << FakeSecretStore::Mode::Answers << true << -1 << true;
    // Unavailable and NoAnswer make the keeper stop asking the keyring. Only after Refused does
    // the next request reach the keyring again.
    QTest::newRow("no keyring") << FakeSecretStore::Mode::Unavailable << false
                                << int(PasswordKeeper::Failure::Unavailable) << false;
    QTest::newRow("refused") << FakeSecretStore::Mode::Refused << false
                             << int(PasswordKeeper::Failure::Refused) << true;
    QTest::newRow("never answers") << FakeSecretStore::Mode::Silent << false
                                   << int(PasswordKeeper::Failure::NoAnswer) << false;
}

void TestAccount::keyringAnswers() {
    QFETCH(FakeSecretStore::Mode, mode);
    QFETCH(bool, kept);
    QFETCH(int, failure);
    QFETCH(bool, askedAgain);

    f_->secrets.mode = mode;
    QSignalSpy keptSpy(&f_->passwords, &PasswordKeeper::kept);
    QSignalSpy failedSpy(&f_->passwords, &PasswordKeeper::failed);
    bool answered = false;
    // Remember and Recall are issued back to back on the same key. A working keyring gives one
    // kept signal; every other mode gives one failed signal per request, which makes two.
    f_->passwords.Remember(QStringLiteral("pop3://anna@host:110"), QStringLiteral("geheim"));
    f_->passwords.Recall(QStringLiteral("pop3://anna@host:110"),
                         [&](const std::optional<QString>&) { answered = true; });
    // Nothing waits for the keyring: both calls have returned before any answer.
    QVERIFY(!answered);
    QTRY_VERIFY(answered);
    QTRY_COMPARE(keptSpy.size() + failedSpy.size(), kept ? 1 : 2);
    QCOMPARE(keptSpy.size(), kept ? 1 : 0);
    if (failure >= 0) {
        QCOMPARE(failedSpy.first().at(0).value<PasswordKeeper::Failure>(),
                 PasswordKeeper::Failure(failure));
        QCOMPARE(failedSpy.first().at(1).toBool(), true); // the first request was the saving
        // The second argument of failed is true for the saving request and false for the reading
        // one.
        QCOMPARE(failedSpy.last().at(1).toBool(), false);
    }

    // Counts the calls that reach the fake store, so a rise shows that the next Recall asked the
    // keyring again; Usable must agree with that.
    const qsizetype callsBefore = f_->secrets.calls.size();
    answered = false;
    f_->passwords.Recall(QStringLiteral("pop3://anna@host:110"),
                         [&](const std::optional<QString>&) { answered = true; });
    QTRY_VERIFY(answered);
    QCOMPARE(f_->secrets.calls.size() > callsBefore, askedAgain);
    QCOMPARE(f_->passwords.Usable(), askedAgain);
}

// A refusal does not make the keeper give up. Once the keyring answers, the next save is kept, and
// its password is read back instead of the refused one.
void TestAccount::keyringIsAskedAgainOnlyAfterARefusal() {
    f_->secrets.mode = FakeSecretStore::Mode::Refused;
    save({QStringLiteral("pop.example.org"), QStringLiteral("anna"), QStringLiteral("erstes")});
    f_->secrets.mode = FakeSecretStore::Mode::Answers;
    save({QStringLiteral("pop.example.org"), QStringLiteral("anna"), QStringLiteral("zweites")});
    QCOMPARE(shown().password, QStringLiteral("zweites"));
}

// Keys must differ whenever the port, server or mailbox differs.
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

// Runs without a GUI application because no test in this file creates a widget.
QTEST_GUILESS_MAIN(TestAccount)
#include "tst_account.moc"
