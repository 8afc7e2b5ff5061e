#include "session/protocollogview.h"

#include "session/protocollog.h"
#include "util/linebreaks.h"
#include "util/visibletext.h"

#include <QLocale>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimerEvent>

#include <algorithm>

namespace {

// The text as the document holds it: CR LF, a lone CR and a lone LF are one line break each,
// which insertText() turns into one block separator, one document position. With every line
// break a single LF, each character of the result is exactly one position in the document.
QString DocumentText(const QString& text) {
    return WithLfLineBreaks(text);
}

// The document positions that the first count characters of an entry take.
int DocumentLength(const QString& entry, int count) {
    int length = int(DocumentText(entry.left(count)).size());
    // A cut between the CR and the LF of one line break: the break stays with the rest.
    if (count > 0 && count < entry.size() && entry.at(count - 1) == QLatin1Char('\r') &&
        entry.at(count) == QLatin1Char('\n'))
        --length;
    return length;
}

// The server's text is drawn harmlessly: a control or format character shows as "?". The log
// holds one character per byte (Latin-1), so each is replaced by exactly one character and the
// document positions stay as counted above.
void Insert(QTextCursor& cursor, const QString& text, const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.insertText(VisibleText(DocumentText(text)), format);
}

} // namespace

QString ProtocolLogView::shownPiece(const QString& entry) const {
    if (entry.size() <= shownPieceLength_)
        return entry;
    const qsizetype left = entry.size() - shownPieceLength_;
    return entry.left(shownPieceLength_) + QStringLiteral("\r\n… (") +
           QLocale(QLocale::German).toString(left) +
           QStringLiteral(" Zeichen nicht angezeigt)\r\n");
}

void ProtocolLogView::insert(QTextCursor& cursor, const Entry& entry) const {
    Insert(cursor, shownPiece(entry.text), entry.colour);
}

// The document positions the entry takes as shown.
int ProtocolLogView::documentLength(const QString& entry) const {
    return int(DocumentText(shownPiece(entry)).size());
}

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
    connect(log_, &ProtocolLog::cutAway, this, &ProtocolLogView::logCut);
    rebuild();
}

void ProtocolLogView::append(const QString& text, const QColor& colour) {
    waiting_.append({text, colour});
    scheduleFlush();
}

void ProtocolLogView::scheduleFlush() {
    if (!flushTimer_.isActive())
        flushTimer_.start(flushDelayMs_, this);
}

// A cut reaches the document with the next flush. Until then the cut part goes from the notice
// of an earlier cut still waiting, then from the rest of a shortened entry still waiting, then
// from the shown entries (noted as document positions to
// remove), then from the waiting ones; so a huge entry that has not been shown yet is never
// shown whole, and a listing that cuts the log many times between two flushes costs the
// document one removal.
void ProtocolLogView::logCut(int removed, const QString& notice, const QColor& colour) {
    // Not in the document yet: only the entry itself is cut.
    const auto cutPending = [&removed](std::optional<Entry>& pending) {
        if (!pending || removed == 0)
            return;
        if (pending->text.size() <= removed) {
            removed -= int(pending->text.size());
            pending.reset();
        } else {
            pending->text = pending->text.mid(removed);
            removed = 0;
        }
    };
    cutPending(notice_);
    cutPending(front_);
    while (removed > 0 && !shown_.isEmpty()) {
        Entry& first = shown_.first();
        if (first.text.size() <= removed) {
            removed -= int(first.text.size());
            documentCut_ += documentLength(first.text);
            shown_.removeFirst();
        } else if (first.text.size() > shownPieceLength_) {
            // Shown shortened: it leaves the document whole, its rest comes back shortened anew.
            documentCut_ += documentLength(first.text);
            front_ = Entry{first.text.mid(removed), first.colour};
            shown_.removeFirst();
            removed = 0;
        } else {
            documentCut_ += DocumentLength(first.text, removed);
            first.text = first.text.mid(removed);
            removed = 0;
        }
    }
    while (removed > 0 && !waiting_.isEmpty()) {
        Entry& first = waiting_.first();
        if (first.text.size() <= removed) {
            removed -= int(first.text.size());
            waiting_.removeFirst();
        } else {
            first.text = first.text.mid(removed);
            removed = 0;
        }
    }
    notice_ = Entry{notice, colour};
    scheduleFlush();
}

void ProtocolLogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == flushTimer_.timerId())
        flush();
    else
        QPlainTextEdit::timerEvent(event);
}

// Brings the document up to the log in one edit: the cut part goes, the notice takes its place,
// the waiting entries follow at the end. insertText() never interprets markup.
void ProtocolLogView::flush() {
    flushTimer_.stop();
    if (waiting_.isEmpty() && !notice_ && !front_ && documentCut_ == 0)
        return;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    if (documentCut_ > 0) {
        cursor.setPosition(std::min(documentCut_, document()->characterCount() - 1),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (front_) {
        insert(cursor, *front_);
        shown_.prepend(*front_);
    }
    if (notice_) {
        cursor.setPosition(0);
        insert(cursor, *notice_);
        shown_.prepend(*notice_);
    }
    cursor.movePosition(QTextCursor::End);
    for (const Entry& entry : std::as_const(waiting_))
        insert(cursor, entry);
    cursor.endEditBlock();
    shown_.append(waiting_);
    waiting_.clear();
    notice_.reset();
    front_.reset();
    documentCut_ = 0;
    scrollToEnd();
}

// The whole log anew, one entry per colour run.
void ProtocolLogView::rebuild() {
    flushTimer_.stop();
    waiting_.clear();
    shown_.clear();
    notice_.reset();
    front_.reset();
    documentCut_ = 0;
    clear();
    const QString& text = log_->text();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    int position = 0;
    for (const ProtocolLog::Run& run : log_->runs()) {
        shown_.append({text.mid(position, run.length), run.colour});
        insert(cursor, shown_.last());
        position += run.length;
    }
    cursor.endEditBlock();
    scrollToEnd();
}

// The newest entry stays in sight, as the log's insertion point is always at its end.
void ProtocolLogView::scrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
