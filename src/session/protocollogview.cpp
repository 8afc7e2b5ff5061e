#include "session/protocollogview.h"

#include "session/protocollog.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTimerEvent>

ProtocolLogView::ProtocolLogView(QWidget* parent)
    : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void ProtocolLogView::setLog(ProtocolLog* log) {
    if (log_)
        disconnect(log_, nullptr, this, nullptr);
    log_ = log;
    connect(log_, &ProtocolLog::appended, this, &ProtocolLogView::append);
    connect(log_, &ProtocolLog::rewritten, this, &ProtocolLogView::logRewritten);
    rebuild();
}

void ProtocolLogView::append(const QString& text, const QColor& colour) {
    if (!rebuildWaiting_)
        waiting_.append({text, colour});
    if (!flushTimer_.isActive())
        flushTimer_.start(FlushDelayMs, this);
}

// The redraw takes the whole text from the log, the waiting entries included.
void ProtocolLogView::logRewritten() {
    waiting_.clear();
    rebuildWaiting_ = true;
    if (!flushTimer_.isActive())
        flushTimer_.start(FlushDelayMs, this);
}

void ProtocolLogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == flushTimer_.timerId())
        flush();
    else
        QPlainTextEdit::timerEvent(event);
}

// insertText() treats CR LF, CR and LF as one line break each and never interprets markup.
void ProtocolLogView::flush() {
    flushTimer_.stop();
    if (rebuildWaiting_) {
        rebuild();
        return;
    }
    if (waiting_.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const Entry& entry : std::as_const(waiting_)) {
        QTextCharFormat format;
        format.setForeground(entry.colour);
        cursor.insertText(entry.text, format);
    }
    cursor.endEditBlock();
    waiting_.clear();
    scrollToEnd();
}

void ProtocolLogView::rebuild() {
    rebuildWaiting_ = false;
    waiting_.clear();
    clear();
    const QString& text = log_->text();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    int position = 0;
    for (const ProtocolLog::Run& run : log_->runs()) {
        QTextCharFormat format;
        format.setForeground(run.colour);
        cursor.insertText(text.mid(position, run.length), format);
        position += run.length;
    }
    cursor.endEditBlock();
    scrollToEnd();
}

// The newest entry stays in sight, as the log's insertion point is always at its end.
void ProtocolLogView::scrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
