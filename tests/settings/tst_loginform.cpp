/*
 * Drives the log-on dialog as a user would, through ShowLoginForm, checking its layout, its
 * keyboard handling, what it stores and what it gives back. Each test starts from an empty
 * settings sandbox and a new Fixture, whose fake prompts record message boxes and whose fake
 * secret store keeps passwords in memory and logs its calls, with PasswordKeeper on top. runDialog
 * queues the test's actions to run inside the dialog's modal loop and closes the dialog
 * afterwards, so values captured inside are checked once ShowLoginForm returns. Settings hold
 * server, port and mailbox, and the password goes to the secret store under the key from
 * AccountKey.
 */
#include "settings/account.h"
#include "settings/loginform.h"
#include "settings/passwordkeeper.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/designgeometry.h"
#include "support/fakeprompts.h"
#include "support/fakesecretstore.h"
#include "support/settingssandbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using KVSAMMLUNG::GetSettingValue;
using KVSAMMLUNG::SaveSettingValue;

namespace {

// Message boxes and a keyring in memory.
struct Fixture {
    FakePrompts prompts;
    FakeSecretStore secrets;
    // Declared after secrets, so secrets is built first and outlives the keeper that refers to it.
    PasswordKeeper passwords{secrets};
};

// Controls are found by object name, the same names the design rows list.
template <typename T> T* child(QWidget* form, const char* name) {
    return form->findChild<T*>(QString::fromLatin1(name));
}

QLineEdit* field(QWidget* form, const char* name) {
    return child<QLineEdit>(form, name);
}

// Buttons are named Btn0 to Btn2: 0 is OK, 1 is Abbruch and 2 is Zusatzinfo, as the design rows
// show.
QPushButton* button(QWidget* form, int index) {
    return form->findChild<QPushButton*>(QStringLiteral("Btn") + QString::number(index));
}

// Server, mailbox and password texts, in that order, for comparing the whole dialog contents at
// once.
QStringList fieldTexts(QWidget* form) {
    return {field(form, "ServerNameTB")->text(), field(form, "PostfachNameTB")->text(),
            field(form, "PasswortTB")->text()};
}

void typeAccount(QWidget* form, const QString& server, const QString& mailbox,
                 const QString& password) {
    field(form, "ServerNameTB")->setText(server);
    field(form, "PostfachNameTB")->setText(mailbox);
    field(form, "PasswortTB")->setText(password);
}

// Seeds the settings directly, without the dialog, with the port as a separate number.
void storeAccount(const QString& server, int port, const QString& mailbox) {
    SaveSettingValue(SettingKeys::POP3, server);
    SaveSettingValue(SettingKeys::PORT, port);
    SaveSettingValue(SettingKeys::MBOX, mailbox);
}

} // namespace

class TestLoginForm : public QObject {
    Q_OBJECT

private slots:
    void init();

    void controlsAtDesignGeometry_data();
    void controlsAtDesignGeometry();
    void fixedDialogWithoutDefaultButton();
    void tabOrder();
    void passwordIsMasked();
    void opensWithStoredAccountAndFocusOnServer();
    void enterWalksToOkAndThenLogsOn_data();
    void enterWalksToOkAndThenLogsOn();
    void otherKeysReachTheField();
    void okStoresAndGivesTheAccount();
    void keyringThatNeverAnswersDelaysNothing();
    void lateKeyringAnswerFillsOnlyAnUntouchedPassword_data();
    void lateKeyringAnswerFillsOnlyAnUntouchedPassword();
    void closingWithoutOkChangesNothing_data();
    void closingWithoutOkChangesNothing();
    void zusatzinfoExplainsThePort();
    void reopeningShowsTheStoredAccount();

private:
    // Opens the dialog as the main window's log-on button does and runs act on it once it is
    // up and active. Whatever act does, the dialog is closed afterwards, so a failed check
    // cannot leave the test hanging in the modal loop. False when the dialog never came up.
    // The account the dialog gave goes to account, when given.
    bool runDialog(const std::function<void(QWidget*)>& act,
                   std::optional<Account>* account = nullptr);

