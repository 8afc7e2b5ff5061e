/*
 * Parses the reply to CAPA into a Capabilities value. A reply that IsOkReply does not accept
 * returns the defaults with answered false. Otherwise each line after the status line is split
 * into words, and its first word, compared without regard to case, sets the matching field.
 * Reading stops at the dot line or after MaxLines capability lines.
 */
#include "session/capabilities.h"

#include "session/replytext.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

// The line's words, split at blanks and tabs.
QList<QStringView> Words(QStringView line) {
    // Each piece is split at blanks first and then at tabs, so "EXPIRE\t0 " yields EXPIRE and 0;
    // SkipEmptyParts drops the empty pieces that runs of separators leave.
    QList<QStringView> words;
    for (QStringView word : line.tokenize(u' ', Qt::SkipEmptyParts))
        for (QStringView part : word.tokenize(u'\t', Qt::SkipEmptyParts))
            words.append(part);
    return words;
}

// Zero in any number of digits ("0", "0000000000").
bool IsZero(QStringView word) {
    // The empty check matters: all_of over no characters is true.
    return !word.isEmpty() &&
           std::all_of(word.begin(), word.end(), [](QChar c) { return c == u'0'; });
}

} // namespace

Capabilities Capabilities::FromReply(QStringView reply) {
    Capabilities found;
    if (!IsOkReply(reply.toString()))
        return found;
    found.answered = true;
    int lines = 0;
    bool status = true;
    // An empty line between two CR LF gives no words and is skipped below.
    for (QStringView line : reply.tokenize(QLatin1StringView("\r\n"))) {
        // The status line names no capability.
        if (std::exchange(status, false))
            continue;
        // Only capability lines are counted; with MaxLines 200 the 201st ends the loop.
        if (line == u'.' || ++lines > MaxLines)
            break;
        const QList<QStringView> words = Words(line);
        if (words.isEmpty())
            continue;
        const QStringView name = words.front();
        if (name.compare(QLatin1StringView("USER"), Qt::CaseInsensitive) == 0) {
            found.user = true;
        } else if (name.compare(QLatin1StringView("STLS"), Qt::CaseInsensitive) == 0) {
            found.stls = true;
        } else if (name.compare(QLatin1StringView("PIPELINING"), Qt::CaseInsensitive) == 0) {
            found.pipelining = true;
        } else if (name.compare(QLatin1StringView("UIDL"), Qt::CaseInsensitive) == 0) {
            found.uidl = true;
        } else if (name.compare(QLatin1StringView("EXPIRE"), Qt::CaseInsensitive) == 0) {
            // An argument such as "000" counts as zero, while "30" or a bare EXPIRE gives false; a
            // later EXPIRE line overrides an earlier one.
            found.expireAtOnce = words.size() > 1 && IsZero(words[1]);
        } else if (name.compare(QLatin1StringView("LOGIN-DELAY"), Qt::CaseInsensitive) == 0) {
            // loginDelay is set only when IsDigits accepts the second word with 9; otherwise it
            // keeps its previous value.
            if (words.size() > 1 && IsDigits(words[1], 9))
                found.loginDelay = words[1].toInt();
        }
    }
    return found;
}
