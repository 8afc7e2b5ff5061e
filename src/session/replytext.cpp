/*
 * Small readers of the server's reply text, each working on its string alone, with no shared
 * state: status checks, digit parsing with saturation, and quoting of a reply's first line or of
 * its response code for messages.
 */
#include "session/replytext.h"

#include "util/visibletext.h"

#include <QStringList>

#include <algorithm>

#include <limits>

// Looks at the start only: a multi-line reply is judged again with every chunk, and copying
// all of it each time would cost its length squared.
bool IsOkReply(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    return QStringView(text).mid(start).startsWith(QLatin1String("+OK"));
}

QString StripLineEnd(const QString& text) {
    return text.endsWith(QLatin1String("\r\n")) ? text.left(text.size() - 2) : text;
}

bool ReplyComplete(const QString& buffer) {
    return buffer.endsWith(QLatin1String("\r\n.\r\n"));
}

bool IsDigits(QStringView word, qsizetype longest) {
    if (word.isEmpty() || word.size() > longest)
        return false;
    for (QChar c : word)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Each digit is checked against the int maximum as soon as it is added, so the qint64 never grows
// past ten times that plus nine; e.g. "123abc" gives 123, and "99999999999" gives the int maximum.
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

QString ReplyReason(const QString& reply, int maxLength) {
    qsizetype end = reply.indexOf(QLatin1StringView("\r\n"));
    if (end < 0)
        end = reply.size();
    // The cut comes before VisibleLine and trimming, so maxLength bounds the raw line; e.g. "-ERR
    // bad\r\n" with maxLength 5 keeps "-ERR ", trims it to "-ERR" and adds "...".
    QString line = VisibleLine(reply.left(std::min<qsizetype>(end, maxLength))).trimmed();
    if (end > maxLength)
        line += QStringLiteral("...");
    return line;
}

QString ResponseCode(const QString& reply) {
    const QLatin1StringView start("-ERR [");
    if (!reply.startsWith(start))
        return {};
    const QStringView head =
        QStringView(reply).sliced(start.size()).left(MaxResponseCodeLength + 1);
    const qsizetype end = head.indexOf(QLatin1Char(']'));
    // An end of 0 is the empty "[]", which names no code.
    if (end <= 0)
        return {};
    const QStringView code = head.left(end);
    const bool word = std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'/';
    });
    return word ? code.toString().toUpper() : QString();
}

bool NamesPlainTextRefusal(const QString& reply) {
    // "[AUTH]" alone is no such word: it marks credentials refused for any reason, a wrong
    // password among them.
    static const QLatin1StringView Words[] = {
        QLatin1StringView("plaintext"), QLatin1StringView("plain text"),
        QLatin1StringView("cleartext"), QLatin1StringView("clear text"),
        QLatin1StringView("SSL/TLS"),   QLatin1StringView("encrypt"),
    };
    // Only the reply's first line, cut to 1000 characters, is searched.
    const QString line = ReplyReason(reply, 1000);
    for (QLatin1StringView word : Words)
        if (line.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}
