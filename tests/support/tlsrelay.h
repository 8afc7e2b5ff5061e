#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

// A TLS server on 127.0.0.1 (a free port chosen by the system) in front of a plain POP3 server
// on loopback: it shows the client the certificate it was given, and once the handshake is
// done hands every byte on in both directions. It records, decrypted, all that clients sent, so
// a test can prove what went over the wire inside TLS: nothing at all before a certificate was
// accepted.
//
//     TlsRelay relay(dovecot.port(), certs.certificate("expired"), certs.key("expired"));
//     ... log on to 127.0.0.1 : relay.port() with TLS ...
//     QCOMPARE(relay.received(), QByteArray());
class TlsRelay : public QTcpServer {
    Q_OBJECT
public:
    TlsRelay(quint16 backendPort, const QSslCertificate& certificate, const QSslKey& key,
             QObject* parent = nullptr);

    quint16 port() const { return serverPort(); }
    // The certificate shown from the next connection on.
    void setCertificate(const QSslCertificate& certificate, const QSslKey& key);

    // Everything that clients sent after their handshakes, over all connections.
    QByteArray received() const { return received_; }
    int connections() const { return connections_; }
    int handshakes() const { return handshakes_; }
    // Client connections that have ended.
    int closedConnections() const { return closed_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    quint16 backendPort_;
    QSslCertificate certificate_;
    QSslKey key_;
    QByteArray received_;
    int connections_ = 0;
    int handshakes_ = 0;
    int closed_ = 0;
};
