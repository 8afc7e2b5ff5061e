/*
 * Builds the login dialog at fixed twip positions and fills it from the stored account, then
 * asynchronously from the keyring. Enter and Escape are turned into field steps and button
 * presses. On OK the fields are checked and stored through SaveAccount, and the password is handed
 * to PasswordKeeper before the dialog closes; the dialog does not wait for the keyring.
 */
#include "settings/loginform.h"

#include "settings/accountinput.h"
#include "settings/formplacement.h"
#include "settings/passwordkeeper.h"
#include "util/programname.h"
#include "util/prompts.h"
#include "util/twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <limits>

namespace {

bool isEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

LoginForm::LoginForm(Prompts& prompts, PasswordKeeper& passwords, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
    , prompts_(prompts)
    , passwords_(passwords) {
    setObjectName(QStringLiteral("LoginForm"));
    setFixedSize(TwipsToPixels(ClientWidth), TwipsToPixels(ClientHeight));
    createControls();

    setWindowTitle(ProgramName() + QStringLiteral(": Anmeldungsdaten"));
    // The password shown first is the settings store's old scrambled value, if any. setText leaves
    // the field unmodified, so the keyring's answer may still replace it.
    const AccountFields stored = LoadAccount();
    serverNameTB_->setText(stored.server);
    postfachNameTB_->setText(stored.mailbox);
    passwortTB_->setText(stored.password);
    // The QPointer makes a keyring answer that arrives after the dialog is gone do nothing; a
    // password the user has already edited is kept.
    QPointer<QLineEdit> field = passwortTB_;
    passwords_.Recall(StoredAccountKey(), [field](const std::optional<QString>& kept) {
        if (field && kept && !field->isModified())
            field->setText(*kept);
    });

    serverNameTB_->setFocus();
    KVSAMMLUNG::CenterForm(this);
}

void LoginForm::createControls() {
    // Labels are plain text at a fixed left edge, each sharing its row's top with its field.
    const auto addLabel = [this](int index, const QString& caption, int top) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("Label1_") + QString::number(index));
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(TwipsRect(120, top, 1575, 315));
    };
    const auto addField = [this](const char* name, int top) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(name));
        field->setGeometry(TwipsRect(1680, top, 2895, 315));
        // Lifts QLineEdit's default length limit, so long values are not cut off silently.
        field->setMaxLength(std::numeric_limits<int>::max());
        // Enter in each field is handled by eventFilter.
        field->installEventFilter(this);
        return field;
    };

    addLabel(0, QStringLiteral("POP3-Server"), 180);
    serverNameTB_ = addField("ServerNameTB", 180);
    addLabel(1, QStringLiteral("Postfach"), 780);
    postfachNameTB_ = addField("PostfachNameTB", 780);
    addLabel(2, QStringLiteral("Passwort"), 1260);
    passwortTB_ = addField("PasswortTB", 1260);
    passwortTB_->setEchoMode(QLineEdit::Password);
    passwortTB_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    btn_[0] = addButton(0, QStringLiteral("&OK"), 3480);
    btn_[1] = addButton(1, QStringLiteral("&Abbruch"), 2280);
    btn_[2] = addButton(2, QStringLiteral("&Zusatzinfo"), 120);

    // Each widget is chained to the next: the three fields first, then the buttons from right to
    // left, since OK sits at 3480 twips, Abbruch at 2280 and Zusatzinfo at 120.
    QWidget* const order[] = {serverNameTB_, postfachNameTB_, passwortTB_,
                              btn_[0],       btn_[1],         btn_[2]};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QPushButton* LoginForm::addButton(int index, const QString& caption, int left) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QStringLiteral("Btn") + QString::number(index));
    button->setGeometry(TwipsRect(left, 1860, 1095, 435));
    // No button is the default: Enter in a field must never log on by itself.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, [this, index] { ButtonClicked(index); });
    return button;
}

