/*
 * Strips only space characters from both ends; the view version moves its ends without copying,
 * and the QString version copies just the trimmed part.
 */
#include "util/blanks.h"

QStringView TrimBlanks(QStringView text) {
    while (!text.isEmpty() && text.front() == QLatin1Char(' '))
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

QString TrimBlanks(const QString& text) {
    return TrimBlanks(QStringView(text)).toString();
}
