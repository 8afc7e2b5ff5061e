#pragma once

#include <QDialog>

class PasswordKeeper;
class Prompts;
class QLineEdit;
class QPushButton;
class Session;

// The small modal dialog in which the user gives server (optionally ":" and a port), mailbox and
// password, and from which a log-on starts. It checks nothing itself. A new one is made for
// every opening, so it always shows the stored account, never the running session's values.
class LoginForm : public QDialog {
    Q_OBJECT
public:
    LoginForm(Session& session, Prompts& prompts, PasswordKeeper& passwords,
              QWidget* parent = nullptr);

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

    Session& session_;
    Prompts& prompts_;
    PasswordKeeper& passwords_;
    QLineEdit* serverNameTB_ = nullptr;
    QLineEdit* postfachNameTB_ = nullptr;
    QLineEdit* passwortTB_ = nullptr;
    QPushButton* btn_[3] = {};
};

// Opens the login dialog modally over parent and returns when it has closed. After "&OK" the
// account has been stored and the log-on started (ConnectSession) before this returns.
void ShowLoginForm(QWidget* parent, Session& session, Prompts& prompts, PasswordKeeper& passwords);
