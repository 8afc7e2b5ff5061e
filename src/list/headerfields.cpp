#include "list/headerfields.h"

#include "list/messagelist.h"
#include "list/messagerow.h"
#include "util/blanks.h"

#include <QRegularExpression>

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

QString ExtractAddress(const QString& value) {
    static const QRegularExpression blanks(QStringLiteral("[ \\t]"));
    for (QString word : value.split(blanks)) {
        if (word.contains(QLatin1Char('@'))) {
            word.remove(QLatin1Char('>'));
            word.remove(QLatin1Char('<'));
            return word;
        }
    }
    return value;
}