    // Rebuilt by init for every test and data row.
    std::unique_ptr<Fixture> f_;
};

void TestLoginForm::init() {
    SettingsSandbox::clear();
    f_ = std::make_unique<Fixture>();
}

bool TestLoginForm::runDialog(const std::function<void(QWidget*)>& act,
                              std::optional<Account>* account) {
    bool ran = false;
    // The zero timer fires from within the modal loop that ShowLoginForm runs below, so the active
    // modal widget is then the dialog.
    QTimer::singleShot(0, this, [&] {
        QWidget* form = QApplication::activeModalWidget();
        // No modal widget means the dialog never came up, and ran stays false.
        if (!form)
            return;
        // Set up before any check, so the dialog is rejected even when act returns early from a
        // failed QCOMPARE, which only leaves the lambda.
        const auto closeAnyway = qScopeGuard([form] {
            if (form->isVisible())
                static_cast<QDialog*>(form)->reject();
        });
        // Another modal widget, or one that never becomes active, skips act; the key clicks in act
        // need the dialog active.
        if (form->objectName() != QLatin1String("LoginForm") || !QTest::qWaitForWindowActive(form))
            return;
        ran = true;
        act(form);
    });
    // Blocks until the dialog closes. By then the timer has run and ran holds its result.
    const std::optional<Account> given = ShowLoginForm(nullptr, f_->prompts, f_->passwords);
    if (account)
        *account = given;
    return ran;
}

void TestLoginForm::controlsAtDesignGeometry_data() {
    // Each row names a control, its parent and its left, top, width and height, plus the caption
    // it must show.
    AddDesignGeometryColumns();
    QTest::addColumn<QString>("caption");

    // Every control sits in the dialog itself.
    const auto row = [](const char* name, const char* caption, int l, int t, int w, int h) {
        AddDesignGeometryRow(name, "LoginForm", l, t, w, h) << QString::fromUtf8(caption);
    };
    row("Label1_0", "POP3-Server", 120, 180, 1575, 315);
    // Line edits get an empty caption, which goes unchecked because they are neither labels nor
    // buttons.
    row("ServerNameTB", "", 1680, 180, 2895, 315);
    row("Label1_1", "Postfach", 120, 780, 1575, 315);
    row("PostfachNameTB", "", 1680, 780, 2895, 315);
    row("Label1_2", "Passwort", 120, 1260, 1575, 315);
    row("PasswortTB", "", 1680, 1260, 2895, 315);
    row("Btn0", "&OK", 3480, 1860, 1095, 435);
    row("Btn1", "&Abbruch", 2280, 1860, 1095, 435);
    row("Btn2", "&Zusatzinfo", 120, 1860, 1095, 435);
}

void TestLoginForm::controlsAtDesignGeometry() {
    QFETCH(QString, caption);

    LoginForm form(f_->prompts, f_->passwords);
    // A null widget ends the row without the parent or caption checks.
    QWidget* widget = CheckDesignGeometry(form);
    if (!widget)
        return;
    // The control must be a direct child of the dialog, with no container in between.
    QCOMPARE(widget->parentWidget(), &form);
    if (auto* label = qobject_cast<QLabel*>(widget))
        QCOMPARE(label->text(), caption);
    if (auto* b = qobject_cast<QPushButton*>(widget))
        QCOMPARE(b->text(), caption);
}

void TestLoginForm::fixedDialogWithoutDefaultButton() {
    LoginForm form(f_->prompts, f_->passwords);
    QCOMPARE(form.windowTitle(), QStringLiteral("Boxfeger: Anmeldungsdaten"));
    // Equal minimum and maximum sizes make the dialog fixed at 313 x 161 pixels.
    QCOMPARE(form.minimumSize(), QSize(313, 161));
    QCOMPARE(form.maximumSize(), QSize(313, 161));
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    // No button may be default or auto-default, so Return never presses one on its own;
    // enterWalksToOkAndThenLogsOn shows what Return does instead.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!button(&form, i)->isDefault());
        QVERIFY(!button(&form, i)->autoDefault());
    }
    // QLineEdit allows 32767 characters by default; the server field must have that limit raised
    // to the largest int.
    QCOMPARE(field(&form, "ServerNameTB")->maxLength(), std::numeric_limits<int>::max());
}

