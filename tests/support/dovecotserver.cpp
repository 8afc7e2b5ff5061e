#include "support/dovecotserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// The script sits in the source tree; BOXFEGER_DOVECOT_FIXTURE names another one.
QString fixtureScript() {
    const QString configured = qEnvironmentVariable("BOXFEGER_DOVECOT_FIXTURE");
    if (!configured.isEmpty())
        return configured;
    return QFileInfo(QStringLiteral(__FILE__))
        .dir()
        .absoluteFilePath(QStringLiteral("../../scripts/dovecot-fixture.sh"));
}

constexpr int FixtureTimeoutMs = 20000;

} // namespace

DovecotServer::DovecotServer() = default;

DovecotServer::~DovecotServer() {
    stop();
}

bool DovecotServer::start() {
    stop();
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
    if (!runFixture(QStringLiteral("start"), &output)) {
        error_ = QStringLiteral("the Dovecot fixture did not start: ") + output + log();
        runFixture(QStringLiteral("stop"), nullptr);
        dir_.reset();
        return false;
    }
    QFile portFile(dir_->filePath(QStringLiteral("port")));
    bool ok = false;
    if (portFile.open(QIODevice::ReadOnly))
        port_ = static_cast<quint16>(portFile.readAll().trimmed().toUShort(&ok));
    if (!ok || port_ == 0) {
        error_ = QStringLiteral("the Dovecot fixture wrote no port");
        port_ = 0;
        runFixture(QStringLiteral("stop"), nullptr);
        dir_.reset();
        return false;
    }
    startMs_ = clock.elapsed();
    return true;
}

void DovecotServer::stop() {
    if (!dir_)
        return;
    QString output;
    if (!runFixture(QStringLiteral("stop"), &output))
        qWarning("DovecotServer: %s", qPrintable(output));
    port_ = 0;
    dir_.reset();
}

QString DovecotServer::maildir(const QString& user) const {
    if (!dir_)
        return {};
    return dir_->filePath(QStringLiteral("home/%1/Maildir").arg(user));
}

MaildirWriter DovecotServer::mailbox(const QString& user) const {
    return MaildirWriter(maildir(user));
}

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

QString DovecotServer::log() const {
    if (!dir_)
        return {};
    QFile file(dir_->filePath(QStringLiteral("dovecot.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

bool DovecotServer::runFixture(const QString& command, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{fixtureScript(), command, dir_->path()};
    // A test that crashes must not leave its server behind.
    if (command == QLatin1String("start"))
        arguments.append(QString::number(QCoreApplication::applicationPid()));
    process.start(QStringLiteral("bash"), arguments);
    const bool done = process.waitForFinished(FixtureTimeoutMs);
    if (!done) {
        process.kill();
        process.waitForFinished();
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    if (!done && output)
        output->prepend(QStringLiteral("no answer within %1 s; ").arg(FixtureTimeoutMs / 1000));
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
