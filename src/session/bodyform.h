#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The preview window: a message's head and first lines exactly as the server sent them, shown
// read-only as plain text. It does not block the main window; "&OK" closes and discards it.
class BodyForm : public QDialog {
    Q_OBJECT
public:
    explicit BodyForm(QWidget* parent = nullptr);

    // Replaces the text; CR LF line ends are shown as line breaks.
    void setBodyText(const QString& text);
    QString bodyText() const;

private:
    QPlainTextEdit* bodyText_;
    QPushButton* command1_;
};
