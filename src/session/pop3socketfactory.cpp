/*
 * Builds QSslSockets set up for verified TLS, so a connection can handshake at connect or later
 * after STLS.
 */
#include "session/pop3socketfactory.h"

#include <QSslSocket>

QSslConfiguration Pop3SocketFactory::TlsConfiguration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::SecureProtocols);
    // A certificate that cannot be verified stops the handshake instead of being accepted.
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

QSslSocket* Pop3SocketFactory::Create(QObject* parent) const {
    auto* socket = new QSslSocket(parent);
    socket->setSslConfiguration(TlsConfiguration());
    return socket;
}
