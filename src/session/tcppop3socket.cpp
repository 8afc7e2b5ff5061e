#include "session/tcppop3socket.h"

#include "session/certificatetext.h"
#include "session/pop3socketfactory.h"
#include "util/linebreaks.h"

#include <QSslSocket>
#include <QTimer>

#include <algorithm>

TcpPop3Socket::TcpPop3Socket(QObject* parent)
    : Pop3Socket(parent)
    , factory_(std::make_shared<Pop3SocketFactory>()) {}

TcpPop3Socket::~TcpPop3Socket() {
    close();
}

void TcpPop3Socket::setFactory(std::shared_ptr<const Pop3SocketFactory> factory) {
    factory_ = factory ? std::move(factory) : std::make_shared<Pop3SocketFactory>();
}

void TcpPop3Socket::close() {
    ++attempt_;
    moreReported_ = false;
    attempting_ = false;
    established_ = false;
    stlsPending_ = false;
    certificatePending_ = false;
    certificateErrors_.clear();
    if (!socket_)
        return;
    // The old transport may be in the middle of emitting a signal: it goes from the event loop.
    QTcpSocket* old = socket_;
    socket_ = nullptr;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}

void TcpPop3Socket::connectToHost(const QString& host, int port) {
    close();
    attempting_ = true;
    host_ = host.trimmed();
    if (host_.isEmpty()) {
        reportConnectFailure(ConnectError::NoHost);
        return;
    }
    // A name with a line break or NUL is no host name; it is not even looked up.
    if (HasLineBreakOrNul(host_)) {
        reportConnectFailure(ConnectError::HostNotFound);
        return;
    }
    if (port < 1 || port > 65535) {
        reportConnectFailure(ConnectError::Other);
        return;
    }
    implicitTls_ = factory_->UsesTls(port);
    attach(factory_->Create(this));
    // The host name the user typed is the one the certificate must name, now or after STLS.
    socket_->setPeerVerifyName(host_);
    if (implicitTls_)
        socket_->connectToHostEncrypted(host_, static_cast<quint16>(port));
    else
        socket_->connectToHost(host_, static_cast<quint16>(port));
}

void TcpPop3Socket::attach(QSslSocket* transport) {
    socket_ = transport;
    socket_->setReadBufferSize(ReadBufferBytes);
    // Commands go out at once, also when several are on their way ahead of their replies.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket_, &QTcpSocket::readyRead, this, &Pop3Socket::dataArrived);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TcpPop3Socket::onError);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (stlsPending_) {
            // The server hung up during the handshake that STLS began.
            stlsPending_ = false;
            established_ = false;
            reportConnectFailure(ConnectError::TlsHandshake);
        } else if (established_) {
            established_ = false;
            emit connectionLost();
        } else if (attempting_ && implicitTls_) {
            // The server hung up during the handshake.
            reportConnectFailure(ConnectError::TlsHandshake);
        }
    });
    // A certificate the user has to decide on must not end the handshake, nor let it go on,
    // before the decision: the socket waits until acceptCertificate() resumes it.
    socket_->setPauseMode(QAbstractSocket::PauseOnSslErrors);
    connect(socket_, &QSslSocket::encrypted, this, &TcpPop3Socket::onEncrypted);
    connect(socket_, &QSslSocket::sslErrors, this, &TcpPop3Socket::onSslErrors);
    connect(socket_, &QTcpSocket::connected, this, &TcpPop3Socket::onConnected);
}

bool TcpPop3Socket::isEncrypted() const {
    return socket_ && socket_->isEncrypted();
}

bool TcpPop3Socket::peerIsLoopback() const {
    return socket_ && socket_->peerAddress().isLoopback();
}

bool TcpPop3Socket::startTls() {
    if (!socket_ || !established_ || stlsPending_ ||
        socket_->mode() != QSslSocket::UnencryptedMode || socket_->bytesAvailable() > 0)
        return false;
    stlsPending_ = true;
    socket_->startClientEncryption();
    return true;
}

void TcpPop3Socket::onConnected() {
    // A connection encrypted from the start stands once its handshake has finished.
    if (implicitTls_)
        return;
    attempting_ = false;
    established_ = true;
}

