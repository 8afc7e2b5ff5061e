#include "session/pop3socketfactory.h"

#include <QSslSocket>

QSslConfiguration Pop3SocketFactory::TlsConfiguration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::SecureProtocols);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

QTcpSocket* Pop3SocketFactory::Create(int port, QObject* parent) const {
    if (!UsesTls(port))
        return new QTcpSocket(parent);
    auto* socket = new QSslSocket(parent);
    socket->setSslConfiguration(TlsConfiguration());
    return socket;
}
