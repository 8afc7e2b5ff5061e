#include "list/headerfields.h"

#include "list/messagelist.h"
#include "list/messagerow.h"
#include "util/blanks.h"

namespace {

void SetHeaderField(MessageList& list, int position, int subItem, QStringView value) {
    // Blanks at both ends go before the text is copied.
    const QString text = TrimBlanks(value).toString();
    if (subItem == MessageRow::Sender || subItem == MessageRow::Recipient) {
        list.SetSubItem(position, subItem, ExtractAddress(text));
        list.SetWholeHeader(position, subItem, text);
    } else {
        list.SetSubItem(position, subItem, text);
    }
}

// The header line's field, if it is one the list shows. The names differ in their first
// letter, so at most one can match.
void TakeHeaderLine(MessageList& list, int position, QStringView line) {
    struct Field {
        QLatin1StringView prefix;
        int subItem;
    };
    static constexpr Field Fields[] = {{QLatin1StringView("subject: "), MessageRow::Subject},
                                       {QLatin1StringView("from: "), MessageRow::Sender},
                                       {QLatin1StringView("to: "), MessageRow::Recipient},
                                       {QLatin1StringView("date: "), MessageRow::Date}};
    if (line.isEmpty())
        return;
    const char16_t first = line.front().toCaseFolded().unicode();
    for (const Field& field : Fields) {
        if (first != field.prefix.front().unicode())
            continue;
        if (line.startsWith(field.prefix, Qt::CaseInsensitive))
            SetHeaderField(list, position, field.subItem, line.sliced(field.prefix.size()));
        return;
    }
}

bool ContinuesLine(QStringView line) {
    return !line.isEmpty() &&
           (line.front() == QLatin1Char(' ') || line.front() == QLatin1Char('\t'));
}

} // namespace

void TakeHeaderFields(MessageList& list, int position, QStringView reply) {
    const qsizetype headerEnd = reply.indexOf(QLatin1StringView("\r\n\r\n"));
    const QStringView text = reply.first(headerEnd < 0 ? reply.size() : headerEnd);
    // One pass over the lines. A line stays a view until a continuation line has to be joined
    // to it.
    QStringView line;
    QString joined;
    bool isJoined = false;
    const auto takeLine = [&] {
        TakeHeaderLine(list, position, isJoined ? QStringView(joined) : line);
        isJoined = false;
    };
    for (qsizetype at = 0; at <= text.size();) {
        // The next CR LF; a lone CR belongs to its line.
        qsizetype end = at;
        for (;;) {
            end = text.indexOf(QLatin1Char('\r'), end);
            if (end < 0 || end + 1 >= text.size()) {
                end = text.size();
                break;
            }
            if (text[end + 1] == QLatin1Char('\n'))
                break;
            ++end;
        }
        const QStringView next = text.sliced(at, end - at);
        if (at > 0 && ContinuesLine(next)) {
            if (!isJoined) {
                joined = line.toString();
                isJoined = true;
            }
            joined += next;
        } else {
            if (at > 0)
                takeLine();
            line = next;
        }
        at = end + 2;
    }
    takeLine();
}

namespace {

bool EndsWord(QChar c) {
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u',':
    case u';':
    case u'<':
    case u'>':
    case u'"':
    case u'(':
    case u')':
        return true;
    default:
        return false;
    }
}

// The first word with an at sign. Words end at blanks, tabs, the separators of an address list
// (",", ";"), angle brackets, quotes and parentheses. With skipQuoted, words inside a quoted
// string or a comment (RFC 5322: "...", (...), nested, "\" escaping the next character) do not
// count. One pass.
QStringView FirstAddressWord(QStringView value, bool skipQuoted) {
    qsizetype start = -1;
    bool startsQuoted = false;
    bool hasAt = false;
    bool quoted = false;
    qsizetype comments = 0;
    for (qsizetype i = 0; i <= value.size(); ++i) {
        const bool inside = skipQuoted && (quoted || comments > 0);
        const QChar c = i < value.size() ? value[i] : QChar(u' ');
        if (inside && c == u'\\') {
            ++i; // the escaped character belongs to the quoted text
            continue;
        }
        if (!EndsWord(c)) {
            if (start < 0) {
                start = i;
                startsQuoted = inside;
            }
            hasAt = hasAt || c == u'@';
            continue;
        }
        if (start >= 0 && hasAt && !startsQuoted)
            return value.sliced(start, i - start);
        start = -1;
        hasAt = false;
        if (c == u'"' && comments == 0)
            quoted = !quoted;
        else if (c == u'(' && !quoted)
            ++comments;
        else if (c == u')' && !quoted && comments > 0)
            --comments;
    }
    return {};
}

} // namespace

// A header that quotes a name with an at sign in it, or comments on the address, still shows
// its address; one whose quotes do not close is read without regard to them.
QString ExtractAddress(const QString& value) {
    QStringView word = FirstAddressWord(value, true);
    if (word.isEmpty())
        word = FirstAddressWord(value, false);
    if (word.isEmpty())
        return value;
    // Apostrophes around an address ('anna@example.org') are not part of it.
    while (word.size() > 1 && word.front() == u'\'')
        word = word.sliced(1);
    while (word.size() > 1 && word.back() == u'\'')
        word.chop(1);
    return word.toString();
}
