/*
 * Reads the leading number of a text after dropping blanks, tabs and line feeds. It finds how far
 * a valid number reaches and hands just that prefix to Qt's C-locale parser. It also rounds
 * doubles half-to-even into the 32-bit range.
 */
#include "util/numerictext.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

bool IsIgnored(QChar ch) {
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n');
}

bool IsDigit(QChar ch) {
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

bool IsSign(QChar ch) {
    return ch == QLatin1Char('+') || ch == QLatin1Char('-');
}

qsizetype SkipDigits(const QString& s, qsizetype pos) {
    while (pos < s.size() && IsDigit(s[pos]))
        ++pos;
    return pos;
}

} // namespace

double NumericValue(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (const QChar ch : text) {
        if (!IsIgnored(ch))
            s += ch;
    }

    qsizetype pos = 0;
    if (pos < s.size() && IsSign(s[pos]))
        ++pos;
    const qsizetype intStart = pos;
    pos = SkipDigits(s, pos);
    qsizetype mantissaDigits = pos - intStart;
    if (pos < s.size() && s[pos] == QLatin1Char('.')) {
        const qsizetype fracStart = pos + 1;
        const qsizetype fracEnd = SkipDigits(s, fracStart);
        mantissaDigits += fracEnd - fracStart;
        pos = fracEnd;
    }
    // Digits may stand before or after the point, but at least one is needed: "-", "." or "+.e5"
    // give 0.
    if (mantissaDigits == 0)
        return 0.0;

    // The exponent belongs to the number only when at least one digit follows the "e".
    if (pos < s.size() && (s[pos] == QLatin1Char('e') || s[pos] == QLatin1Char('E'))) {
        qsizetype expPos = pos + 1;
        if (expPos < s.size() && IsSign(s[expPos]))
            ++expPos;
        const qsizetype expEnd = SkipDigits(s, expPos);
        // Otherwise pos stays before the "e": "7e" and "7e+" both read as 7.
        if (expEnd > expPos)
            pos = expEnd;
    }

    // The C locale reads "." as the decimal point regardless of the user's settings; it gives
    // an infinity on overflow and 0 on underflow.
    return QLocale::c().toDouble(s.left(pos));
}

qint32 RoundHalfEven(double value) {
    if (std::isnan(value))
        return 0;
    // Example: 2.5 has floor 2 and fraction 0.5, and 2 is even, so it stays 2; 3.5 goes to 4; -2.5
    // has floor -3, which is odd, so it becomes -2.
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0))
        rounded += 1.0;
    // Infinities end up here too; the comparison is on doubles, so nothing is converted out of
    // range.
    if (rounded >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (rounded <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(rounded);
}
