#pragma once

#include <QString>
#include <QStringList>

// The caption of the frame around the message list.
inline QString ListFrameCaption() {
    return QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview)");
}

// Everything of the main window that the session decides: the session publishes it whole and
// the window shows it as it stands.
struct SessionDisplay {
    QString caption;
    QString statusText;         // the first panel of the status bar
    bool loginEnabled = true;   // Btn(0) "Bei &POP3-Server anmelden"
    bool deleteEnabled = false; // Btn(1) "Markierte Mails &löschen"
    QString listFrameCaption = ListFrameCaption();
    bool tickRunning = false;   // the one-second timer Tick
    int waitMaximum = 0;        // the progress bar TickBar: 0 to waitMaximum
    int waitValue = 0;          // never beyond waitMaximum
    QStringList timeOutEntries; // the time-out list TimeOutLST
    int timeOutPosition = -1;
    // No connection is open, or the list is complete and no reply is awaited: nothing more
    // comes until the user acts, so the window shows this display at once.
    bool atRest = true;

    bool operator==(const SessionDisplay&) const = default;
};
