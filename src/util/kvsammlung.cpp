/*
 * Helpers for text fields and ranges. GetField walks from one separator to the next and cuts out
 * the field it was asked for.
 */
#include "util/kvsammlung.h"

namespace KVSAMMLUNG {

int InRangeOr(int value, int low, int high, int fallback) {
    return (low <= value && value <= high) ? value : fallback;
}

QString GetField(const QString& text, int n, const QString& delimiter, CompareMode mode) {
    if (text.isEmpty() || n < 1)
        return {};
    const QString separator = delimiter.isEmpty() ? QStringLiteral(" ") : delimiter;
    const Qt::CaseSensitivity cs =
        mode == CompareMode::IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;

    qsizetype start = 0;
    for (int field = 1; field < n; ++field) {
        const qsizetype found = text.indexOf(separator, start, cs);
        if (found < 0)
            return {};
        // The search moves on by the separator's full length, so separators of more than one
        // character work too. Example: "a:b:c" with n = 2 gives start 2, end 3 and so "b".
        start = found + separator.size();
    }
    const qsizetype end = text.indexOf(separator, start, cs);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

} // namespace KVSAMMLUNG
