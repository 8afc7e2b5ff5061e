#pragma once

#include <QString>

// A header value as it arrived, one character per byte, made readable: RFC 2047 encoded words
// ("=?charset?B?...?=" and "=?charset?Q?...?=") are decoded from their charset, and the text
// around them is read as UTF-8 where its bytes are valid UTF-8. Encoded words that stand next
// to each other with only white space between them are joined, and adjacent words of one
// charset are decoded together, so a character split across two words comes out whole. An
// encoded word that cannot be decoded (unknown charset, broken Base64) stays as written.
// Returns the empty text when nothing needs decoding, so the caller can tell.
QString DecodedHeaderText(const QString& value);