void TestLoginForm::tabOrder() {
    LoginForm form(f_->prompts, f_->passwords);
    QStringList order;
    QWidget* w = field(&form, "ServerNameTB");
    // Walks the whole focus chain once, round to the server field again, keeping only widgets that
    // take focus by Tab, so the labels drop out.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != field(&form, "ServerNameTB"));
    QCOMPARE(order,
             QStringList({"ServerNameTB", "PostfachNameTB", "PasswortTB", "Btn0", "Btn1", "Btn2"}));
}

void TestLoginForm::passwordIsMasked() {
    LoginForm form(f_->prompts, f_->passwords);
    QLineEdit* password = field(&form, "PasswortTB");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(field(&form, "ServerNameTB")->echoMode(), QLineEdit::Normal);
    // The masking character comes from the style, so it is asked for with an option set up from
    // the field itself.
    QStyleOptionFrame option;
    option.initFrom(password);
    QCOMPARE(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, password),
             int('*'));
}

void TestLoginForm::opensWithStoredAccountAndFocusOnServer() {
    storeAccount(QStringLiteral("pop.example.org"), 3125, QStringLiteral("anna"));
    // The blanks around the password must survive the round trip through the keeper.
    f_->secrets.passwords.insert(
        AccountKey(QStringLiteral("pop.example.org"), 3125, QStringLiteral("anna")),
        QStringLiteral(" geheim "));

    QStringList shown;
    QWidget* focus = nullptr;
    QVERIFY(runDialog([&](QWidget* form) {
        focus = QApplication::focusWidget();
        QCOMPARE(focus, field(form, "ServerNameTB"));
        // The password arrives from the keeper after the dialog is up, so the check retries until
        // it shows.
        QTRY_COMPARE(field(form, "PasswortTB")->text(), QStringLiteral(" geheim "));
        shown = fieldTexts(form);
    }));
    // A port other than 110 is shown joined to the server name, here 3125.
    QCOMPARE(shown, QStringList({"pop.example.org:3125", "anna", " geheim "}));
}

void TestLoginForm::enterWalksToOkAndThenLogsOn_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
}

