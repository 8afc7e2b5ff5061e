#pragma once

#include "session/pop3socketfactory.h"

#include <QList>
#include <QSslCertificate>

// A socket factory for tests: TLS on the test's own loopback ports (instead of 995), and the
// test CA trusted on top of the system's CA store, for these sockets only.
class LoopbackTlsFactory : public Pop3SocketFactory {
public:
    LoopbackTlsFactory(QList<int> tlsPorts, QList<QSslCertificate> trustedCas = {})
        : tlsPorts_(std::move(tlsPorts))
        , trustedCas_(std::move(trustedCas)) {}

    bool UsesTls(int port) const override { return tlsPorts_.contains(port); }
    QSslConfiguration TlsConfiguration() const override {
        QSslConfiguration configuration = Pop3SocketFactory::TlsConfiguration();
        configuration.addCaCertificates(trustedCas_);
        return configuration;
    }

private:
    QList<int> tlsPorts_;
    QList<QSslCertificate> trustedCas_;
};
