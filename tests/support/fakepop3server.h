#pragma once

#include "support/pop3script.h"

#include <QObject>
#include <QStringList>

class FakeSocket;

// ScriptedPop3Server's counterpart for a session on a FakeSocket: it plays the same scripts,
// from the event loop, by injecting the server's data into the socket and reading the lines
// the session sends from its record. So one test can run a conversation over the fake socket
// and over loopback alike; it offers the members such a test uses, with the same meaning.
//
// The fake socket hands data over as it arrives, so every chunk of a reply reaches the session
// on its own and a Delivered step never waits. Accept takes the next connectToHost() the
// session made; Drop reports the connection lost.
class FakePop3Server : public QObject {
    Q_OBJECT
public:
    explicit FakePop3Server(FakeSocket& socket, QObject* parent = nullptr);

    // The port the session connected to.
    quint16 port() const;

    // Appends to the script; playing goes on from the event loop.
    FakePop3Server& play(const Pop3Script& script);
    // Ends a Hold the server has reached.
    void release();
    bool isHeld() const { return holding_; }

    // Every line the session sent, in order.
    QStringList received() const { return received_; }
    // Mismatches in the order found, and a script not played to its end.
    QStringList errors() const;
    bool isFinished() const;
    bool isConnected() const { return connected_; }
    int connectionCount() const { return connections_; }

signals:
    void clientClosed();
    void held();

private:
    using Step = Pop3Script::Step;

    void advance();
    void takeCalls();
    bool playStep(const Step& step);
    void fail(const QString& error);

    FakeSocket& socket_;
    QList<Step> steps_;
    qsizetype next_ = 0;
    qsizetype callsTaken_ = 0; // entries of the socket's call record looked at
    int connectsWaiting_ = 0;  // connection attempts not yet accepted
    QStringList unmatched_;    // lines sent, not yet matched by an Expect step
    QStringList received_;
    QStringList errors_;
    int connections_ = 0;
    bool connected_ = false;
    bool holding_ = false;
    bool released_ = false;
    bool stopped_ = false;
    bool advancing_ = false;
};
