#pragma once

#include <QString>
#include <QStringView>

// Reading the server's replies.

// True when the text, without blanks at both ends, begins with "+OK" (exact case). Other white
// space, such as CR, LF or tabs, is not removed.
bool IsOkReply(const QString& text);

// The text without a final CR LF; unchanged when it does not end with one.
QString StripLineEnd(const QString& text);

// True when the buffer ends with CR LF "." CR LF, the end of a multi-line reply.
bool ReplyComplete(const QString& buffer);

// The word is 1 to longest decimal digits, nothing else.
bool IsDigits(QStringView word, qsizetype longest);

// The number at the start of a text (a row text or a reply field): leading decimal digits as
// a 32-bit integer, 0 when the text does not begin with a digit. Too many digits saturate.
int LeadingNumber(const QString& text);

// The first line of a reply as a message may quote it: without its line end, each control
// character shown as "?", and cut to maxLength characters (with "..." after a cut).
QString ReplyReason(const QString& reply, int maxLength);

// The response code of a refusal (RFC 2449): the word in square brackets right after "-ERR ",
// in upper case ("AUTH", "SYS/TEMP", "LOGIN-DELAY"); empty when the reply carries none. Only
// the first MaxResponseCodeLength characters inside the brackets are looked at.
QString ResponseCode(const QString& reply);
constexpr int MaxResponseCodeLength = 64;

// True when a refusal says that the server takes no log-on in clear text, in the usual wording
// of such a refusal ("Plaintext authentication disallowed on non-secure (SSL/TLS) connections").
bool NamesPlainTextRefusal(const QString& reply);