void TestLoginForm::enterWalksToOkAndThenLogsOn() {
    QFETCH(int, key);
    const auto enter = [key] {
        // Key_Enter is sent with the keypad modifier, as the numeric keypad sends it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    };

    bool stillOpenAfterThree = false;
    bool closedAfterFour = false;
    QString storedAfterThree;
    std::optional<Account> account;
    QVERIFY(runDialog(
        [&](QWidget* form) {
            typeAccount(form, QStringLiteral("pop.example.org:995"), QStringLiteral("anna"),
                        QStringLiteral("geheim"));
            enter();
            QCOMPARE(QApplication::focusWidget(), field(form, "PostfachNameTB"));
            enter();
            QCOMPARE(QApplication::focusWidget(), field(form, "PasswortTB"));
            // The third press leaves the password field for OK, and still nothing is stored.
            enter();
            QCOMPARE(QApplication::focusWidget(), button(form, 0));
            // Nothing was typed into the fields by the three presses.
            QCOMPARE(fieldTexts(form), QStringList({"pop.example.org:995", "anna", "geheim"}));
            stillOpenAfterThree = form->isVisible();
            storedAfterThree = GetSettingValue(SettingKeys::POP3, QStringLiteral("<none>"));
            // Only the fourth press, with focus on OK, closes the dialog and stores the account.
            enter();
            closedAfterFour = !form->isVisible();
        },
        &account));
    // A QCOMPARE that failed inside the dialog only returned from the lambda. Stopping here keeps
    // the flags it left unset from raising further failures.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(stillOpenAfterThree);
    QCOMPARE(storedAfterThree, QStringLiteral("<none>"));
    QVERIFY(closedAfterFour);
    QVERIFY(account);
    QCOMPARE(account->ServerName, QStringLiteral("pop.example.org"));
    // The port typed after the colon is split off into ServerPort.
    QCOMPARE(account->ServerPort, 995);
}

void TestLoginForm::otherKeysReachTheField() {
    QVERIFY(runDialog([&](QWidget* form) {
        QLineEdit* server = field(form, "ServerNameTB");
        server->clear();
        // Letters and the colon are typed into the field as usual, and focus does not move.
        QTest::keyClicks(server, QStringLiteral("pop:1"));
        QCOMPARE(server->text(), QStringLiteral("pop:1"));
        QCOMPARE(QApplication::focusWidget(), server);
    }));
}

void TestLoginForm::okStoresAndGivesTheAccount() {
    bool closed = false;
    std::optional<Account> account;
    QVERIFY(runDialog(
        [&](QWidget* form) {
            // Blanks around server and mailbox are trimmed, while the password is kept as typed.
            typeAccount(form, QStringLiteral(" pop.example.org:40000 "), QStringLiteral(" anna "),
                        QStringLiteral(" geheim "));
            QTest::mouseClick(button(form, 0), Qt::LeftButton);
            closed = !form->isVisible();
        },
        &account));
    QVERIFY(closed);

    QVERIFY(account);
    QCOMPARE(account->ServerName, QStringLiteral("pop.example.org"));
    QCOMPARE(account->ServerPort, 40000);
    QCOMPARE(account->MailboxName, QStringLiteral("anna"));
    QCOMPARE(account->Password, QStringLiteral(" geheim "));

    QCOMPARE(GetSettingValue(SettingKeys::POP3, QString()), QStringLiteral("pop.example.org"));
    QCOMPARE(GetSettingValue(SettingKeys::PORT, QString()), QStringLiteral("40000"));
    QCOMPARE(GetSettingValue(SettingKeys::MBOX, QString()), QStringLiteral("anna"));
    // No PASS key may be written, so the default comes back, and the file holds no trace of the
    // password.
    QCOMPARE(GetSettingValue(SettingKeys::PASS, QStringLiteral("none")), QStringLiteral("none"));
    QVERIFY(!SettingsSandbox::fileContents().contains("geheim"));
    const QString key =
        AccountKey(QStringLiteral("pop.example.org"), 40000, QStringLiteral("anna"));
    // The keeper writes to the fake store asynchronously, so this retries until the password
    // arrives under the account's key.
    QTRY_COMPARE(f_->secrets.passwords.value(key), QStringLiteral(" geheim "));
}

// A keyring that never answers: the dialog opens with what the settings hold and gives the
// account at once, long before the keeper gives up on the keyring.
void TestLoginForm::keyringThatNeverAnswersDelaysNothing() {
    f_->secrets.mode = FakeSecretStore::Mode::Silent;
    storeAccount(QStringLiteral("pop.example.org"), 110, QStringLiteral("anna"));
    QElapsedTimer clock;
    clock.start();
    QStringList shown;
    std::optional<Account> account;
    QVERIFY(runDialog(
        [&](QWidget* form) {
            shown = fieldTexts(form);
            typeAccount(form, QStringLiteral("pop.example.org"), QStringLiteral("anna"),
                        QStringLiteral("geheim"));
            QTest::mouseClick(button(form, 0), Qt::LeftButton);
        },
        &account));
    // The bound is half the keeper's no-answer time, so waiting out that timeout even once fails
    // the check. The elapsed milliseconds are printed when it does.
    QVERIFY2(clock.elapsed() < PasswordKeeper::DefaultNoAnswerMs / 2,
             qPrintable(QString::number(clock.elapsed())));
    // The password field stays empty, and port 110 is not shown after the server name.
    QCOMPARE(shown, QStringList({"pop.example.org", "anna", ""}));
    QVERIFY(account);
    QCOMPARE(account->Password, QStringLiteral("geheim"));
    QCOMPARE(f_->secrets.calls, QStringList({"read pop3://anna@pop.example.org:110",
                                             "write pop3://anna@pop.example.org:110"}));
}

void TestLoginForm::lateKeyringAnswerFillsOnlyAnUntouchedPassword_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("untouched") << QString() << "aus dem Schlüsselbund";
    QTest::newRow("typed before the answer") << "getippt"
                                             << "getippt";
}

