#pragma once

#include "session/pop3socket.h"

class QTcpSocket;

// Pop3Socket on a QTcpSocket.
class TcpPop3Socket : public Pop3Socket {
    Q_OBJECT
public:
    explicit TcpPop3Socket(QObject* parent = nullptr);

    void close() override;
    void connectToHost(const QString& host, int port) override;
    bool send(const QString& text) override;
    QString takeReceived() override;

private:
    void onError();
    void reportConnectFailure(ConnectError error);

    QTcpSocket* socket_;
    bool established_ = false;
    bool attempting_ = false;
    quint64 attempt_ = 0; // tells a queued failure report of an old attempt from the current one
};
