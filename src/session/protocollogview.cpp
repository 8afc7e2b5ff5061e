#include "session/protocollogview.h"

#include "session/protocollog.h"

#include <QScrollBar>
#include <QTextCursor>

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
    connect(log_, &ProtocolLog::rewritten, this, &ProtocolLogView::rebuild);
    rebuild();
}

// insertText() treats CR LF, CR and LF as one line break each and never interprets markup.
void ProtocolLogView::append(const QString& text, const QColor& colour) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.insertText(text, format);
    // The newest entry stays in sight, as the log's insertion point is always at its end.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ProtocolLogView::rebuild() {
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
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
