/*
 * Tests text for CR, LF or NUL, and folds every line-break form into one LF.
 */
#include "util/linebreaks.h"

bool HasLineBreakOrNul(QStringView text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return true;
    }
    return false;
}

QString WithLfLineBreaks(const QString& text) {
    QString result = text;
    // CR LF goes first; done after the lone CR, each CR LF would become two LFs.
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}
