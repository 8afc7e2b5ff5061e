#pragma once

#include <QString>
#include <QStringView>

// The text without blanks (space characters) at both ends. Other white space, such as tabs,
// CR or LF, stays.
QString TrimBlanks(const QString& text);
// The same on a view, without copying.
QStringView TrimBlanks(QStringView text);
