// CR, LF and NUL are refused in the server, mailbox and password wherever they enter: the one
// check that the command line also uses, and the login dialog, which shows values from the
// settings store and the keyring before they are used. A refused "&OK" says which field is
// wrong, keeps the dialog open, stores nothing and starts no log-on.

#include "settings/account.h"
#include "settings/accountinput.h"
#include "settings/loginform.h"
#include "settings/passwordkeeper.h"
#include "settings/passwordscrambler.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/fakeprompts.h"
#include "support/fakesecretstore.h"
#include "support/settingssandbox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using KVSAMMLUNG::SaveSettingValue;

namespace {

// Each entry pairs a row label with characters the check must refuse; CR LF is tested on its own
// besides CR and LF alone.
QList<std::pair<const char*, QString>> BadCharacters() {
    return {{"CR", QStringLiteral("\r")},
            {"LF", QStringLiteral("\n")},
            {"CR LF", QStringLiteral("\r\n")},
            {"NUL", QString(QChar(0))}};
}

// Builds the expected error message for one field label. The tests compare the whole text, so any
// change in wording has to be made here as well.
QString ProblemText(const QString& field) {
    return QStringLiteral("Im Feld \"") + field +
           QStringLiteral("\" steht ein Zeilenumbruch oder ein Nullzeichen. Diese Zeichen sind "
                          "in den Anmeldungsdaten nicht erlaubt.\rBitte entfernen Sie sie - oft "
                          "ist es ein beim Einfügen mitkopierter Zeilenumbruch am Ende.");
}

// The label of each field, as the dialog shows it.
const QStringList FieldLabels{QStringLiteral("POP3-Server"), QStringLiteral("Postfach"),
                              QStringLiteral("Passwort")};
// Object names of the three line edits, in the same order as FieldLabels and as the account lists:
// server, mailbox, password.
const char* const FieldNames[] = {"ServerNameTB", "PostfachNameTB", "PasswortTB"};

// PasswordKeeper is built here from the fake store alone.
struct Fixture {
    FakePrompts prompts;
    FakeSecretStore secrets;
    PasswordKeeper passwords{secrets};
};

} // namespace

class TestAccountInput : public QObject {
    Q_OBJECT

private slots:
    // Only the settings are reset here; each test builds its own local Fixture.
    void init() { SettingsSandbox::clear(); }

    void sharedCheck_data();
    void sharedCheck();
    void dialogRefusesEveryEntryPoint_data();
    void dialogRefusesEveryEntryPoint();
    void dialogAcceptsAfterTheFix();
};

// Valid rows expect an empty problem. Each bad row appends a bad character and a trailing command
// to one field of a valid account, then expects the message naming that field.
void TestAccountInput::sharedCheck_data() {
    QTest::addColumn<QStringList>("account"); // server, mailbox, password
    QTest::addColumn<QString>("problem");
    const QStringList good{QStringLiteral("pop.example.org:995"), QStringLiteral("anna"),
                           QStringLiteral("geheim")};
    QTest::newRow("plain") << good << QString();
    QTest::newRow("umlauts, euro, blanks, tab")
        << QStringList{QStringLiteral(" pop.example.org "), QStringLiteral("jürgen€"),
                       QStringLiteral(" pässwörd€\t")}
        << QString();
    QTest::newRow("all empty") << QStringList{QString(), QString(), QString()} << QString();
    for (const auto& [name, bad] : BadCharacters()) {
        for (int field = 0; field < 3; ++field) {
            QStringList account = good;
            account[field] += bad + QStringLiteral("DELE 1");
            QTest::addRow("%s in %s", name, qPrintable(FieldLabels[field]))
                << account << ProblemText(FieldLabels[field]);
        }
        // When all three fields are bad, only the first one, the server, is named.
        QTest::addRow("%s in all three, the first named", name)
            << QStringList{bad, bad, bad} << ProblemText(FieldLabels[0]);
        // A bad character on its own, with no other text, is refused too.
        QTest::addRow("%s alone as password", name)
            << QStringList{good[0], good[1], bad} << ProblemText(FieldLabels[2]);
    }
}

