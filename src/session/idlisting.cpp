/*
 * Fills a MessageList from a mailbox's UIDL and LIST replies, reusing the rows already known for
 * the account by unique id and queuing the rest for header retrieval. Begin resets the listing and
 * names the account. TakeIds keeps the ids if their count matches STAT, and TakeSizes pairs them
 * with LIST's sizes and fills the list. NextHeader then hands out the numbers whose headers are
 * still due. A mismatch returns a reason and drops the ids; a refused or invalid UIDL is only
 * logged.
 */
#include "session/idlisting.h"

#include "list/knownmessages.h"
#include "list/messagelist.h"
#include "session/mailboxlisting.h"
#include "session/protocollog.h"
#include "session/replytext.h"
#include "util/kvsammlung2divfu.h"

#include <utility>

IdListing::IdListing(MessageList& list, KnownMessages& known, ProtocolLog& log)
    : list_(list)
    , known_(known)
    , log_(log) {}

void IdListing::Begin(const QString& account) {
    // End runs first, so a new listing starts without the ids or due headers of the last one.
    End();
    active_ = true;
    account_ = account;
}

void IdListing::End() {
    active_ = false;
    ids_.reset();
    headersDue_.clear();
    nextHeader_ = 0;
}

QString IdListing::TakeIds(const QString& reply, int statCount, int limit) {
    ids_ = MailboxListing::UniqueIds(reply, limit);
    if (!ids_) {
        // IsOkReply tells a refusal apart from an accepted reply that is not a valid listing; both
        // leave ids_ empty and return no reason.
        log_.LogInfo(IsOkReply(reply)
                         ? QStringLiteral("Die Antwort auf „UIDL“ ist keine gültige Liste "
                                          "eindeutiger Kennungen: Das Postfach wird ohne sie "
                                          "eingelesen")
                         : QStringLiteral("Der Server hat „UIDL“ abgelehnt: Das Postfach wird "
                                          "ohne eindeutige Kennungen eingelesen"));
        return {};
    }
    // A negative statCount skips the comparison; 12 ids against a STAT count of 11 drops the ids
    // and returns the reason.
    if (statCount >= 0 && ids_->size() != statCount) {
        const QString reason = QStringLiteral("„UIDL“ listet ") + QString::number(ids_->size()) +
                               QStringLiteral(" Nachrichten, der Server hat ") +
                               QString::number(statCount) + QStringLiteral(" gezählt (STAT)");
        ids_.reset();
        return reason;
    }
    return {};
}

QString IdListing::TakeSizes(const QString& reply, int limit) {
    const std::optional<QList<int>> sizes = MailboxListing::Sizes(reply, limit);
    // This also fails when TakeIds kept no ids; each failure drops them, so a second TakeSizes
    // fails too.
    if (!ids_ || !sizes || sizes->size() != ids_->size()) {
        ids_.reset();
        return QStringLiteral("Die Antwort auf „LIST“ nennt nicht dieselben Nachrichten wie die "
                              "auf „UIDL“");
    }
    // exchange moves the ids out and leaves ids_ empty, so one listing fills the list only once.
    fill(*std::exchange(ids_, std::nullopt), *sizes);
    return {};
}

std::optional<int> IdListing::NextHeader() {
    if (nextHeader_ >= headersDue_.size())
        return std::nullopt;
    // Each call hands out the next due number once, in ascending order, until the queue is used
    // up.
    return headersDue_[nextHeader_++];
}

void IdListing::fill(const QStringList& ids, const QList<int>& sizes) {
    using KVSAMMLUNG2DIVFU::HexText;
    headersDue_.clear();
    nextHeader_ = 0;
    int reused = 0;
    for (int number = 1; number <= ids.size(); ++number) {
        const QString& id = ids[number - 1];
        const QString text = QString::number(number);
        // A known row keeps its stored content and is not queued; new rows are queued in number
        // order.
        if (const MessageRow* known = known_.Row(account_, id)) {
            list_.AddKnownRow(number, text, *known);
            ++reused;
        } else {
            list_.AddRow(number, text);
            headersDue_.append(number);
        }
        // ids and sizes have the same length, checked in TakeSizes, so this index is in range.
        const int size = sizes[number - 1];
        list_.SetUniqueId(number, id);
        // The unique id and the sort keys are written for known and new rows alike.
        list_.SetSubItem(number, MessageRow::NumberSortKey, HexText(number, 8));
        list_.SetSubItem(number, MessageRow::Size, QString::number(size));
        list_.SetSubItem(number, MessageRow::SizeSortKey, HexText(size, 8));
    }
    log_.LogInfo(QStringLiteral("Größe und eindeutige Kennung von ") + QString::number(ids.size()) +
                 QStringLiteral(" Nachrichten eingelesen (LIST, UIDL)"));
    // The second line is logged only when at least one row was reused.
    if (reused > 0)
        log_.LogInfo(QStringLiteral("Köpfe von ") + QString::number(reused) +
                     QStringLiteral(" Nachrichten aus der letzten Liste wiederverwendet (gleiche "
                                    "eindeutige Kennung), ") +
                     QString::number(headersDue_.size()) + QStringLiteral(" werden eingelesen"));
}
