// Calls the text helpers that read server data with arbitrary text (one character per byte)
// and checks what each promises of its result.

#include "list/headerfields.h"
#include "list/messagelist.h"
#include "mail/mailtext.h"
#include "mail/messagepreview.h"
#include "session/mailboxlisting.h"
#include "session/replytext.h"
#include "session/sizetext.h"
#include "util/linebreaks.h"
#include "util/numerictext.h"

#include <QCoreApplication>
#include <QSet>

#include <cmath>
#include <cstdint>

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QLatin1String crlf("\r\n");

    (void)IsOkReply(text);

    const QString stripped = StripLineEnd(text);
    check(stripped.size() == (text.endsWith(crlf) ? text.size() - 2 : text.size()));
    check(text.startsWith(stripped));

    check(ReplyComplete(text) == text.endsWith(QLatin1String("\r\n.\r\n")));

    // A listing of the whole mailbox: at most the limit, every id valid and none twice.
    constexpr int limit = 64;
    if (const std::optional<QStringList> values = MailboxListing::Values(text, limit))
        check(values->size() <= limit && ReplyComplete(text));
    if (const std::optional<QStringList> ids = MailboxListing::UniqueIds(text, limit)) {
        check(QSet<QString>(ids->begin(), ids->end()).size() == ids->size());
        for (const QString& id : *ids)
            check(MailboxListing::IsUniqueId(id));
    }
    if (const std::optional<QList<int>> sizes = MailboxListing::Sizes(text, limit))
        for (const int octets : *sizes)
            check(octets >= 0);

    const QString address = ExtractAddress(text);
    check(address.size() <= text.size());

    check(LeadingNumber(text) >= 0);
    check(text.isEmpty() || text.at(0).isDigit() || LeadingNumber(text) == 0);

    const double value = NumericValue(text);
    const qint32 rounded = RoundHalfEven(value);
    if (std::isnan(value))
        check(rounded == 0);
    else if (std::fabs(value) < 1e9)
        check(std::fabs(value - rounded) <= 0.5);

    if (std::isfinite(value)) {
        const int decimals = size > 0 ? data[0] % 5 : 0;
        check(!SizeText(value, decimals, size > 1 && (data[1] & 1)).isEmpty());
    }

    (void)ReadableHeaderText(text);
    (void)ReadableMessageText(text);

    // The check finds exactly CR, LF and NUL; the normaliser leaves no CR and changes nothing
    // else: without line breaks the text comes back as it was, and every CR LF, lone CR and
    // lone LF is one LF.
    const bool hasBreakOrNul = HasLineBreakOrNul(text);
    check(hasBreakOrNul == (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
                            text.contains(QChar(0))));
    const QString lf = WithLfLineBreaks(text);
    check(!lf.contains(QLatin1Char('\r')));
    check(lf.size() == text.size() - text.count(crlf));
    check(lf.count(QLatin1Char('\n')) ==
          text.count(QLatin1Char('\r')) + text.count(QLatin1Char('\n')) - text.count(crlf));
    if (!hasBreakOrNul)
        check(lf == text);

    const QString shown = MessageList::ShortenedForDisplay(text);
    check(shown.size() <= MessageList::DisplayLength + 1);
    return 0;
}
