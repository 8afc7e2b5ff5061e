#pragma once

#include <QString>

// The record of the one POP3 session and of the run's flags. One instance lives for the whole
// run; everything starts zero, false or empty.
//
// Each field has one writer. The step machine (StepMachine) writes Step, MessageIndex and
// ReplyBuffer, also when the session begins a log-on, a deletion pass or a preview; the reply
// time-out (ReplyTimeout) writes WaitSeconds; the session (Session) writes the rest.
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
