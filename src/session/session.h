#pragma once

#include "session/certificategate.h"
#include "session/pop3socket.h"
#include "session/popsession.h"
#include "session/replytimeout.h"
#include "session/stepmachine.h"

#include <QObject>
#include <QString>

class InternetConnection;
class MessageList;
class Prompts;
class ProtocolLog;
class SessionWindow;

// The POP3 session: log-on, commands, replies and their log. It works on the one PopSession
// record and talks to the socket, the window surface, the message list, the protocol log and
// the prompts; it needs no display.
class Session : public QObject {
    Q_OBJECT
public:
    Session(Pop3Socket& socket, SessionWindow& window, MessageList& list, ProtocolLog& log,
            Prompts& prompts, InternetConnection& internet, QObject* parent = nullptr);

    PopSession& Record() { return pop_; }
    const PopSession& Record() const { return pop_; }
    ReplyTimeout& Timeout() { return timeout_; }
    StepMachine& Steps() { return steps_; }

    void ConnectSession();
    void AbortSession(const QString& message);
    void ShowStatus(const QString& text);

    void SendCommand(const QString& command);
    void SendNoop();

    // Starts the deletion pass over the marked rows, or says that nothing is marked.
    void DeleteMarked();
    // Asks for the head and first lines of the message whose number starts rowText.
    void RequestPreview(const QString& rowText);

    // Runs for every chunk of data that arrives on the socket.
    void HandleReply(const QString& chunk) { steps_.HandleReply(chunk); }
    // A complete preview reply has arrived.
    void ShowPreview(const QString& reply) { emit previewReady(reply); }

    // True from a log-on until an abort or until the server closes the connection.
    bool ConnectionOpen() const { return connectionOpen_; }
    // True while the session waits for (the rest of) a reply: the reply timer runs exactly then.
    bool ReplyAwaited() const { return timeout_.Running(); }

    // The German message for a connection attempt that failed before the connection stood.
    static QString ConnectFailureText(const QString& host, int port,
                                      Pop3Socket::ConnectError error);

signals:
    void previewReady(const QString& reply);

private:
    bool refuseWithoutConnection();
    void onDataArrived();
    void onConnectFailed(Pop3Socket::ConnectError error);
    void onConnectionLost();

    PopSession pop_;
    Pop3Socket& socket_;
    SessionWindow& window_;
    MessageList& list_;
    ProtocolLog& log_;
    Prompts& prompts_;
    InternetConnection& internet_;
    ReplyTimeout timeout_;
    StepMachine steps_;
    CertificateGate certificates_;
    bool awaitingConnection_ = false; // a connect was started and no data has arrived since
    bool connectionOpen_ = false;
};
