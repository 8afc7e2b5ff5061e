#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The multi-line replies that list the whole mailbox at once: UIDL ("n unique-id" per message)
// and LIST without argument ("n size" per message). Surface: Values() reads such a reply,
// UniqueIds() and Sizes() check what it lists.
namespace MailboxListing {

// The second word of every line of the reply, in order, for messages numbered 1, 2, 3, ...
// without a gap. nullopt when the reply is refused, is not complete, has a line without a
// number and a value, numbers out of that order, or more than limit lines.
std::optional<QStringList> Values(QStringView reply, int limit);

// An id as RFC 1939 has it: 1 to 70 characters from "!" to "~".
bool IsUniqueId(QStringView id);
// The values as unique ids: each one valid and none twice. nullopt otherwise.
std::optional<QStringList> UniqueIds(QStringView reply, int limit);
// The values as sizes in octets (decimal digits, saturating at the largest int, as LIST n's
// size is read). nullopt when one is not a number.
std::optional<QList<int>> Sizes(QStringView reply, int limit);

} // namespace MailboxListing
