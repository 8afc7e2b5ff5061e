#pragma once

#include <QString>

// What the step machine needs of the session around it. The session implements it; tests can
// drive the step machine alone with a small fake.
class StepHost {
public:
    virtual ~StepHost() = default;

    // Sends a command line (with its CR LF) and starts waiting for its reply.
    virtual void SendCommand(const QString& command) = 0;
    // Sends command lines (each with its CR LF) ahead of their turn: they are neither logged
    // nor waited for until AwaitCommand() names them. False when they could not be handed to
    // the connection; the session has ended then.
    virtual bool WriteAhead(const QString& commands) = 0;
    // A command sent ahead has its turn: it is logged, and its reply is waited for.
    virtual void AwaitCommand(const QString& command) = 0;
    virtual void AbortSession(const QString& message) = 0;
    virtual void ShowStatus(const QString& text) = 0;
    // Tells the user something that went otherwise than asked (an information box); the
    // session goes on.
    virtual void Inform(const QString& text) = 0;
    // Logs on afresh with the same account, on the program's own account (after a deletion
    // pass, say): the log-on waits until the server's log-on delay has passed. Every log-on
    // the program starts by itself goes through here.
    virtual void LogOnAgain() = 0;
    // The server has accepted the log-on; it asks for loginDelay seconds (0: none) before the
    // next one (LOGIN-DELAY).
    virtual void LoggedOn(int loginDelay) = 0;

    virtual void StartReplyTimer() = 0;
    // Part of the awaited reply came; the wait for the rest counts within the reply's limit.
    virtual void ContinueReplyTimer() = 0;
    virtual void StopReplyTimer() = 0;
    // True while the session waits for (the rest of) a reply.
    virtual bool ReplyAwaited() const = 0;

    // True while the connection is encrypted.
    virtual bool ConnectionEncrypted() const = 0;
    // The server has agreed to STLS: the handshake starts. Once it has finished, the session
    // calls StepMachine::TlsEstablished(); a failed handshake ends the session.
    virtual void StartTls() = 0;
    // The server offers STLS: it is remembered, so that a later offer of none is not trusted.
    virtual void NoteEncryptionOffered() = 0;
    // The server offers no encryption: true when the user lets the log-on go out in clear
    // text (or the server is on this computer). False ends the session with nothing sent.
    virtual bool AllowPlainLogOn() = 0;
    // The server deletes what was retrieved (EXPIRE 0): true when the user still wants the
    // list. False ends the session.
    virtual bool AllowListingDespiteExpiry() = 0;
    // The reply to a keep-alive NOOP has come.
    virtual void KeptAlive() = 0;

    // The list has grown to count rows while it is being read.
    virtual void ListGrew(int count) = 0;
    // The server has refused the first number past the last message.
    virtual void ListEnded() = 0;
    // A complete preview reply of message number has arrived.
    virtual void ShowPreview(const QString& reply, int number) = 0;
};
