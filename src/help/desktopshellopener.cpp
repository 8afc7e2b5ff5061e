/*
 * Narrows a target to a local file or an http, https or mailto address and hands only those to the
 * desktop.
 */
#include "help/desktopshellopener.h"

#include <QDesktopServices>
#include <QDir>

QUrl DesktopShellOpener::TargetUrl(const QString& target) {
    // A leading slash marks a local path, which cleanPath tidies, so "/a/../b" becomes "/b".
    if (target.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(QDir::cleanPath(target));
    const QUrl url(target, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !(scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                            scheme == QLatin1String("mailto")))
        return {};
    return url;
}

void DesktopShellOpener::openTarget(const QString& target, int /*showMode*/) {
    const QUrl url = TargetUrl(target);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