void TestLoginForm::lateKeyringAnswerFillsOnlyAnUntouchedPassword() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // Held mode keeps the read pending until answerHeld releases it, so the answer arrives while
    // the dialog is open.
    f_->secrets.mode = FakeSecretStore::Mode::Held;
    storeAccount(QStringLiteral("pop.example.org"), 110, QStringLiteral("anna"));
    f_->secrets.passwords.insert(
        AccountKey(QStringLiteral("pop.example.org"), 110, QStringLiteral("anna")),
        QStringLiteral("aus dem Schlüsselbund"));

    QString before;
    QString after;
    QVERIFY(runDialog([&](QWidget* form) {
        QLineEdit* password = field(form, "PasswortTB");
        before = password->text();
        // Only the row with typed text types into the field; the other row leaves it untouched.
        if (!typed.isEmpty())
            QTest::keyClicks(password, typed);
        // Releases the held answer: an untouched field takes the keyring's password, while a field
        // the user typed into keeps the typed text.
        f_->secrets.answerHeld();
        after = password->text();
    }));
    QCOMPARE(before, QString());
    QCOMPARE(after, shown);
}

namespace {
// Carried through an int column and cast back in the test.
enum class CloseBy { Abbruch, CloseBox, EscapeInField, EscapeOnButton };
}

void TestLoginForm::closingWithoutOkChangesNothing_data() {
    QTest::addColumn<int>("by");
    QTest::newRow("Abbruch") << int(CloseBy::Abbruch);
    QTest::newRow("close box") << int(CloseBy::CloseBox);
    // Escape does what "Abbruch" does.
    QTest::newRow("Escape in a field") << int(CloseBy::EscapeInField);
    QTest::newRow("Escape on a button") << int(CloseBy::EscapeOnButton);
}

void TestLoginForm::closingWithoutOkChangesNothing() {
    QFETCH(int, by);

    bool closed = false;
    std::optional<Account> account;
    QVERIFY(runDialog(
        [&](QWidget* form) {
            typeAccount(form, QStringLiteral("pop.example.org:995"), QStringLiteral("anna"),
                        QStringLiteral("geheim"));
            switch (CloseBy(by)) {
            case CloseBy::Abbruch:
                QTest::mouseClick(button(form, 1), Qt::LeftButton);
                break;
            case CloseBy::CloseBox:
                // close() goes the way the title bar's close box does.
                form->close();
                break;
            case CloseBy::EscapeInField:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case CloseBy::EscapeOnButton:
                // Focus moves to the Zusatzinfo button first, so Escape is tried away from the
                // fields.
                button(form, 2)->setFocus();
                QTest::keyClick(button(form, 2), Qt::Key_Escape);
                break;
            }
            closed = !form->isVisible();
        },
        &account));
    QVERIFY(closed);
    QVERIFY(!account);
    // Nothing may be stored: no settings keys at all, no password and not even an attempted write
    // to the secret store.
    QVERIFY(SettingsSandbox::openStore().allKeys().isEmpty());
    QVERIFY(f_->secrets.passwords.isEmpty());
    QVERIFY(f_->secrets.calls.filter(QStringLiteral("write")).isEmpty());
}

