/*
 * Builds the maker's home page address and the update query, and hands each to the ShellOpener
 * maximised. The update query carries the first word of the program name, the program version and
 * the running kernel version, which is packed into 32 bits and written back out as
 * "major.minor.build".
 */
#include "help/weblinks.h"

#include "help/help.h"
#include "help/makersite.h"
#include "util/kvsammlung.h"
#include "util/kvsammlung2divfu.h"
#include "util/programname.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace Help {

namespace {
constexpr int PlainVersionStyle = 1;
} // namespace

void OpenHomePage(ShellOpener& opener) {
    ShellOpen(opener, MakerSiteAddress(), ShowMaximized);
}

void OpenUpdateQuery(ShellOpener& opener) {
    ShellOpen(opener,
              UpdateQueryAddress(MakerSiteAddress(), ProgramName(),
                                 KVSAMMLUNG2DIVFU::VersionText(PlainVersionStyle),
                                 WindowsVersionText()),
              ShowMaximized);
}

QString UpdateQueryAddress(const QString& siteAddress, const QString& productName,
                           const QString& version, const QString& systemVersion) {
    const QString app =
        KVSAMMLUNG::GetField(productName, 1, QString(), KVSAMMLUNG::CompareMode::Exact);
    return KVSAMMLUNG2DIVFU::FormatText(siteAddress +
                                            QStringLiteral("/?find_update&app=%1&ver=%2&win=%3"),
                                        {app, version, systemVersion})
        .toLower();
}

quint32 PackedWindowsVersion() {
    return PackedKernelVersion(QSysInfo::kernelVersion());
}

quint32 PackedKernelVersion(const QString& release) {
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(release.trimmed());
    // Numbers too long for 64 bits read as 0 here, like anything else that is not a version.
    const auto part = [&match](int index) { return match.captured(index).toULongLong(); };
    // Example: "6.1.0-18-amd64" gives 6, 1 and 0, which pack to 0x06010000. A release that does
    // not start with a digit matches nothing, so every part reads as 0. A major of 300 is cut to
    // 300 & 0xFF = 44.
    return quint32((part(1) & 0xFF) << 24 | (part(2) & 0xFF) << 16 | (part(3) & 0xFFFF));
}

QString WindowsVersionText() {
    return WindowsVersionText(PackedWindowsVersion());
}

// Undoes PackedKernelVersion: 0x06010000 gives "6.1.0".
QString WindowsVersionText(quint32 packed) {
    const quint32 build = packed & 0xFFFF;
    const quint32 minor = (packed >> 16) & 0xFF;
    const quint32 major = packed >> 24;
    return QString::number(major) + QLatin1Char('.') + QString::number(minor) + QLatin1Char('.') +
           QString::number(build);
}

} // namespace Help
