#pragma once

#include <QString>

// The number a text begins with. Blanks, tabs and line feeds are ignored wherever they stand
// ("31 25" reads as 3125); then come an optional sign, digits, an optional "." with further
// digits and an optional exponent ("e" or "E", optional sign, digits). Reading stops at the
// first character that cannot continue the number ("31:25" gives 31). The decimal point is
// always ".", whatever the user's locale. A text that does not begin with a number gives 0; a
// number too large for a double gives an infinity of its sign.
double NumericValue(const QString& text);

// The nearest integer, a value exactly halfway going to the even neighbour (2.5 → 2, 3.5 → 4).
// Values beyond the 32-bit range give its nearest end; NaN gives 0.
qint32 RoundHalfEven(double value);
