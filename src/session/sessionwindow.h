#pragma once

#include <QString>

// What the session needs of the main window. The window implements it; tests use a fake, so
// the session runs without a display.
class SessionWindow {
public:
    virtual ~SessionWindow() = default;

    virtual void setCaption(const QString& caption) = 0;
    virtual QString caption() const = 0;
    // The first panel of the status bar.
    virtual void setStatusText(const QString& text) = 0;
    // Btn(0) "Bei &POP3-Server anmelden" and Btn(1) "Markierte Mails &löschen".
    virtual void setButtonEnabled(int index, bool enabled) = 0;
    // The caption of the frame around the message list.
    virtual void setListFrameCaption(const QString& caption) = 0;
};
