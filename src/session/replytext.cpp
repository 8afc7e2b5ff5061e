#include "session/replytext.h"

#include "util/blanks.h"

#include <QStringList>

#include <limits>

// Read in place: a multi-line reply is judged by its start, and copying it whole per chunk
// would cost as much as the reply is long.
bool IsOkReply(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    return QStringView(text).sliced(start).startsWith(QLatin1String("+OK"));
}

QString StripLineEnd(const QString& text) {
    return text.endsWith(QLatin1String("\r\n")) ? text.left(text.size() - 2) : text;
}

bool ReplyComplete(const QString& buffer) {
    return buffer.endsWith(QLatin1String("\r\n.\r\n"));
}

QString ExtractAddress(const QString& value) {
    const QStringList words = value.split(QLatin1Char(' '));
    for (QString word : words) {
        if (word.contains(QLatin1Char('@'))) {
            word.remove(QLatin1Char('>'));
            word.remove(QLatin1Char('<'));
            return word;
        }
    }
    return value;
}

int LeadingNumber(const QString& text) {
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}
