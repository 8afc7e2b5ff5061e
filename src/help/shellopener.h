#pragma once

#include <QString>

// Hands a document, web address or mail link to the desktop's default application. The real
// one sits on QDesktopServices; tests record what they were asked to open. Implementations
// return at once and never report whether a handler was found.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;

    // target: an absolute file path, an http(s) address or a mailto link. showMode as
    // Help::ShellOpen passes it on: 1 a normal window, 3 maximised.
    virtual void openTarget(const QString& target, int showMode) = 0;
};
