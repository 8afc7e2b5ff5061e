#pragma once

#include <QObject>
#include <QString>

// The one TCP client connection to the POP3 server. Text goes out and comes in as one
// character per byte (Latin-1). Nothing here blocks: connect and send return at once, and
// data is reported by dataArrived().
class Pop3Socket : public QObject {
    Q_OBJECT
public:
    // Why a connection attempt ended before the connection stood.
    enum class ConnectError { NoHost, HostNotFound, Refused, Unreachable, Other };
    Q_ENUM(ConnectError)

    using QObject::QObject;

    // Drops any open or half-open connection without sending anything. Allowed in every state.
    virtual void close() = 0;
    // Starts a connection attempt and returns at once.
    virtual void connectToHost(const QString& host, int port) = 0;
    // Hands the text to the connection unchanged, one byte per character. False when no
    // connection stands to take it: then nothing is sent.
    virtual bool send(const QString& text) = 0;
    // All data received since the last call, one character per byte.
    virtual QString takeReceived() = 0;

signals:
    // Data has been received; takeReceived() hands it over.
    void dataArrived();
    // The attempt started by connectToHost() failed before the connection stood. An attempt
    // that gets no answer at all is not reported: the reply time-out ends it.
    void connectFailed(Pop3Socket::ConnectError error);
    // The server closed (or the network broke) a connection that had stood.
    void connectionLost();
};