bool LoginForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent*>(event)))
        return QDialog::eventFilter(watched, event);

    // Enter walks from field to field and on to "&OK" without pressing it; on a button it
    // presses that button, which Qt does only for default buttons.
    if (watched == serverNameTB_)
        postfachNameTB_->setFocus(Qt::OtherFocusReason);
    else if (watched == postfachNameTB_)
        passwortTB_->setFocus(Qt::OtherFocusReason);
    else if (watched == passwortTB_)
        btn_[0]->setFocus(Qt::OtherFocusReason);
    else if (auto* button = qobject_cast<QPushButton*>(watched))
        button->click();
    else
        return QDialog::eventFilter(watched, event);
    // Consumed, so the dialog's own Enter handling never runs.
    return true;
}

void LoginForm::keyPressEvent(QKeyEvent* event) {
    // Escape does what "Abbruch" does, from any field or button.
    if (event->key() == Qt::Key_Escape) {
        // Accepted and routed through the same path as the Abbruch button, which rejects the
        // dialog.
        event->accept();
        ButtonClicked(1);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Indices follow btn_: 0 is OK, 1 Abbruch, 2 Zusatzinfo; any other value does nothing.
void LoginForm::ButtonClicked(int index) {
    switch (index) {
    case 0:
        // Values loaded from the store or the keyring pass here too before they are used.
        if (const QString problem = AccountInput::Problem(
                serverNameTB_->text(), postfachNameTB_->text(), passwortTB_->text());
            !problem.isEmpty()) {
            // The dialog stays open after the message, so the user can correct the field.
            prompts_.show(Prompts::Icon::Error, problem, Prompts::Buttons::Ok);
            break;
        }
        // SaveAccount trims server and mailbox and splits off the port, so the keyring key is
        // built from the saved account rather than the raw text; for example "host:995 " becomes
        // server "host" with port 995.
        account_ =
            SaveAccount({serverNameTB_->text(), postfachNameTB_->text(), passwortTB_->text()});
        // Remember returns at once. Success or failure is reported later through the keeper's
        // signals, possibly after the dialog has closed.
        passwords_.Remember(
            AccountKey(account_->ServerName, account_->ServerPort, account_->MailboxName),
            account_->Password);
        accept();
        break;
    case 1:
        reject();
        break;
    case 2:
        prompts_.show(Prompts::Icon::Information, ZusatzinfoText(), Prompts::Buttons::Ok);
        break;
    default:
        break;
    }
}

QString LoginForm::ZusatzinfoText() {
    // Paragraphs are separated by two carriage returns; the examples append ports to the example
    // server name shown before anything is stored.
    const QString paragraphBreak = QStringLiteral("\r\r");
    return QStringLiteral("Zusatzinfo:") + paragraphBreak +
           QStringLiteral("Normalerweise verläuft die Kommunikation zwischen POP3-Client und "
                          "Server über den Port 110, auf den das Programm auch standardmäßig "
                          "eingestellt ist.") +
           paragraphBreak +
           QStringLiteral("Nichtsdestotrotz können Sie Ihr Mailkonto (falls nötig) auch über "
                          "einen anderen Port ansteuern. Geben Sie direkt nach dem Server-Namen "
                          "einen Doppelpunkt ein, gefolgt von der zu verwendenden Portnummer.") +
           paragraphBreak + QStringLiteral("Hier ein Beispiel für den Port 3125:") +
           paragraphBreak + ExampleServerName() + QStringLiteral(":3125") + paragraphBreak +
           QStringLiteral("Empfohlen ist der Port 995: Über ihn ist die Verbindung von Anfang "
                          "an verschlüsselt (TLS), so dass niemand unterwegs Ihr Passwort oder "
                          "Ihre Nachrichten mitlesen kann. Bietet der Server auf Port 110 "
                          "Verschlüsselung an (STLS), nutzt das Programm sie dort ebenfalls; "
                          "sonst fragt es, bevor das Passwort unverschlüsselt gesendet wird. "
                          "Beispiel: ") +
           ExampleServerName() + QStringLiteral(":995");
}

std::optional<Account> ShowLoginForm(QWidget* parent, Prompts& prompts, PasswordKeeper& passwords) {
    // A fresh dialog is made each time. exec() blocks until it closes, and account() is set only
    // on the OK path, so Abbruch, Escape or the close button yield nothing.
    LoginForm form(prompts, passwords, parent);
    form.exec();
    return form.account();
}
