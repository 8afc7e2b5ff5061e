#pragma once

#include <QString>

// The maker's addresses. They are build settings (see src/CMakeLists.txt), so a build for
// another maker changes no code.
namespace Help {

// The web site: scheme and host, no path, no trailing slash ("https://kvarlo.example").
QString MakerSiteAddress();

// The site's host name alone, as the program shows it in its texts.
QString MakerSiteHost();
QString MakerSiteHost(const QString& siteAddress);

// The support mail address, without "mailto:".
QString MakerSupportMail();

// The telephone number followed by its call charge, as shown in the About box.
QString MakerPhoneText();

} // namespace Help
