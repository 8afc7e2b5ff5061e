#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class MessageList;

// The deletion pass over the marked rows of a list: which row's message is deleted, which
// marked messages are withheld because the server now gives their number another unique id,
// and what is left to do when the pass is over. Surface: Begin() starts a pass, TakeServerIds()
// keeps the ids the server gives at its start, Judge() decides on one row, Deleted() notes a
// deletion the server confirmed, Finish() ends the pass.
//
// A message is named by the number in its row's text, so a re-sorted list still deletes the
// right message. Where the rows carry unique ids, a marked row is deleted only where the
// server's id for its number is the one listed; without the server's ids none is.
class DeletionPass {
public:
    enum class Verdict {
        Skip,     // the row is not marked
        Withhold, // marked, but its number now carries another message (or none)
        Delete,   // DELE Number()
    };

    explicit DeletionPass(MessageList& list);

    // Starts a pass over the list. True when its rows carry unique ids: the server's ids must
    // be taken before the first row is judged.
    bool Begin();
    // UIDL's reply at the start of the pass: the ids the server gives now. False when it is
    // refused or no valid listing of ids (or longer than limit): then nothing may be deleted.
    bool TakeServerIds(const QString& reply, int limit);
    // Decides on the row at position (from 1), as it is marked now.
    Verdict Judge(int position);
    // The message number of the row judged last.
    int Number() const { return number_; }
    // The server deleted the message of the row at position.
    void Deleted(int position);
    // The server has taken the deletions: their rows lose their marks. Returns the text that
    // names the withheld messages and why, or an empty text when none was withheld.
    QString Finish();

    // The log line for a withheld message.
    static QString WithheldLine(int number);

private:
    QString withheldText() const;

    MessageList& list_;
    QStringList serverIds_;  // the ids the server gave at the start of the pass
    QList<int> withheld_;    // marked messages not deleted
    QList<int> deletedRows_; // positions of the rows deleted
    int number_ = 0;
};
