#include "session/tcppop3socket.h"

#include <QTcpSocket>
#include <QTimer>

TcpPop3Socket::TcpPop3Socket(QObject* parent)
    : Pop3Socket(parent)
    , socket_(new QTcpSocket(this)) {
    connect(socket_, &QTcpSocket::readyRead, this, &Pop3Socket::dataArrived);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        attempting_ = false;
        established_ = true;
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, &TcpPop3Socket::onError);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (established_) {
            established_ = false;
            emit connectionLost();
        }
    });
}

void TcpPop3Socket::close() {
    ++attempt_;
    attempting_ = false;
    established_ = false;
    socket_->abort();
}

void TcpPop3Socket::connectToHost(const QString& host, int port) {
    close();
    attempting_ = true;
    const QString name = host.trimmed();
    if (name.isEmpty()) {
        reportConnectFailure(ConnectError::NoHost);
        return;
    }
    if (port < 1 || port > 65535) {
        reportConnectFailure(ConnectError::Other);
        return;
    }
    socket_->connectToHost(name, static_cast<quint16>(port));
}

bool TcpPop3Socket::send(const QString& text) {
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    return socket_->write(text.toLatin1()) >= 0;
}

QString TcpPop3Socket::takeReceived() {
    return QString::fromLatin1(socket_->readAll());
}

void TcpPop3Socket::onError() {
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
        reportConnectFailure(ConnectError::Other);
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
