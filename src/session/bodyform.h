#pragma once

#include <QDialog>

#include <optional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// The preview window: a message's head and first lines, shown read-only as plain text. It
// opens on a readable view (ReadableMessageText: the decoded sender, recipient, subject and
// date, then the first text part of the body decoded); the check box "Original&text" switches
// to the lines as the server sent them (RawViewText) and back. A new text keeps the view chosen.
// It does not block the main window; "&OK" (Alt+O) closes and discards it.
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

    // The raw view of a reply (one character per byte): its bytes as text, nothing else
    // changed.
    static QString RawViewText(const QString& reply);

private:
    void showText();

    QPlainTextEdit* bodyText_;
    QCheckBox* rawView_;
    QPushButton* command1_;
    QString reply_;
    // The raw view is made when it is first asked for: most previews are only read.
    std::optional<QString> raw_;
    QString readable_;
};
