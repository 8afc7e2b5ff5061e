/*
 * Returns the maker's web site, mail address and telephone text as they are compiled in from the
 * build settings; the host is read from the site address by QUrl.
 */
#include "help/makersite.h"

#include <QUrl>

#ifndef BOXFEGER_MAKER_SITE
#error "BOXFEGER_MAKER_SITE comes from the build settings"
#endif

namespace Help {

QString MakerSiteAddress() {
    return QStringLiteral(BOXFEGER_MAKER_SITE);
}

QString MakerSiteHost() {
    return MakerSiteHost(MakerSiteAddress());
}

QString MakerSiteHost(const QString& siteAddress) {
    // QUrl::host() returns an empty string when the address has no scheme and no host.
    return QUrl(siteAddress).host();
}

QString MakerSupportMail() {
    return QStringLiteral(BOXFEGER_MAKER_MAIL);
}

QString MakerPhoneText() {
    return QStringLiteral(BOXFEGER_MAKER_PHONE);
}

} // namespace Help
