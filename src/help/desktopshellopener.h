#pragma once

#include "help/shellopener.h"

#include <QUrl>

// Opens targets with QDesktopServices::openUrl, which starts the desktop's opener (xdg-open or
// the portal) as a detached process: the caller never waits for it. The desktop decides the
// window size, so the show mode is not passed on.
class DesktopShellOpener : public ShellOpener {
public:
    void openTarget(const QString& target, int showMode) override;

    // The address handed to the desktop, or an invalid one for a target we do not open. Only
    // absolute local files, http(s) and mailto addresses pass: the opener must not become a
    // way to start whatever handler some other scheme is registered to.
    static QUrl TargetUrl(const QString& target);
};