void TestLoginForm::zusatzinfoExplainsThePort() {
    QStringList before;
    QStringList after;
    bool open = false;
    QVERIFY(runDialog([&](QWidget* form) {
        typeAccount(form, QStringLiteral("pop.example.org"), QStringLiteral("anna"),
                    QStringLiteral("geheim"));
        before = fieldTexts(form);
        // Two boxes are expected in all, one from this click and one from Alt+Z.
        QTest::mouseClick(button(form, 2), Qt::LeftButton);
        // The access key does the same (the button animates its press first).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::AltModifier);
        // Waits for the second box, which comes only after the animated press.
        QTRY_COMPARE(f_->prompts.shown.size(), 2);
        after = fieldTexts(form);
        open = form->isVisible();
    }));
    QVERIFY(open);
    // Showing the info leaves every field as it was and stores nothing.
    QCOMPARE(after, before);
    QVERIFY(SettingsSandbox::openStore().allKeys().isEmpty());

    QCOMPARE(f_->prompts.shown.size(), 2);
    const FakePrompts::Shown& box = f_->prompts.shown.first();
    QCOMPARE(box.icon, Prompts::Icon::Information);
    QCOMPARE(box.buttons, Prompts::Buttons::Ok);
    // Paragraphs are separated by two carriage returns, and the text holds no line feed at all.
    const QStringList paragraphs = box.text.split(QStringLiteral("\r\r"));
    QCOMPARE(paragraphs.size(), 6);
    QCOMPARE(paragraphs[0], QStringLiteral("Zusatzinfo:"));
    QCOMPARE(paragraphs[1],
             QStringLiteral("Normalerweise verläuft die Kommunikation zwischen POP3-Client und "
                            "Server über den Port 110, auf den das Programm auch "
                            "standardmäßig eingestellt ist."));
    QCOMPARE(paragraphs[2],
             QStringLiteral("Nichtsdestotrotz können Sie Ihr Mailkonto (falls nötig) auch über "
                            "einen anderen Port ansteuern. Geben Sie direkt nach dem "
                            "Server-Namen einen Doppelpunkt ein, gefolgt von der zu "
                            "verwendenden Portnummer."));
    QCOMPARE(paragraphs[3], QStringLiteral("Hier ein Beispiel für den Port 3125:"));
    QCOMPARE(paragraphs[4], QStringLiteral("pop3.example.com:3125"));
    QCOMPARE(paragraphs[5],
             QStringLiteral("Empfohlen ist der Port 995: Über ihn ist die Verbindung von Anfang "
                            "an verschlüsselt (TLS), so dass niemand unterwegs Ihr Passwort oder "
                            "Ihre Nachrichten mitlesen kann. Bietet der Server auf Port 110 "
                            "Verschlüsselung an (STLS), nutzt das Programm sie dort ebenfalls; "
                            "sonst fragt es, bevor das Passwort unverschlüsselt gesendet wird. "
                            "Beispiel: pop3.example.com:995"));
    QVERIFY(!box.text.contains(QLatin1Char('\n')));
}

void TestLoginForm::reopeningShowsTheStoredAccount() {
    // The first run stores an account with OK.
    QVERIFY(runDialog([&](QWidget* form) {
        typeAccount(form, QStringLiteral("pop.example.org:110"), QStringLiteral("anna"),
                    QStringLiteral("geheim"));
        QTest::mouseClick(button(form, 0), Qt::LeftButton);
    }));
    // The second run types other values but cancels with Abbruch, which must not overwrite the
    // stored ones.
    QVERIFY(runDialog([&](QWidget* form) {
        typeAccount(form, QStringLiteral("anders:995"), QStringLiteral("bert"),
                    QStringLiteral("falsch"));
        QTest::mouseClick(button(form, 1), Qt::LeftButton);
    }));
    QStringList shown;
    QVERIFY(runDialog([&](QWidget* form) {
        // The third run shows the first run's account, and its password comes from the keeper
        // after opening.
        QTRY_COMPARE(field(form, "PasswortTB")->text(), QStringLiteral("geheim"));
        shown = fieldTexts(form);
    }));
    // Port 110, though typed explicitly, is shown without the colon suffix.
    QCOMPARE(shown, QStringList({"pop.example.org", "anna", "geheim"}));
}

QTEST_MAIN(TestLoginForm)
#include "tst_loginform.moc"
