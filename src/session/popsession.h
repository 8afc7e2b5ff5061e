#pragma once

#include <QString>

// The record of the one POP3 session and of the run's flags. One instance lives for the whole
// run; everything starts zero, false or empty.
struct PopSession {
    int Step = 0;         // protocol step whose reply is awaited (0 before the first log-on)
    int MessageIndex = 0; // message being read, row being examined, or message being previewed
    int ServerPort = 0;
    QString ServerName;
    QString MailboxName;
    QString Password; // plain in memory only; never logged
    int WaitSeconds = 0;
    QString ReplyBuffer; // chunks of a multi-line reply gathered so far
    bool ListComplete = false;
    bool DialedByProgram = false;
    bool CommandLineSession = false;
    bool HangUpRequested = false;
    bool TimeOutReady = false;
};
