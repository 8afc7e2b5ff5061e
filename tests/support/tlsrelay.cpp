/*
 * Accepts TLS clients on a loopback port and relays each one to its own plain connection to the
 * backend port. For each client the backend socket connects only once the handshake is done, so
 * the backend sees nothing before TLS is up. The counters follow each stage of a connection:
 * accepted, encrypted and closed.
 */
#include "support/tlsrelay.h"

#include <QSslSocket>

#include <memory>

TlsRelay::TlsRelay(quint16 backendPort, const QSslCertificate& certificate, const QSslKey& key,
                   QObject* parent)
    : QTcpServer(parent)
    , backendPort_(backendPort)
    , certificate_(certificate)
    , key_(key) {
    // Port 0 lets the system choose a free port, which port() reads back.
    listen(QHostAddress::LocalHost, 0);
}

void TlsRelay::setCertificate(const QSslCertificate& certificate, const QSslKey& key) {
    certificate_ = certificate;
    key_ = key;
}

void TlsRelay::incomingConnection(qintptr descriptor) {
    // This is counted before the descriptor is taken, so connections() includes sockets that fail
    // here.
    ++connections_;
    auto* client = new QSslSocket(this);
    if (!client->setSocketDescriptor(descriptor)) {
        client->deleteLater();
        return;
    }
    // Certificate and key are copied here, which is why setCertificate() only affects later
    // connections.
    client->setLocalCertificate(certificate_);
    client->setPrivateKey(key_);
    client->setPeerVerifyMode(QSslSocket::VerifyNone);
    // The backend is a child of client and is deleted with it.
    auto* backend = new QTcpSocket(client);

    connect(client, &QSslSocket::encrypted, this, [this, backend] {
        ++handshakes_;
        backend->connectToHost(QHostAddress::LocalHost, backendPort_);
    });
    // What the client sends before the backend connection stands waits here.
    auto pending = std::make_shared<QByteArray>();
    // Every byte the client sends is kept in received_. Data that arrives before the backend has
    // connected is buffered in pending and written out when the backend connects.
    connect(client, &QSslSocket::readyRead, this, [this, client, backend, pending] {
        const QByteArray data = client->readAll();
        received_ += data;
        if (backend->state() == QAbstractSocket::ConnectedState)
            backend->write(data);
        else
            *pending += data;
    });
    connect(backend, &QTcpSocket::connected, client, [backend, pending] {
        backend->write(*pending);
        pending->clear();
    });
    connect(backend, &QTcpSocket::readyRead, client,
            [client, backend] { client->write(backend->readAll()); });
    connect(backend, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    // Ending the client side aborts the backend and frees client, which takes backend with it.
    connect(client, &QSslSocket::disconnected, this, [this, client, backend] {
        ++closed_;
        backend->abort();
        client->deleteLater();
    });
    client->startServerEncryption();
}
