#pragma once

#include <QByteArrayView>
#include <QString>

// Text of mail as it arrives, one character per byte, made readable.

// 8-bit bytes read as UTF-8 where they are valid UTF-8 and as Windows-1252 otherwise; ASCII
// stays as it is. Each run of bytes above 127 is judged on its own, so a value that mixes
// UTF-8 words with Latin-1 words reads right in both.
QString EightBitText(QByteArrayView bytes);

// A header value (unfolded, one character per byte) as the user should read it: RFC 2047
// encoded words ("=?charset?B?...?=", "=?charset?Q?...?=") decoded from their charset, encoded
// words with nothing but white space between them joined, and the text around them read by
// the 8-bit rule of EightBitText(). An encoded word whose text is malformed (broken Base64, a
// bad "=XX" in Q) stays as it stands; one in a charset the platform does not know is read by
// the 8-bit rule. Returns the value itself (shared, not copied) when nothing needs decoding,
// and also when it holds characters that cannot have come as bytes.
//
// With enough given (0 or more), decoding stops once the text holds that many characters: the
// text is then the decoded start of the value (enough characters or a few more), for a caller
// that shows no more than that. It stops too once it has read 64 times as many characters of
// the value (words that decode to nothing), the text then ending in "…". The work stays near
// the part of the value shown.
QString ReadableHeaderText(const QString& value, qsizetype enough = -1);