void TestAccountInput::sharedCheck() {
    QFETCH(QStringList, account);
    QFETCH(QString, problem);
    QCOMPARE(AccountInput::Problem(account[0], account[1], account[2]), problem);
}

// Each bad character enters each field by typing and through the settings store, and enters the
// password alone through the keyring.
void TestAccountInput::dialogRefusesEveryEntryPoint_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("bad");
    for (const auto& [name, bad] : BadCharacters()) {
        for (int field = 0; field < 3; ++field) {
            QTest::addRow("typed, %s in %s", name, qPrintable(FieldLabels[field]))
                << "typed" << field << bad;
            QTest::addRow("settings store, %s in %s", name, qPrintable(FieldLabels[field]))
                << "store" << field << bad;
        }
        QTest::addRow("keyring, %s in Passwort", name) << "keyring" << 2 << bad;
    }
}

void TestAccountInput::dialogRefusesEveryEntryPoint() {
    QFETCH(QString, entry);
    QFETCH(int, field);
    QFETCH(QString, bad);
    QStringList account{QStringLiteral("pop.example.org"), QStringLiteral("anna"),
                        QStringLiteral("geheim")};
    const QString injected = account[field] + bad + QStringLiteral("DELE 1");
    Fixture f;
    SaveSettingValue(SettingKeys::POP3, account[0]);
    SaveSettingValue(SettingKeys::MBOX, account[1]);
    if (entry == QLatin1String("store")) {
        // The password of older versions lies scrambled in the store.
        const QString key = field == 0   ? SettingKeys::POP3
                            : field == 1 ? SettingKeys::MBOX
                                         : SettingKeys::PASS;
        SaveSettingValue(key, field == 2 ? ScramblePassword(injected, true) : injected);
    } else if (entry == QLatin1String("keyring")) {
        // Port 110 is the port in the key because no port is stored in this test.
        f.secrets.passwords.insert(AccountKey(account[0], 110, account[1]), injected);
    }
    // Snapshot of the settings file, compared after the click to show that nothing was written.
    const QByteArray storeBefore = SettingsSandbox::fileContents();

    LoginForm form(f.prompts, f.passwords);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* edit = form.findChild<QLineEdit*>(QString::fromLatin1(FieldNames[field]));
    if (entry == QLatin1String("typed"))
        edit->setText(injected);
    // The dialog shows the value as it came (the keyring's a moment later); only "&OK" refuses
    // it.
    QTRY_COMPARE(edit->text(), injected);
    // Drops the keyring calls made while loading, so the later check sees only calls caused by the
    // click.
    f.secrets.calls.clear();

    // Btn0 is clicked as "&OK". The click must show exactly one error prompt naming the field, and
    // leave the dialog open and not accepted, with the text unchanged.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Btn0")), Qt::LeftButton);
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown.first().icon, Prompts::Icon::Error);
    QCOMPARE(f.prompts.lastText(), ProblemText(FieldLabels[field]));
    QVERIFY(form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(edit->text(), injected);
    // Nothing stored, and no account for a log-on.
    QCOMPARE(SettingsSandbox::fileContents(), storeBefore);
    QCOMPARE(f.secrets.calls, QStringList());
    QVERIFY(!form.account());
}

// The same form accepts once the bad characters are removed. The prompt count stays at the single
// prompt from the first, refused click.
void TestAccountInput::dialogAcceptsAfterTheFix() {
    Fixture f;
    LoginForm form(f.prompts, f.passwords);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* password = form.findChild<QLineEdit*>(QStringLiteral("PasswortTB"));
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("Btn0"));
    form.findChild<QLineEdit*>(QStringLiteral("ServerNameTB"))
        ->setText(QStringLiteral("pop.example.org"));
    password->setText(QStringLiteral("geheim\r\n"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(form.isVisible());

    password->setText(QStringLiteral("geheim"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(f.prompts.shown.size(), 1);
    QVERIFY(form.account());
    QCOMPARE(form.account()->ServerName, QStringLiteral("pop.example.org"));
    QCOMPARE(form.account()->Password, QStringLiteral("geheim"));
}

// Needs a full application because these tests show widgets.
QTEST_MAIN(TestAccountInput)
#include "tst_accountinput.moc"
