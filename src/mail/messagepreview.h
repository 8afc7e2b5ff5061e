#pragma once

#include <QString>

// The readable view of a preview: the answer to a TOP with some body lines (status line, head,
// body lines, final dot line, one character per byte) made into text to read. It starts with
// the decoded sender, recipient, subject and date ("Von:", "An:", "Betreff:", "Datum:"; a
// missing field is left out), one line for each attachment (AttachmentLines()), then an empty
// line and the first text part of the body: its transfer encoding (quoted-printable, Base64)
// undone, read in its charset (UTF-8 or Windows-1252 by the 8-bit rule of EightBitText() when
// it names none or an unknown one; what the charset cannot convert marked with U+FFFD), an
// HTML part reduced to its text. In a multipart/alternative the plain text is preferred. A
// part cut off by the line limit is decoded as far as it goes; a part of more than
// 4 * MaxViewLength bytes is read that far, followed by a line ViewTextCut. The message is read as
// MessageForParser() shapes it: a header without its empty line ends where the header fields
// end, "text" without a subtype is text/plain, and too deep a nesting or too many parts are
// not read. Line breaks are LF. An answer without any message text reads "( - leer - )".
// Linear in the length of the answer; the text is server data for a view that masks and
// bounds it (ViewText()).
QString ReadableMessageText(const QString& reply);

// Shown in place of a body that has no text part.
inline constexpr char NoTextPart[] = "( - kein Textteil - )";
// Shown in place of a body whose text part was not found before the bound on the nesting and
// number of parts.
inline constexpr char TooManyParts[] =
    "( - kein Textteil vor den zu tief verschachtelten oder zu vielen Teilen - )";
