#pragma once

#include <QSet>
#include <QString>

// What the run has learnt about servers' listings, by server: whose replies to
// commands sent ahead did not match them, so that their listings go one command at a time; and
// whose mailbox is too large to be listed in one reply, so that they are read by the walk,
// without unique ids. Surface: MaySendAhead() and MayListByIds() ask,
// SendNothingAhead() and ListWithoutIds() record. Nothing is kept beyond the run. A server is
// named by KnownMessages::ServerKey().
class ListingRestrictions {
public:
    bool MaySendAhead(const QString& key) const { return !distrusted_.contains(key); }
    bool MayListByIds(const QString& key) const { return !withoutIds_.contains(key); }
    void SendNothingAhead(const QString& key) { distrusted_.insert(key); }
    void ListWithoutIds(const QString& key) { withoutIds_.insert(key); }

private:
    QSet<QString> distrusted_;
    QSet<QString> withoutIds_;
};
