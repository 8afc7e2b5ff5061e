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
        encrypted = false;
        tlsStarted_ = false;
        pending_.clear();
    }
    void connectToHost(const QString&, int) override {
        open = true;
        encrypted = false;
        tlsStarted_ = false;
    }
    bool send(const QString&) override { return open; }
    QString takeReceived() override {
        QString data;
        data.swap(pending_);
        return data;
    }
    void acceptCertificate() override {}
    // The handshake finishes when the fuzzer says so (finishHandshake()).
    bool startTls() override {
        tlsStarted_ = open && !encrypted && pending_.isEmpty();
        return tlsStarted_;
    }
    bool isEncrypted() const override { return encrypted; }
    bool peerIsLoopback() const override { return !remote; }

    void feed(const QString& data) {
        pending_ += data;
        emit dataArrived();
    }
    void drop() {
        open = false;
        emit connectionLost();
    }
    void finishHandshake() {
        if (!open || !tlsStarted_)
            return;
        tlsStarted_ = false;
        encrypted = true;
        emit Pop3Socket::encrypted(QStringLiteral("TLSv1.3"), QStringLiteral("CN=mailhost"),
                                   QStringLiteral("CN=Fuzz CA"));
    }
    void failConnect(ConnectError error) {
        open = false;
        emit connectFailed(error);
    }

    bool open = false;
    bool encrypted = false;
    // The server is elsewhere: a log-on in clear text is put to the user first.
    bool remote = false;

private:
    QString pending_;
    bool tlsStarted_ = false;
};
