#pragma once

#include <QString>
#include <QStringList>

// The caption of the frame around the message list.
inline QString ListFrameCaption() {
    return QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview)");
}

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

    // The one-second timer Tick.
    virtual void setTickRunning(bool running) = 0;
    // The progress bar TickBar.
    virtual void setTickBarRange(int minimum, int maximum) = 0;
    virtual void setTickBarValue(int value) = 0;
    // The time-out list TimeOutLST: its entries, the selected position and its text.
    virtual void setTimeOutEntries(const QStringList& entries) = 0;
    virtual int timeOutEntryCount() const = 0;
    virtual void selectTimeOutEntry(int position) = 0;
    virtual int selectedTimeOutPosition() const = 0;
    virtual QString selectedTimeOutText() const = 0;
};
