#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// The preview window: a message's head and first lines, shown read-only as plain text. It
// opens on a readable view (ReadableMessageText: the decoded sender, recipient, subject and
// date, then the first text part of the body decoded); the check box "&Originaltext" switches
// to the lines exactly as the server sent them and back. A new text keeps the view chosen. It
// does not block the main window; "&OK" closes and discards it.
class BodyForm : public QDialog {
    Q_OBJECT
public:
    explicit BodyForm(QWidget* parent = nullptr);

    // Replaces the text: the server's reply as it arrived, one character per byte.
    void setBodyText(const QString& reply);
    // What the window shows now; CR LF line ends are shown as line breaks.
    QString bodyText() const;

    bool showsRawText() const;
    void setShowsRawText(bool raw);

private:
    void showText();

    QPlainTextEdit* bodyText_;
    QCheckBox* rawView_;
    QPushButton* command1_;
    QString reply_;
    QString readable_;
};
