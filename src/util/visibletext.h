#pragma once

#include <QString>

// Text from outside (a server, a message, a certificate) as it may be drawn. Some characters
// do not show themselves but change how the text around them is drawn: a right-to-left
// override turns "fdp.exe" into "exe.pdf" (and embeddings, isolates and the directional marks
// reorder text alike), zero-width and other format characters hide what stands between
// others, and terminal controls (BEL, ESC) mean something to other programs. Each of them is
// drawn as "?" instead: every character of Unicode's categories Cc (control) and Cf (format).
// A character outside the Basic Multilingual Plane counts as one. Both return the text itself
// (shared, not copied) when it holds none of them.

// For text of several lines: tab and the line breaks (CR, LF, and the line and paragraph
// separators U+2028, U+2029) stay.
QString VisibleText(const QString& text);

// For text that must stay on one line: tab and the line breaks become "?" as well.
QString VisibleLine(const QString& text);

// What stands for a hidden character.
inline constexpr char16_t HiddenCharacterMark = u'?';

// Text of many lines as a text view is given it: VisibleText(), each line longer than
// MaxViewLineLength characters cut there and ended with "…", and the whole cut after
// MaxViewLength characters, ending with a line "( - zum Anzeigen gekürzt - )". A view lays out
// every line it is given in full: a line of megabytes would stall the window for seconds.
// Ordinary mail (lines of at most 998 characters) is never cut.
QString ViewText(const QString& text);
inline constexpr qsizetype MaxViewLineLength = 2000;
inline constexpr qsizetype MaxViewLength = 1000 * 1000;
inline constexpr char ViewTextCut[] = "( - zum Anzeigen gekürzt - )";
