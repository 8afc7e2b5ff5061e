#pragma once

#include <QString>

// What the step machine needs of the session around it. The session implements it; tests can
// drive the step machine alone with a small fake.
class StepHost {
public:
    virtual ~StepHost() = default;

    // Sends a command line (with its CR LF) and starts waiting for its reply.
    virtual void SendCommand(const QString& command) = 0;
    virtual void AbortSession(const QString& message) = 0;
    virtual void ShowStatus(const QString& text) = 0;
    // Logs on afresh with the same account.
    virtual void ConnectSession() = 0;

    virtual void StartReplyTimer() = 0;
    // Part of the awaited reply came; the wait for the rest counts within the reply's limit.
    virtual void ContinueReplyTimer() = 0;
    virtual void StopReplyTimer() = 0;
    // True while the session waits for (the rest of) a reply.
    virtual bool ReplyAwaited() const = 0;

    // The list has grown to count rows while it is being read.
    virtual void ListGrew(int count) = 0;
    // The server has refused the first number past the last message.
    virtual void ListEnded() = 0;
    // A complete preview reply of message number has arrived.
    virtual void ShowPreview(const QString& reply, int number) = 0;
};
