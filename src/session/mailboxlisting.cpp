/*
 * Parses the replies to UIDL and LIST, which have one line per message. Values checks the framing
 * and numbering and takes the second word of each line. UniqueIds and Sizes then check those words
 * as ids or sizes, and each returns nullopt at the first fault.
 */
#include "session/mailboxlisting.h"

#include "session/replytext.h"

#include <QSet>

namespace MailboxListing {

std::optional<QStringList> Values(QStringView reply, int limit) {
    const QLatin1StringView crlf("\r\n");
    if (!reply.startsWith(QLatin1StringView("+OK")) ||
        !reply.endsWith(QLatin1StringView("\r\n.\r\n")))
        return std::nullopt;
    QStringList values;
    // Skips the status line; the required ending guarantees a CRLF exists.
    qsizetype at = reply.indexOf(crlf) + 2;
    // end is the position of the final dot, so "+OK\r\n1 a\r\n.\r\n" reads only "1 a";
    // "+OK\r\n.\r\n" gives an empty list.
    const qsizetype end = reply.size() - 3; // the final dot line
    while (at < end) {
        const qsizetype lineEnd = reply.indexOf(crlf, at);
        const QStringView line = reply.sliced(at, lineEnd - at);
        at = lineEnd + 2;
        // "n value", maybe with more words after the value (RFC 2449 allows none, servers do).
        const qsizetype blank = line.indexOf(u' ');
        // Fails on a line with no space or one starting with a space, and on the line after limit
        // lines.
        if (blank <= 0 || values.size() >= limit)
            return std::nullopt;
        const QStringView number = line.first(blank);
        QStringView value = line.sliced(blank + 1);
        if (const qsizetype more = value.indexOf(u' '); more >= 0)
            value = value.first(more);
        // Each line's number must equal its position, so a gap, a repeat or a reordering fails the
        // whole reply.
        if (!IsDigits(number, 9) || number.toInt() != values.size() + 1 || value.isEmpty())
            return std::nullopt;
        values.append(value.toString());
    }
    return values;
}

bool IsUniqueId(QStringView id) {
    // Printable ASCII without the space, at most 70 characters.
    if (id.isEmpty() || id.size() > 70)
        return false;
    for (QChar c : id)
        if (c < u'!' || c > u'~')
            return false;
    return true;
}

std::optional<QStringList> UniqueIds(QStringView reply, int limit) {
    std::optional<QStringList> ids = Values(reply, limit);
    if (!ids)
        return std::nullopt;
    QSet<QString> seen;
    seen.reserve(ids->size());
    for (const QString& id : *ids) {
        // One bad or repeated id fails the whole listing instead of being skipped.
        if (!IsUniqueId(id) || seen.contains(id))
            return std::nullopt;
        seen.insert(id);
    }
    return ids;
}

std::optional<QList<int>> Sizes(QStringView reply, int limit) {
    const std::optional<QStringList> values = Values(reply, limit);
    if (!values)
        return std::nullopt;
    QList<int> sizes;
    sizes.reserve(values->size());
    for (const QString& value : *values) {
        // Only all-digit values pass; LeadingNumber converts them.
        if (!IsDigits(value, value.size()))
            return std::nullopt;
        sizes.append(LeadingNumber(value));
    }
    return sizes;
}

} // namespace MailboxListing
