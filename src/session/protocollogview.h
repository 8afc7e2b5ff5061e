#pragma once

#include <QPlainTextEdit>

class ProtocolLog;

// Shows the protocol log read-only, in its colours and always as plain text: servers can
// send anything, markup included.
class ProtocolLogView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ProtocolLogView(QWidget* parent = nullptr);
    void setLog(ProtocolLog* log);

private:
    void append(const QString& text, const QColor& colour);
    void rebuild();

    ProtocolLog* log_ = nullptr;
};
