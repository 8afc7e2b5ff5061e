#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Throw-away TLS certificates made by scripts/dovecot-fixture.sh (its "certs" command): "ca"
// (the test CA), "server" (127.0.0.1 and localhost), "expired", "otherhost" (mail.example.org)
// and "unknownca" (from a CA nobody is told about). The test CA is only ever handed to a
// socket through its factory, never installed anywhere.
class TestCertificates {
public:
    // The certificates already made in folder/tls.
    explicit TestCertificates(const QString& folder = QString());

    // Makes a fresh set in a temporary folder of its own; false with errorString() on failure.
    bool make();

    QString path(const QString& name) const;
    QSslCertificate certificate(const QString& name) const;
    QSslKey key(const QString& name) const;
    QString errorString() const { return error_; }

    // Runs the fixture script with command and folder; its output goes to output.
    static bool runFixture(const QStringList& arguments, QString* output, int timeoutMs = 20000);

private:
    std::shared_ptr<QTemporaryDir> own_;
    QString folder_;
    QString error_;
};
