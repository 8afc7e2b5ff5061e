#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QList>
#include <QPlainTextEdit>

class ProtocolLog;

// Shows the protocol log read-only, in its colours and always as plain text: servers can
// send anything, markup included.
//
// Entries reach the screen in batches: a large mailbox writes hundreds of thousands of them,
// and one document change per batch, at most FlushDelayMs after the first waiting entry, costs
// a fraction of one change per entry. A cut of the log's oldest part redraws the whole text.
class ProtocolLogView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int FlushDelayMs = 50;

    explicit ProtocolLogView(QWidget* parent = nullptr);
    void setLog(ProtocolLog* log);

    // Shows the waiting entries now.
    void flush();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Entry {
        QString text;
        QColor colour;
    };

    void append(const QString& text, const QColor& colour);
    void logRewritten();
    void rebuild();
    void scrollToEnd();

    ProtocolLog* log_ = nullptr;
    QList<Entry> waiting_;
    bool rebuildWaiting_ = false;
    QBasicTimer flushTimer_;
};
