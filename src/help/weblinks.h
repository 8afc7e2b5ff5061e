#pragma once

#include <QString>

class ShellOpener;

// The maker's home page and the update query. The program never contacts the site itself: it
// hands the address to the desktop's browser.
namespace Help {

// Opens the maker's site exactly as configured, maximised.
void OpenHomePage(ShellOpener& opener);

// Opens the update query for this program, its version and the system's version, maximised.
void OpenUpdateQuery(ShellOpener& opener);

// siteAddress + "/?find_update&app=%1&ver=%2&win=%3" filled with the first word of
// productName, version and systemVersion as they are, all in lower case.
QString UpdateQueryAddress(const QString& siteAddress, const QString& productName,
                           const QString& version, const QString& systemVersion);

// The system's version packed as major (bits 24-31), minor (16-23) and build (0-15). The
// system here is the running kernel.
quint32 PackedWindowsVersion();

// A kernel release such as "6.1.0-18-amd64" packed the same way: its first three numbers, each
// cut to its field's width; missing numbers count as 0.
quint32 PackedKernelVersion(const QString& release);

// "major.minor.build" of the running system.
QString WindowsVersionText();
QString WindowsVersionText(quint32 packed);

} // namespace Help
