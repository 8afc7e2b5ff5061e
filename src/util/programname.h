#pragma once

#include <QString>

// The product name: window captions, message box titles and the settings section use it.
inline QString ProgramName() {
    return QStringLiteral("Boxfeger");
}
