#pragma once

#include <QString>
#include <QStringView>

class MessageList;

// Fills the header cells of one row of the list from the answer to a TOP with 0 body lines.
// The header ends at the first empty line. Folded header lines are unfolded first (RFC 5322:
// a line that begins with a blank or a tab continues the one before it, the line break goes,
// the white space stays). A line belongs to a field when it begins with the field's name
// followed by ": ", without regard to case; a field given twice keeps its later value, a
// missing one leaves its cell as it is. The values are kept as received, trimmed of blanks;
// sender and recipient cells get the address (ExtractAddress) and the list keeps their whole
// value beside it.
void TakeHeaderFields(MessageList& list, int position, QStringView reply);

// The bare address of a From or To value: the first word that contains "@", without the
// punctuation around it (words end at blanks, tabs, ",", ";", "<", ">", quotes and parentheses,
// so "<anna@example.org>," gives anna@example.org), skipping quoted strings and comments where
// an address stands outside them; the whole value when no word contains "@". Linear in the
// value.
QString ExtractAddress(const QString& value);
