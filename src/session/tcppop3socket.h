#pragma once

#include "session/pop3socket.h"

#include <QList>
#include <QSslError>

#include <memory>

class Pop3SocketFactory;
class QSslSocket;

// Pop3Socket on a QSslSocket from the socket factory, encrypted from the start where the factory
// says so, else plain until startTls(). Each attempt gets a fresh transport from the factory.
//
// TLS: the server's certificate is verified against the factory's CA certificates and the host
// name given to connectToHost(). A certificate that cannot be verified pauses the handshake
// (nothing is sent) and is reported by certificateUnverified(); only acceptCertificate() lets
// it go on. Any other failure of the handshake is a connect failure (TlsHandshake). There is no
// fall-back to plain text.
//
// Received data is handed over in pieces of at most ReadPieceBytes, and the toolkit buffers at
// most ReadBufferBytes: a server that sends without pause fills neither memory nor one pass of
// the event loop. What is left after a piece is reported again from the event loop.
class TcpPop3Socket : public Pop3Socket {
    Q_OBJECT
public:
    static constexpr qint64 ReadPieceBytes = 64 * 1024;
    static constexpr qint64 ReadBufferBytes = 4 * ReadPieceBytes;

    explicit TcpPop3Socket(QObject* parent = nullptr);
    ~TcpPop3Socket() override;

    // Takes effect from the next connectToHost().
    void setFactory(std::shared_ptr<const Pop3SocketFactory> factory);

    void close() override;
    void connectToHost(const QString& host, int port) override;
    bool send(const QString& text) override;
    QString takeReceived() override;
    void acceptCertificate() override;
    bool startTls() override;
    bool isEncrypted() const override;
    bool peerIsLoopback() const override;

private:
    void attach(QSslSocket* transport);
    void onConnected();
    void onEncrypted();
    void onSslErrors(const QList<QSslError>& errors);
    void onError();
    void reportConnectFailure(ConnectError error);

    std::shared_ptr<const Pop3SocketFactory> factory_;
    QSslSocket* socket_ = nullptr;
    QString host_;
    bool established_ = false;
    bool attempting_ = false;
    bool implicitTls_ = false;        // encrypted from the start
    bool stlsPending_ = false;        // a handshake begun by startTls() runs
    bool certificatePending_ = false; // the handshake waits for acceptCertificate()
    QList<QSslError> certificateErrors_;
    bool moreReported_ = false;
    quint64 attempt_ = 0; // tells a queued report of an old attempt from the current one
};
