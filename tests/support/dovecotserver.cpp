/*
 * Drives the Dovecot test fixture through TestCertificates::runFixture for one test and keeps the
 * host and ports of the server it starts. start() makes a short temporary folder and has the
 * fixture make certificates when TLS is wanted. It then starts the server and reads the host and
 * ports the fixture wrote into that folder. Each later command goes through runFixture, which
 * needs the folder to exist. stop() does nothing without the folder, and every failure path of
 * start() drops the folder and leaves port_ at zero, so isRunning() is false.
 */
#include "support/dovecotserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

namespace {

constexpr int FixtureTimeoutMs = 20000;

} // namespace

DovecotServer::DovecotServer() = default;

DovecotServer::~DovecotServer() {
    stop();
}

bool DovecotServer::start(Listeners listeners) {
    // Stopping first lets start() be called again on a running server without leaving the old one
    // behind.
    stop();
    // The clock starts before the folder and certificates are made, so startMilliseconds()
    // includes both.
    QElapsedTimer clock;
    clock.start();
    // A short folder directly under /tmp: Dovecot's socket paths below it must stay short,
    // and its unprivileged processes must be able to reach it.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/bxf-XXXXXX"));
    if (!dir_->isValid()) {
        error_ = QStringLiteral("cannot create a temporary folder: ") + dir_->errorString();
        dir_.reset();
        return false;
    }
    QString output;
    // "provider" makes the certificates as "certs" does and marks the folder for the start.
    const QString tlsCommand =
        listeners == Listeners::Provider ? QStringLiteral("provider") : QStringLiteral("certs");
    // Only Plain skips this step; PlainAndTls runs "certs" and Provider runs "provider".
    if (listeners != Listeners::Plain && !runFixture({tlsCommand}, &output)) {
        error_ = QStringLiteral("the Dovecot fixture made no certificates: ") + output;
        dir_.reset();
        return false;
    }
    if (!runFixture({QStringLiteral("start")}, &output)) {
        // log() is read here, while dir_ still holds dovecot.log; the dir_.reset() below removes
        // the folder.
        error_ = QStringLiteral("the Dovecot fixture did not start: ") + output + log();
        // stop is sent even after a failed start, with no output collected.
        runFixture({QStringLiteral("stop")}, nullptr);
        dir_.reset();
        return false;
    }
    QFile portFile(dir_->filePath(QStringLiteral("port")));
    // ok stays false when the port file cannot be opened, so a missing file fails the check below
    // just as unparsable or zero text does.
    bool ok = false;
    if (portFile.open(QIODevice::ReadOnly))
        port_ = static_cast<quint16>(portFile.readAll().trimmed().toUShort(&ok));
    QFile hostFile(dir_->filePath(QStringLiteral("host")));
    if (hostFile.open(QIODevice::ReadOnly))
        host_ = QString::fromLatin1(hostFile.readAll().trimmed());
    if (!ok || port_ == 0 || host_.isEmpty()) {
        error_ = QStringLiteral("the Dovecot fixture wrote no port or host");
        port_ = 0;
        // host_ goes back to the default that stop() also restores.
        host_ = QStringLiteral("127.0.0.1");
        runFixture({QStringLiteral("stop")}, nullptr);
        dir_.reset();
        return false;
    }
    if (listeners != Listeners::Plain) {
        // If this file cannot be opened, ok keeps its true value from the plain port, but tlsPort_
        // is still zero, so the check below fails anyway.
        QFile tlsPortFile(dir_->filePath(QStringLiteral("tlsport")));
        if (tlsPortFile.open(QIODevice::ReadOnly))
            tlsPort_ = static_cast<quint16>(tlsPortFile.readAll().trimmed().toUShort(&ok));
        if (!ok || tlsPort_ == 0) {
            error_ = QStringLiteral("the Dovecot fixture wrote no TLS port");
            // The server has started by now, so stop() is needed to end it and reset the ports and
            // host.
            stop();
            return false;
        }
    }
    startMs_ = clock.elapsed();
    return true;
}

void DovecotServer::stop() {
    if (!dir_)
        return;
    QString output;
    if (!runFixture({QStringLiteral("stop")}, &output))
        qWarning("DovecotServer: %s", qPrintable(output));
    port_ = 0;
    tlsPort_ = 0;
    host_ = QStringLiteral("127.0.0.1");
    dir_.reset();
}

bool DovecotServer::kick(const QString& user) {
    if (!dir_) {
        error_ = QStringLiteral("no server runs");
        return false;
    }
    QString output;
    if (!runFixture({QStringLiteral("kick"), user}, &output)) {
        error_ = output;
        return false;
    }
    return true;
}

// Without a running server the certificates are given an empty path.
TestCertificates DovecotServer::certificates() const {
    return TestCertificates(dir_ ? dir_->path() : QString());
}

// Empty when no server runs; otherwise, for example, <folder>/home/anna/Maildir.
QString DovecotServer::maildir(const QString& user) const {
    if (!dir_)
        return {};
    return dir_->filePath(QStringLiteral("home/%1/Maildir").arg(user));
}

MaildirWriter DovecotServer::mailbox(const QString& user) const {
    return MaildirWriter(maildir(user));
}

// Always writes to anna's Maildir and stops at the first message for which add() returns an empty
// result, leaving the earlier ones written.
bool DovecotServer::fill(const QByteArrayList& messages) {
    MaildirWriter writer = mailbox();
    for (const QByteArray& message : messages) {
        if (writer.add(message).isEmpty()) {
            error_ = writer.errorString();
            return false;
        }
    }
    return true;
}

// Empty both without a server and when the log file cannot be opened.
QString DovecotServer::log() const {
    if (!dir_)
        return {};
    QFile file(dir_->filePath(QStringLiteral("dovecot.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

// The fixture's command comes first, then the folder, then the command's own arguments.
bool DovecotServer::runFixture(const QStringList& arguments, QString* output) {
    // The folder goes in as the second argument: {"kick", "anna"} becomes {"kick", <folder>,
    // "anna"}. dir_ must be set before this is called.
    QStringList all = arguments;
    all.insert(1, dir_->path());
    // A test that crashes must not leave its server behind.
    if (arguments.first() == QLatin1String("start"))
        all.append(QString::number(QCoreApplication::applicationPid()));
    // Each fixture command may take up to FixtureTimeoutMs, 20 seconds.
    return TestCertificates::runFixture(all, output, FixtureTimeoutMs);
}
