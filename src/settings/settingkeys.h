#pragma once

#include <QString>

// The keys of the program's section in the settings store. The window placement keys carry no
// window name: they serve the main window only.
namespace SettingKeys {
inline const QString POP3 = QStringLiteral("POP3");
inline const QString PORT = QStringLiteral("PORT");
inline const QString MBOX = QStringLiteral("MBOX");
// The scrambled password of older versions; only read now, and removed at the next save.
inline const QString PASS = QStringLiteral("PASS");
inline const QString TIMEOUT = QStringLiteral("TIMEOUT");
inline const QString Top = QStringLiteral("_Top");
inline const QString Left = QStringLiteral("_Left");
inline const QString Width = QStringLiteral("_Width");
inline const QString Height = QStringLiteral("_Height");
} // namespace SettingKeys
