#pragma once

#include "settings/account.h"

#include <QDialog>

#include <optional>

class PasswordKeeper;
class Prompts;
class QLineEdit;
class QPushButton;

// The small modal dialog in which the user gives server (optionally ":" and a port), mailbox and
// password, and from which a log-on starts. It checks nothing itself. A new one is made for
// every opening, so it always shows the stored account, never the running session's values.
// It opens at once; the kept password is filled in when the keyring answers, unless the user
// has typed in the password field by then.
class LoginForm : public QDialog {
    Q_OBJECT
public:
    LoginForm(Prompts& prompts, PasswordKeeper& passwords, QWidget* parent = nullptr);

    // The account taken over by "&OK"; nothing before that or after "&Abbruch".
    const std::optional<Account>& account() const { return account_; }

    // The client area, in twips.
    static constexpr int ClientWidth = 4695;
    static constexpr int ClientHeight = 2415;

    // The text of the "&Zusatzinfo" box: five paragraphs separated by two carriage returns.
    static QString ZusatzinfoText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    QPushButton* addButton(int index, const QString& caption, int left);
    void ButtonClicked(int index);

    Prompts& prompts_;
    PasswordKeeper& passwords_;
    QLineEdit* serverNameTB_ = nullptr;
    QLineEdit* postfachNameTB_ = nullptr;
    QLineEdit* passwortTB_ = nullptr;
    QPushButton* btn_[3] = {};
    std::optional<Account> account_;
};

// Opens the login dialog modally over parent and returns when it has closed: after "&OK" with
// the account, which has been stored (its password handed to the keyring), otherwise nothing.
std::optional<Account> ShowLoginForm(QWidget* parent, Prompts& prompts, PasswordKeeper& passwords);
