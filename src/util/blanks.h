#pragma once

#include <QString>

// The text without blanks (space characters) at both ends. Other white space, such as tabs,
// CR or LF, stays.
QString TrimBlanks(const QString& text);
