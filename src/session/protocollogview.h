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
// a fraction of one change per entry. A cut of the log's oldest part removes that part from
// the document and puts the notice in its place; the rest of the document stays.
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
        QString text; // as the log holds it
        QColor colour;
    };

    void append(const QString& text, const QColor& colour);
    void logCut(int removed, const QString& notice, const QColor& colour);
    void rebuild();
    void scrollToEnd();

    ProtocolLog* log_ = nullptr;
    // What the document shows, entry by entry, as the log holds it: a cut is mapped onto the
    // document through it. Together with waiting_ it is never longer than the log.
    QList<Entry> shown_;
    QList<Entry> waiting_;
    QBasicTimer flushTimer_;
};