void TcpPop3Socket::onEncrypted() {
    attempting_ = false;
    stlsPending_ = false;
    established_ = true;
    const QSslCertificate certificate = socket_->peerCertificate();
    emit encrypted(CertificateText::ProtocolName(socket_->sessionProtocol()),
                   CertificateText::Subject(certificate), CertificateText::Issuer(certificate));
}

void TcpPop3Socket::onSslErrors(const QList<QSslError>& errors) {
    if (!(attempting_ || stlsPending_) || certificatePending_)
        return;
    certificatePending_ = true;
    certificateErrors_ = errors;
    const QSslCertificate certificate = socket_->peerCertificate();
    const CertificateProblem problem{CertificateText::Reasons(errors, host_),
                                     CertificateText::Fingerprint(certificate),
                                     CertificateText::Subject(certificate)};
    // Reported once this slot has returned and the socket has paused: the question that
    // follows runs an event loop of its own, which must not re-enter the handshake.
    const quint64 attempt = attempt_;
    QTimer::singleShot(0, this, [this, attempt, problem] {
        if (attempt == attempt_ && certificatePending_)
            emit certificateUnverified(problem);
    });
}

void TcpPop3Socket::acceptCertificate() {
    if (!socket_ || !certificatePending_)
        return;
    certificatePending_ = false;
    // Exactly the errors reported for this certificate are accepted, no others.
    socket_->ignoreSslErrors(certificateErrors_);
    socket_->resume();
}

bool TcpPop3Socket::send(const QString& text) {
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    // Nothing goes out while a handshake runs.
    if (socket_->mode() != QSslSocket::UnencryptedMode && !socket_->isEncrypted())
        return false;
    if (socket_->write(text.toLatin1()) < 0)
        return false;
    // Out at once, not on a later pass of the event loop after whatever else is pending.
    socket_->flush();
    return true;
}

QString TcpPop3Socket::takeReceived() {
    if (!socket_)
        return {};
    // Asking for exactly what is buffered (up to a piece) takes Qt's buffered block as it is,
    // without a fresh piece-sized array for each reply.
    const QString piece = QString::fromLatin1(
        socket_->read(std::min<qint64>(socket_->bytesAvailable(), ReadPieceBytes)));
    // The toolkit reports only new data: what is left is reported from the event loop, once
    // the window has had its turn.
    if (socket_->bytesAvailable() > 0 && !moreReported_) {
        moreReported_ = true;
        const quint64 attempt = attempt_;
        QTimer::singleShot(0, this, [this, attempt] {
            moreReported_ = false;
            if (attempt == attempt_ && socket_ && socket_->bytesAvailable() > 0)
                emit dataArrived();
        });
    }
    return piece;
}

void TcpPop3Socket::onError() {
    if (stlsPending_) {
        // The handshake that STLS began failed; the connection is of no further use.
        stlsPending_ = false;
        established_ = false;
        reportConnectFailure(ConnectError::TlsHandshake);
        return;
    }
    if (established_) {
        // The connection stood and broke; disconnected() reports it once.
        if (socket_->state() == QAbstractSocket::UnconnectedState) {
            established_ = false;
            emit connectionLost();
        }
        return;
    }
    if (!attempting_)
        return;
    switch (socket_->error()) {
    case QAbstractSocket::HostNotFoundError:
        reportConnectFailure(ConnectError::HostNotFound);
        break;
    case QAbstractSocket::ConnectionRefusedError:
        reportConnectFailure(ConnectError::Refused);
        break;
    case QAbstractSocket::NetworkError:
        reportConnectFailure(ConnectError::Unreachable);
        break;
    case QAbstractSocket::SocketTimeoutError:
        // A server that does not answer the attempt is left to the reply time-out, which the
        // user chose, not the toolkit's own limit.
        attempting_ = false;
        break;
    default:
        // Past the TCP connect, a TLS attempt can only fail in its handshake: a server that
        // speaks no TLS on the port, or only an outdated version of it.
        reportConnectFailure(implicitTls_ ? ConnectError::TlsHandshake : ConnectError::Other);
        break;
    }
}

// Failures are reported from the event loop, never from inside connectToHost(), so the caller
// has finished its own steps first, as it would for a failure that the network reports later.
void TcpPop3Socket::reportConnectFailure(ConnectError error) {
    attempting_ = false;
    const quint64 attempt = attempt_;
    QTimer::singleShot(0, this, [this, attempt, error] {
        if (attempt == attempt_)
            emit connectFailed(error);
    });
}
