#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class KnownMessages;
class MessageList;
class ProtocolLog;

// The listing of a mailbox by its messages' unique ids: the ids UIDL gives, kept until LIST
// has given the sizes; then every message's row, with the header known from the account's last
// list where there is one; and the messages whose header is still to be asked for (TOP n 0).
// Surface: Begin() starts a listing of an account, TakeIds() and TakeSizes() take the two
// replies, HeadersDue() and NextHeader() give the messages whose header is due, End() ends it.
//
// The two listings must name the same messages, numbered 1..n without a gap, as many as STAT
// counted, with every id valid and none twice (MailboxListing); where they do not, the reply's
// Take... names why, and the caller reads the mailbox another way.
class IdListing {
public:
    IdListing(MessageList& list, KnownMessages& known, ProtocolLog& log);

    // Starts a listing of the account (KnownMessages::AccountKey).
    void Begin(const QString& account);
    // Ends the listing, whether complete or not.
    void End();
    // A listing is under way.
    bool Active() const { return active_; }

    // UIDL's reply, against STAT's count (-1: the server gave none). Empty when it lists the
    // ids, or when it was refused or is no listing of ids (logged; HasIds() is false then);
    // otherwise the reason the count disagrees.
    QString TakeIds(const QString& reply, int statCount, int limit);
    // UIDL gave the ids, and LIST has not been taken yet.
    bool HasIds() const { return ids_.has_value(); }
    // LIST's reply: every message gets its row, with its size and id, and the header known for
    // its id. Empty when done (logged); otherwise the reason the listings disagree, and no row
    // is added.
    QString TakeSizes(const QString& reply, int limit);

    // The messages whose header is not known, in order.
    const QList<int>& HeadersDue() const { return headersDue_; }
    // The next of them to ask for, one command at a time; nullopt when all have been asked.
    std::optional<int> NextHeader();

private:
    void fill(const QStringList& ids, const QList<int>& sizes);

    MessageList& list_;
    KnownMessages& known_;
    ProtocolLog& log_;
    bool active_ = false;
    QString account_;
    std::optional<QStringList> ids_; // the ids UIDL listed, by number, until LIST is answered
    QList<int> headersDue_;
    int nextHeader_ = 0;
};
