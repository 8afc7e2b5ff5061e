#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QList>
#include <QPlainTextEdit>

#include <optional>

class QTextCursor;

class ProtocolLog;

// Shows the protocol log read-only, in its colours and always as plain text: servers can
// send anything, markup included.
//
// Entries reach the screen in batches: a large mailbox writes hundreds of thousands of them,
// and one document change per batch, at most the flush delay after the first waiting entry, costs
// a fraction of one change per entry. Cuts of the log's oldest part wait for the same batch:
// the cut part leaves the document and the newest notice takes its place, the rest of the
// document stays.
//
// An entry longer than the shown piece length (a long server reply, a message's lines) is shown
// shortened: its first characters, then on a line of its own "… (N Zeichen nicht angezeigt)"
// with the number of characters left out. The log itself keeps the entry as it came; the view
// only never lays out more of one entry than that, however long it is. When a cut of the log
// takes the beginning of such an entry, its rest is shown anew, shortened the same way.
class ProtocolLogView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int FlushDelayMs = 100;

    explicit ProtocolLogView(QWidget* parent = nullptr);
    void setLog(ProtocolLog* log);

    // Shows the waiting entries now.
    void flush();
    // How long entries may wait for flush(); FlushDelayMs unless set otherwise.
    void setFlushDelay(int ms) { flushDelayMs_ = ms; }

    // How much of one entry is shown; ShownPieceLength unless set otherwise.
    static constexpr int ShownPieceLength = 2000;
    void setShownPieceLength(int length) { shownPieceLength_ = length; }
    // The entry as the view shows it: whole, or shortened and marked.
    QString shownPiece(const QString& entry) const;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Entry {
        QString text; // as the log holds it
        QColor colour;
    };

    void append(const QString& text, const QColor& colour);
    void logCut(int removed, const QString& notice, const QColor& colour);
    void scheduleFlush();
    void rebuild();
    void scrollToEnd();
    void insert(QTextCursor& cursor, const Entry& entry) const;
    int documentLength(const QString& entry) const;

    ProtocolLog* log_ = nullptr;
    // The log is, in this order: notice_ (a cut's notice not shown yet), front_ (the rest of a
    // shortened entry whose beginning was cut, to be shown anew after the notice), shown_ (what the
    // document shows after its first documentCut_ positions, entry by entry as the log holds
    // it, so a cut is mapped onto the document through it) and waiting_ (entries not shown
    // yet). Together they are never longer than the log.
    std::optional<Entry> notice_;
    std::optional<Entry> front_;
    int documentCut_ = 0;
    QList<Entry> shown_;
    QList<Entry> waiting_;
    QBasicTimer flushTimer_;
    int flushDelayMs_ = FlushDelayMs;
    int shownPieceLength_ = ShownPieceLength;
};
