#pragma once

#include <QString>

// The readable view of a preview: the answer to a TOP with some body lines (status line, head,
// body lines, final dot line, one character per byte) made into text to read. It starts with
// the decoded sender, recipient, subject and date ("Von:", "An:", "Betreff:", "Datum:"; a
// missing field is left out), then an empty line and the first text part of the body: its
// transfer encoding (quoted-printable, Base64) undone, read in its charset (UTF-8 or
// Windows-1252 by the 8-bit rule of EightBitText() when it names none or an unknown one), an
// HTML part reduced to its text. In a multipart/alternative the plain text is preferred. A
// part cut off by the line limit is decoded as far as it goes. Line breaks are LF. An answer
// without any message text reads "( - leer - )".
QString ReadableMessageText(const QString& reply);

// Shown in place of a body that has no text part.
inline constexpr char NoTextPart[] = "( - kein Textteil - )";
