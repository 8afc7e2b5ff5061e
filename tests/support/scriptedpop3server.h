#pragma once

#include "support/pop3script.h"

#include <QObject>
#include <QStringList>
#include <QTcpServer>

#include <functional>

class Pop3Socket;
class QTcpSocket;

// A POP3 server on 127.0.0.1 (a free port chosen by the system) that plays a script: it greets,
// checks each line the client sends against the line the script expects, answers, splits replies
// into chunks, stalls and drops the connection where the script says so. It serves one
// connection at a time; an Accept step takes the next one, so a client that logs on again after
// QUIT is served by the next part of the script. Everything is event driven.
//
//     ScriptedPop3Server server;
//     server.greeting().expect("USER anna\r\n").reply("+OK\r\n").stall();
//     ... run the client against server.port() ...
//     QCOMPARE(server.errors(), QStringList());
//
// A mismatch is recorded in errors() and stops the script: the server then stays silent and
// only records what arrives. Lines arriving while the server waits (for the client to take a
// chunk, or for the test to release it) are kept and matched by the next Expect step.
//
// Nothing waits for the clock. A reply in chunks goes on when the client has taken each chunk,
// which the server learns from followClient(); a test that wants to look at the client at a
// given point of the conversation scripts a Hold there, waits for held() and calls release().
class ScriptedPop3Server : public QObject {
    Q_OBJECT
public:
    explicit ScriptedPop3Server(QObject* parent = nullptr);
    ~ScriptedPop3Server() override;

    quint16 port() const { return server_.serverPort(); }

    // Appends to the script; playing goes on at once if the server was waiting at the end.
    ScriptedPop3Server& play(const Pop3Script& script);

    ScriptedPop3Server& accept() { return play(Pop3Script().accept()); }
    ScriptedPop3Server& send(const QByteArray& data) { return play(Pop3Script().send(data)); }
    ScriptedPop3Server& reply(const QByteArray& data, const QList<int>& splitAt = {}) {
        return play(Pop3Script().reply(data, splitAt));
    }
    ScriptedPop3Server& expect(const QByteArray& line) { return play(Pop3Script().expect(line)); }
    ScriptedPop3Server& delivered() { return play(Pop3Script().delivered()); }
    ScriptedPop3Server& hold() { return play(Pop3Script().hold()); }
    ScriptedPop3Server& stall() { return play(Pop3Script().stall()); }
    ScriptedPop3Server& drop() { return play(Pop3Script().drop()); }

    ScriptedPop3Server& greeting(const QByteArray& text = Pop3Script::defaultGreeting()) {
        return play(Pop3Script::greeting(text));
    }
    ScriptedPop3Server& logOn(const QByteArray& user, const QByteArray& password) {
        return play(Pop3Script::logOn(user, password));
    }
    ScriptedPop3Server& listWalk(const QList<Pop3Script::Message>& messages) {
        return play(Pop3Script::listWalk(messages));
    }
    ScriptedPop3Server& dele(int number) { return play(Pop3Script::dele(number)); }
    ScriptedPop3Server& noop() { return play(Pop3Script::noop()); }
    ScriptedPop3Server& quit() { return play(Pop3Script::quit()); }

    // How the server sees what the client has read: taken() gives the bytes the client has
    // taken from the socket so far, over all its connections, and is asked again after every
    // data arrival on the socket, once the client's own handlers have run. A script whose
    // replies come in chunks needs it.
    void followClient(Pop3Socket& socket, std::function<qint64()> taken);
    // Ends a Hold the server has reached.
    void release();
    bool isHeld() const { return holding_; }

    // Every complete line the client sent, over all connections, in order, with its line end,
    // one character per byte.
    QStringList received() const { return received_; }
    // Mismatches (unexpected, missing or extra data, a connection the script did not take,
    // mistakes in the script) in the order found. Call it when the conversation is over: a
    // script that has not been played to its end is reported too.
    QStringList errors() const;
    // True when every step has been played, or the last step is a stall and has been reached.
    bool isFinished() const;
    bool isConnected() const { return client_ != nullptr; }
    // Connections taken so far.
    int connectionCount() const { return connections_; }

signals:
    // The script has been played to its end (or to its final stall).
    void finished();
    // The client closed the current connection.
    void clientClosed();
    // The server has reached a Hold step and waits for release().
    void held();

private:
    using Step = Pop3Script::Step;

    void advance();
    // Plays the current step; false when it has to wait for the client or a timer.
    bool playStep(const Step& step);
    bool expectLine(const QByteArray& line);
    bool clientHasTakenAll();
    bool passHold();
    void watch(QTcpSocket* socket);
    void onReadyRead(QTcpSocket* socket);
    void onDisconnected(QTcpSocket* socket);
    void fail(const QString& error);
    void checkFinished();
    QString describe(const Step& step) const;

    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
    QList<Step> steps_;
    qsizetype next_ = 0;
    QByteArray unmatched_;   // received, not yet matched by an Expect step
    QByteArray partialLine_; // received after the last line end
    QStringList received_;
    QStringList errors_;
    int connections_ = 0;
    std::function<qint64()> taken_; // bytes the client has taken; empty: not followed
    qint64 written_ = 0;            // bytes sent over all connections
    bool holding_ = false;
    bool released_ = false;
    bool stopped_ = false;
    bool advancing_ = false;
    bool advanceAgain_ = false;
    bool finishedSignalled_ = false;
};
