#include "session/sizetext.h"

#include <QLocale>

#include <cmath>

QString SizeText(double bytes, int decimals, bool keepZeros) {
    static const struct {
        int exponent;
        const char* unit;
    } units[] = {{40, "TB"}, {30, "GB"}, {20, "MB"}, {10, "KB"}, {0, "Byte"}};

    int exponent = 0;
    const char* unit = "Byte";
    for (const auto& u : units) {
        if (bytes >= std::ldexp(1.0, u.exponent)) {
            exponent = u.exponent;
            unit = u.unit;
            break;
        }
    }
    const double number = bytes / std::ldexp(1.0, exponent);

    // Round half away from zero at the last place ourselves; QLocale rounds the binary value.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(number * scale) / scale;

    const QLocale locale;
    QString text = locale.toString(rounded, 'f', decimals);
    text.remove(locale.groupSeparator());
    if (!keepZeros && decimals > 0) {
        const QString point = locale.decimalPoint();
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        // All decimals dropped: no separator is left standing.
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text + QLatin1Char(' ') + QLatin1String(unit);
}
