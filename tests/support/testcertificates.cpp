/*
 * Makes and reads the throw-away TLS certificates. make() runs the fixture script's "certs"
 * command into a fresh temporary folder, and path(), certificate() and key() then read PEM files
 * from folder/tls. An object built on an existing folder skips make() and only reads from that
 * folder. runFixture() starts the script through bash and waits for it with a time-out.
 */
#include "support/testcertificates.h"

#include <QFile>
#include <QProcess>

namespace {

// The script sits in the source tree; BOXFEGER_DOVECOT_FIXTURE names another one.
QString fixtureScript() {
    // An unset or empty variable falls back to the script in the source tree, whose path is joined
    // to BOXFEGER_SOURCE_DIR at compile time.
    const QString configured = qEnvironmentVariable("BOXFEGER_DOVECOT_FIXTURE");
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral(BOXFEGER_SOURCE_DIR "/scripts/dovecot-fixture.sh");
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TestCertificates::TestCertificates(const QString& folder)
    : folder_(folder) {}

bool TestCertificates::make() {
    // The shared pointer keeps the folder alive while any copy of this object lives. QTemporaryDir
    // fills in the XXXXXX and removes the folder when the last copy goes.
    own_ = std::make_shared<QTemporaryDir>(QStringLiteral("/tmp/bxf-XXXXXX"));
    if (!own_->isValid()) {
        error_ = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    folder_ = own_->path();
    QString output;
    if (!runFixture({QStringLiteral("certs"), folder_}, &output)) {
        error_ = QStringLiteral("no certificates: ") + output;
        return false;
    }
    return true;
}

QString TestCertificates::path(const QString& name) const {
    return folder_ + QStringLiteral("/tls/") + name + QStringLiteral(".pem");
}

QSslCertificate TestCertificates::certificate(const QString& name) const {
    return QSslCertificate(contents(path(name)), QSsl::Pem);
}

QSslKey TestCertificates::key(const QString& name) const {
    return QSslKey(contents(folder_ + QStringLiteral("/tls/") + name + QStringLiteral(".key")),
                   QSsl::Ec, QSsl::Pem);
}

bool TestCertificates::runFixture(const QStringList& arguments, QString* output, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), QStringList{fixtureScript()} + arguments);
    const bool done = process.waitForFinished(timeoutMs);
    // On time-out the script is killed and waited for, so it has ended before process is
    // destroyed.
    if (!done) {
        process.kill();
        process.waitForFinished();
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    if (!done && output)
        output->prepend(QStringLiteral("no answer within %1 s; ").arg(timeoutMs / 1000));
    // Success needs all three: the script finished in time, did not crash, and exited with code 0.
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
