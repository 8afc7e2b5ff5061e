#pragma once

#include "session/pop3socket.h"

// A socket without a network for the fuzzer: the server's data is handed in by feed(), and
// nothing is recorded, so a long run costs no memory.
class FuzzSocket : public Pop3Socket {
    Q_OBJECT
public:
    using Pop3Socket::Pop3Socket;

    void close() override {
        open = false;
        pending_.clear();
    }
    void connectToHost(const QString&, int) override { open = true; }
    bool send(const QString&) override { return open; }
    QString takeReceived() override {
        QString data;
        data.swap(pending_);
        return data;
    }
    void acceptCertificate() override {}
    // The handshake never finishes: the fuzzer's server speaks plain text only.
    bool startTls() override { return open; }
    bool isEncrypted() const override { return false; }
    bool peerIsLoopback() const override { return true; }

    void feed(const QString& data) {
        pending_ += data;
        emit dataArrived();
    }
    void drop() {
        open = false;
        emit connectionLost();
    }
    void failConnect(ConnectError error) {
        open = false;
        emit connectFailed(error);
    }

    bool open = false;

private:
    QString pending_;
};
