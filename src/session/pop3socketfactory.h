#pragma once

#include <QSslConfiguration>

class QObject;
class QSslSocket;

// Makes the transport of each connection attempt and decides, in this one place, whether it is
// encrypted from the start: port 995 is POP3 over implicit TLS (encrypted from the first byte);
// on every other port the connection starts in plain text and may be encrypted later (STLS). A
// test may hand in a factory of its own that encrypts its loopback port and trusts its own CA.
class Pop3SocketFactory {
public:
    static constexpr int ImplicitTlsPort = 995;

    virtual ~Pop3SocketFactory() = default;

    virtual bool UsesTls(int port) const { return port == ImplicitTlsPort; }
    // The TLS settings of a new connection: the system's CA store and secure protocols only.
    virtual QSslConfiguration TlsConfiguration() const;

    // A fresh transport for one attempt, set up with TlsConfiguration() for a handshake at the
    // start or later on.
    QSslSocket* Create(QObject* parent) const;
};
