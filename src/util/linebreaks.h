#pragma once

#include <QString>
#include <QStringView>

// Line breaks in text that reaches the program from outside (typed, stored, or sent by a
// server): where one may not be, and how the toolkit wants them shown.

// True when the text holds a CR, an LF or a NUL: in a value that goes into one command line,
// any of them could end the line early and start another.
bool HasLineBreakOrNul(QStringView text);

// The text with each line break (CR LF, a lone CR, a lone LF) as one LF, the line break that
// Qt's labels and documents expect. CR LF counts once, never as two breaks.
QString WithLfLineBreaks(const QString& text);
