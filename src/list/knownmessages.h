#pragma once

#include "list/messagerow.h"

#include <QHash>
#include <QSet>
#include <QString>

class MessageList;

// What the program remembers of the messages of an account (server, port, mailbox) by their
// unique ids (UIDL) while it runs, after the list that showed them has gone:
// - the marks of every account, so that a new log-on to it shows the same messages marked,
//   wherever their numbers now are;
// - the rows of the last list, so that a new listing of that account fetches only the headers
//   of messages it has not seen.
// Rows without a unique id are never remembered. Nothing is kept beyond the run.
//
// Surface: Keep() when a list that proved itself goes, Row() while a new one is read,
// RestoreMarks() once it is complete.
class KnownMessages {
public:
    // A server ("name:port", the name trimmed and in lower case), as one key.
    static QString ServerKey(const QString& server, int port);
    // The account a list belongs to, as one key.
    static QString AccountKey(const QString& server, int port, const QString& mailbox);

    // The list of the account is about to go: its marked ids become the account's marks, and
    // its rows, taken from it, the known rows. The list is empty afterwards.
    void Keep(const QString& account, MessageList& list);
    // The known row of the account with that unique id, or nullptr.
    const MessageRow* Row(const QString& account, const QString& id) const;
    // Marks the rows of the complete list of the account whose ids were marked. The account's
    // marks of messages no longer listed are dropped. Returns the rows marked; Dropped() tells
    // how many marks were dropped. A list without ids leaves the marks as they are. The known
    // rows are forgotten: the list holds them now.
    int RestoreMarks(const QString& account, MessageList& list);
    int Dropped() const { return dropped_; }

private:
    QHash<QString, QSet<QString>> marks_;
    QString rowsAccount_;
    QHash<QString, MessageRow> rows_;
    int dropped_ = 0;
};
