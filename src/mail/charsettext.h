#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Text in a named charset, converted through the platform's converters (iconv, with GMime's
// names for charsets).

// True when the platform can convert from the charset; an RFC 2231 language after "*" is
// ignored, and so is the case of the name. The answer for a name is kept (for at most
// KnownCharsetCacheSize names), so a text of many encoded words tests each charset once.
bool KnownCharset(QByteArrayView charset);
inline constexpr int KnownCharsetCacheSize = 64;
// How often KnownCharset() has asked the platform so far, for tests of the work done.
qint64 CharsetTestsMade();

// The bytes read in the charset; nothing when the platform does not know it. What cannot be
// converted (a byte sequence that is no character of the charset, or one cut off at the end)
// is marked with U+FFFD, one mark for each byte skipped, and the text goes on after it.
std::optional<QString> TextInCharset(QByteArrayView bytes, QByteArrayView charset);
// The same text appended to text, without a text of its own in between; false, with text
// unchanged, when the platform does not know the charset.
bool AppendTextInCharset(QString& text, QByteArrayView bytes, QByteArrayView charset);
