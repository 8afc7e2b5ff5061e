#pragma once

#include <QString>

// A byte count as text with a binary unit ("Byte", "KB", "MB", "GB", "TB"), with at most
// `decimals` decimal places (exactly that many when keepZeros is set), rounded half away
// from zero, in the user's number format.
QString SizeText(double bytes, int decimals, bool keepZeros);
