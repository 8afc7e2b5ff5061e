#pragma once

#include <QString>

#include <functional>

// The stored form of the account password: one group of four upper-case hexadecimal digits per
// character, then four digits of a random 16-bit key. Bits 11–4 of a group hold the character
// code XOR the key byte of its position, bits 15–12 and 3–0 are random filler. The key travels
// with the text, so no fixed key is built into the program; this hides the password from a
// casual look, it does not protect it.
//
// Characters are stored as Latin-1 codes (0–255, the null character included). A character
// above 255 has no code in this format and is stored as "?" (63), so such a password comes back
// with "?" in its place (one "?" per UTF-16 unit: two for a character beyond U+FFFF).
//
// encode true scrambles text; encode false takes a stored text and returns the password. No
// input is rejected: a stored text of another shape unscrambles to whatever its groups give.
QString ScramblePassword(const QString& text, bool encode);

// A source of random whole numbers from 0 up to, but not including, bound.
using ScrambleRandom = std::function<quint32(quint32 bound)>;

// Scrambling with a given random source: first the key (bound 65536), then for each character
// the high filler and the low filler (bound 16 each).
QString ScramblePasswordWith(const QString& text, const ScrambleRandom& random);

// The key byte of a position (counted from 1): key / 2^(position mod 8), rounded half to even,
// then its low eight bits. The division rounds where a shift would truncate (7 → 4, not 3).
int ScrambleKeyByte(int key, int position);
