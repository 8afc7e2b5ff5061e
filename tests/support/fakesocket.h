#pragma once

#include "session/pop3socket.h"

#include <QStringList>

// A socket without a network: records what the program does with it, and lets a test inject
// the server's data and the connection's failures.
class FakeSocket : public Pop3Socket {
    Q_OBJECT
public:
    using Pop3Socket::Pop3Socket;

    void close() override;
    void connectToHost(const QString& host, int port) override;
    // Recorded only while a connection stands, as a real socket would send it.
    bool send(const QString& text) override;
    QString takeReceived() override;
    void acceptCertificate() override;
    // Recorded as "start tls"; the test finishes the handshake with finishHandshake().
    bool startTls() override;
    bool isEncrypted() const override { return encrypted; }
    bool peerIsLoopback() const override { return loopback; }

    // The server sends data; dataArrived() is raised at once.
    void inject(const QString& data);
    // The server's data has arrived but is not yet reported: the program finds it when it
    // next asks, as when a connection breaks before the toolkit reports what it had read.
    void arriveUnreported(const QString& data) { pending_ += data; }
    void failConnect(ConnectError error) {
        open = false;
        emit connectFailed(error);
    }
    void dropConnection() {
        open = false;
        emit connectionLost();
    }
    // A TLS server's certificate could not be verified; the socket waits for a decision.
    void presentCertificate(const CertificateProblem& problem) {
        emit certificateUnverified(problem);
    }
    void finishHandshake(const QString& protocol, const QString& subject, const QString& issuer) {
        encrypted = true;
        emit Pop3Socket::encrypted(protocol, subject, issuer);
    }

    // Everything sent, one entry per send() call, and its concatenation.
    QStringList sent;
    QString sentText() const { return sent.join(QString()); }
    // Every call in order: "close", "connect host:port", "send <text>", "accept certificate",
    // "start tls".
    QStringList calls;
    QString host;
    int port = 0;
    bool open = false;
    bool encrypted = false;
    // The peer counts as on this computer unless a test says otherwise.
    bool loopback = true;

signals:
    // The program has connected, sent or closed: a fake server looks at calls from here on.
    void called();

private:
    QString pending_;
};
