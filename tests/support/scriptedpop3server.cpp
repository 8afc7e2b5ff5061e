/*
 * Plays a Pop3Script as a TCP server on the loopback address, serving one client connection at a
 * time. advance() walks the steps through playStep(). A step that has to wait returns false, and
 * the walk resumes when newConnection, readyRead, a disconnect, release() or the client's
 * dataArrived calls advance() again. Received bytes feed two buffers: partialLine_ cuts them into
 * the received_ transcript, and unmatched_ holds them until an Expect step takes a line. Every
 * mismatch goes through fail(), which records it and sets stopped_, after which no more steps are
 * played.
 */
#include "support/scriptedpop3server.h"

#include "session/pop3socket.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

// Bytes as a test failure shows them: printable ASCII as it is, everything else escaped.
QString printable(const QByteArray& data) {
    // Quotes and backslashes are escaped so the text stays unambiguous inside the surrounding
    // quotes; a byte such as 0x01 shows as \x01.
    QString text = QStringLiteral("\"");
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            text += QStringLiteral("\\r");
        else if (c == '\n')
            text += QStringLiteral("\\n");
        else if (c == '"' || c == '\\')
            text += QLatin1String("\\") + QLatin1Char(c);
        else if (byte >= 0x20 && byte < 0x7f)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return text + QLatin1Char('"');
}

} // namespace

ScriptedPop3Server::ScriptedPop3Server(QObject* parent)
    : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedPop3Server::advance);
    // Port 0 lets the system choose a free port. A failed listen is only recorded, so the test
    // sees it in errors().
    if (!server_.listen(QHostAddress::LocalHost, 0))
        errors_.append(QStringLiteral("cannot listen on 127.0.0.1: ") + server_.errorString());
}

ScriptedPop3Server::~ScriptedPop3Server() {
    // The sockets belong to server_; they must not call back into a half-destroyed object.
    const auto sockets = server_.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
    server_.close();
}

ScriptedPop3Server& ScriptedPop3Server::play(const Pop3Script& script) {
    steps_.append(script.steps());
    errors_.append(script.problems());
    // Cleared so that steps appended after a finished script can signal finished() again when they
    // end.
    finishedSignalled_ = false;
    advance();
    return *this;
}

void ScriptedPop3Server::followClient(Pop3Socket& socket, std::function<qint64()> taken) {
    taken_ = std::move(taken);
    // Queued: the client's handlers take and handle the data first.
    connect(&socket, &Pop3Socket::dataArrived, this, &ScriptedPop3Server::advance,
            Qt::QueuedConnection);
    // A client that is gone takes nothing more; its count must not be asked after it.
    connect(&socket, &QObject::destroyed, this, [this] { taken_ = [] { return qint64(-1); }; });
}

void ScriptedPop3Server::release() {
    if (!holding_)
        return;
    holding_ = false;
    // Lets passHold() pass the waiting Hold once on the advance() below.
    released_ = true;
    advance();
}

QStringList ScriptedPop3Server::errors() const {
    QStringList list = errors_;
    // Not stopped and not finished means next_ is below the number of steps, so at() is in range.
    if (!stopped_ && !isFinished())
        list.append(QStringLiteral("script not played to its end; waiting at step %1: %2")
                        .arg(next_ + 1)
                        .arg(describe(steps_.at(next_))));
    if (!partialLine_.isEmpty())
        list.append(QStringLiteral("incomplete line from the client: ") + printable(partialLine_));
    if (server_.hasPendingConnections())
        list.append(QStringLiteral("a client connection that the script did not accept"));
    return list;
}

bool ScriptedPop3Server::isFinished() const {
    return !stopped_ && Pop3Script::PlayedToEnd(steps_, next_);
}

void ScriptedPop3Server::advance() {
    // Sending can make the client react within this call (the client may live in this thread
    // and be driven by nested event loops), so a run that is already under way only notes
    // that it has to look again.
    if (advancing_) {
        advanceAgain_ = true;
        return;
    }
    advancing_ = true;
    // Repeats while a nested call during this run asked for another look, so events that arrive
    // inside a Send are not lost.
    do {
        advanceAgain_ = false;
        while (!stopped_ && next_ < steps_.size()) {
            if (!playStep(steps_.at(next_)))
                break;
            ++next_;
        }
        // Only a complete line counts as extra here; a trailing partial line is reported by
        // errors() through partialLine_.
        if (!stopped_ && next_ == steps_.size() && unmatched_.contains('\n'))
            fail(QStringLiteral("extra data from the client after the end of the script: ") +
                 printable(unmatched_));
    } while (advanceAgain_);
    advancing_ = false;
    checkFinished();
}

