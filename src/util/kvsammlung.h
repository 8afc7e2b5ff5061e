#pragma once

#include <QString>

namespace KVSAMMLUNG {

// value when low <= value <= high (both inclusive), otherwise fallback; a range with
// low > high holds no value at all.
int InRangeOr(int value, int low, int high, int fallback);

enum class CompareMode { Exact, IgnoreCase };

// The n-th field (counted from 1) of text split at delimiter, or empty when the text has fewer
// fields. An empty delimiter means a single blank. Only the first n delimiters split, so the
// field ends at the n-th delimiter and whatever follows it is never looked at. An empty text
// has no fields. n < 1 gives the empty text.
QString GetField(const QString& text, int n, const QString& delimiter,
                 CompareMode mode = CompareMode::Exact);

} // namespace KVSAMMLUNG