bool ScriptedPop3Server::playStep(const Step& step) {
    switch (step.kind) {
    case Step::Kind::Accept:
        if (!server_.hasPendingConnections())
            return false;
        // Bytes left over from the previous connection stop the script before a new connection is
        // taken.
        if (!unmatched_.isEmpty()) {
            fail(QStringLiteral("unmatched data from the client on the previous connection: ") +
                 printable(unmatched_));
            return false;
        }
        client_ = server_.nextPendingConnection();
        // The chunks of a split reply go out back to back: without this, each one after the
        // first would wait for the acknowledgement of the one before, which the client delays.
        client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ++connections_;
        watch(client_);
        // Data may have arrived before the socket was watched.
        if (client_->bytesAvailable() > 0)
            QTimer::singleShot(0, client_, [this, socket = client_] { onReadyRead(socket); });
        return true;
    case Step::Kind::Send:
        if (!client_) {
            fail(QStringLiteral("no connection to %1: the client has closed it or the script "
                                "has not accepted one")
                     .arg(describe(step)));
            return false;
        }
        client_->write(step.data);
        client_->flush();
        // Counts bytes over all connections, as taken() does, so Delivered can compare the two
        // directly.
        written_ += step.data.size();
        return true;
    case Step::Kind::Expect:
        return expectLine(step.data);
    case Step::Kind::Delivered:
        return clientHasTakenAll();
    case Step::Kind::Hold:
        return passHold();
    case Step::Kind::Stall:
        // A complete line while stalling is an error; partial data is tolerated. The step passes
        // only once onDisconnected has cleared client_.
        if (unmatched_.contains('\n')) {
            fail(QStringLiteral("data from the client while the server stalls: ") +
                 printable(unmatched_));
            return false;
        }
        return client_ == nullptr;
    case Step::Kind::Drop:
        if (!unmatched_.isEmpty()) {
            fail(QStringLiteral("data from the client left when the server closes: ") +
                 printable(unmatched_));
            return false;
        }
        if (QTcpSocket* socket = client_) {
            // client_ is cleared before disconnecting, so the resulting disconnected signal
            // reaches onDisconnected with a socket that is no longer current and is only deleted.
            client_ = nullptr;
            socket->disconnectFromHost();
        }
        return true;
    }
    return false;
}

// Takes the first complete line, with its LF, from unmatched_ and compares it byte for byte, so
// "USER anna\n" fails against "USER anna\r\n". The line is consumed even when it does not match.
bool ScriptedPop3Server::expectLine(const QByteArray& line) {
    const qsizetype end = unmatched_.indexOf('\n');
    if (end < 0) {
        if (!client_)
            fail(QStringLiteral("the connection ended before the client sent ") + printable(line));
        return false;
    }
    const QByteArray got = unmatched_.left(end + 1);
    unmatched_.remove(0, end + 1);
    if (got != line) {
        fail(QStringLiteral("expected %1 from the client, received %2")
                 .arg(printable(line), printable(got)));
        return false;
    }
    return true;
}

bool ScriptedPop3Server::clientHasTakenAll() {
    if (!taken_) {
        fail(QStringLiteral("a reply in chunks needs followClient(): the server cannot tell "
                            "when the client has taken a chunk"));
        return false;
    }
    // After the client object is destroyed, taken_ returns -1, which is below any written_ count.
    // The step then waits, or fails once the connection is gone.
    if (taken_() >= written_)
        return true;
    if (!client_)
        fail(QStringLiteral("the connection ended before the client took all that was sent"));
    return false;
}

bool ScriptedPop3Server::passHold() {
    if (released_) {
        released_ = false;
        return true;
    }
    // held() is emitted once per Hold; later advances while holding only wait.
    if (!holding_) {
        holding_ = true;
        emit held();
    }
    return false;
}

void ScriptedPop3Server::watch(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
}

void ScriptedPop3Server::onReadyRead(QTcpSocket* socket) {
    const QByteArray data = socket->readAll();
    if (data.isEmpty())
        return;
    // Data on a connection that a Drop has already left is an error.
    if (socket != client_) {
        fail(QStringLiteral("data from the client on a connection the script is done with: ") +
             printable(data));
        return;
    }
    partialLine_ += data;
    qsizetype end;
    // Bytes after the last LF stay in partialLine_ for the next read; "NOOP\r\nQU" records
    // "NOOP\r\n" and keeps "QU".
    while ((end = partialLine_.indexOf('\n')) >= 0) {
        received_.append(QString::fromLatin1(partialLine_.left(end + 1)));
        partialLine_.remove(0, end + 1);
    }
    // unmatched_ gets the same bytes separately, so Expect steps take lines at their own pace,
    // even while the server waits.
    unmatched_ += data;
    advance();
}

void ScriptedPop3Server::onDisconnected(QTcpSocket* socket) {
    socket->deleteLater();
    if (socket != client_)
        return;
    // Reads any bytes still buffered while client_ still names this socket, so they count for this
    // connection.
    onReadyRead(socket);
    // With client_ cleared, a waiting Stall passes, and a waiting Expect or Delivered step fails
    // on the next advance().
    client_ = nullptr;
    if (!partialLine_.isEmpty()) {
        fail(QStringLiteral("incomplete line from the client when it closed the connection: ") +
             printable(partialLine_));
        partialLine_.clear();
    }
    emit clientClosed();
    advance();
}

void ScriptedPop3Server::fail(const QString& error) {
    errors_.append(error);
    // stopped_ is never cleared in this code, so the first failure ends the script for good.
    stopped_ = true;
}

void ScriptedPop3Server::checkFinished() {
    // finishedSignalled_ keeps finished() to one emission until play() adds more steps.
    if (!finishedSignalled_ && isFinished()) {
        finishedSignalled_ = true;
        emit finished();
    }
}

QString ScriptedPop3Server::describe(const Step& step) const {
    switch (step.kind) {
    case Step::Kind::Accept:
        return QStringLiteral("accept a connection");
    case Step::Kind::Send:
        return QStringLiteral("send ") + printable(step.data);
    case Step::Kind::Expect:
        return QStringLiteral("expect ") + printable(step.data);
    case Step::Kind::Delivered:
        return QStringLiteral("wait until the client has taken all that was sent");
    case Step::Kind::Hold:
        return QStringLiteral("hold until the test releases the server");
    case Step::Kind::Stall:
        return QStringLiteral("stall until the client closes the connection");
    case Step::Kind::Drop:
        return QStringLiteral("close the connection");
    }
    return {};
}
