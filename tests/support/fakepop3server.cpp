/*
 * Plays a POP3 script against a session on a fake socket, from the event loop. Each time the
 * socket reports a call, advance() first reads the new entries of the socket's call record
 * (connects, closes, sent lines). It then plays steps in order until one has to wait. A step that
 * returns false leaves next_ where it is, so the same step is tried again on the next advance.
 * fail() records an error and stops all further play. Sent lines wait in unmatched_ until an
 * Expect step takes them, so leftovers are reported by Accept, Stall, Drop or at the script's end.
 */
#include "support/fakepop3server.h"

#include "support/fakesocket.h"

namespace {

// Quotes the text and makes CR and LF visible, so an error shows a line such as "QUIT\r\n" exactly
// as sent.
QString printable(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r"), QStringLiteral("\\r"));
    shown.replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

} // namespace

FakePop3Server::FakePop3Server(FakeSocket& socket, QObject* parent)
    : QObject(parent)
    , socket_(socket) {
    // Queued, so the server reacts after the socket call has returned, not inside the session's
    // own connect, send or close.
    connect(&socket_, &FakeSocket::called, this, &FakePop3Server::advance, Qt::QueuedConnection);
}

quint16 FakePop3Server::port() const {
    return quint16(socket_.port);
}

FakePop3Server& FakePop3Server::play(const Pop3Script& script) {
    steps_.append(script.steps());
    errors_.append(script.problems());
    // Queued as well, so play() returns before any step runs; the steps run once the test lets the
    // event loop turn.
    QMetaObject::invokeMethod(this, &FakePop3Server::advance, Qt::QueuedConnection);
    return *this;
}

void FakePop3Server::release() {
    // Has an effect only while a Hold step has been reached; released_ then lets that Hold pass
    // once on the next advance.
    if (!holding_)
        return;
    holding_ = false;
    released_ = true;
    QMetaObject::invokeMethod(this, &FakePop3Server::advance, Qt::QueuedConnection);
}

QStringList FakePop3Server::errors() const {
    QStringList list = errors_;
    // After fail() the cause is already in errors_, so the note about an unfinished script is
    // added only for a script that is merely waiting.
    if (!stopped_ && !isFinished())
        list.append(QStringLiteral("script not played to its end; waiting at step %1 of %2")
                        .arg(next_ + 1)
                        .arg(steps_.size()));
    return list;
}

bool FakePop3Server::isFinished() const {
    return !stopped_ && Pop3Script::PlayedToEnd(steps_, next_);
}

// What the session has done with the socket since the last look, in order.
void FakePop3Server::takeCalls() {
    // callsTaken_ keeps its place in the socket's record across calls, so each entry is looked at
    // once.
    for (; callsTaken_ < socket_.calls.size(); ++callsTaken_) {
        const QString& call = socket_.calls.at(callsTaken_);
        if (call.startsWith(QStringLiteral("connect "))) {
            // Only counted here; an Accept step takes one waiting attempt.
            ++connectsWaiting_;
        } else if (call == QStringLiteral("close")) {
            // A close without a standing connection emits nothing, so clientClosed() comes at most
            // once per connection.
            if (connected_) {
                connected_ = false;
                emit clientClosed();
            }
        } else if (call.startsWith(QStringLiteral("send "))) {
            // Drops the "send " prefix; one entry is what one send() carried, which may hold
            // several command lines.
            const QString line = call.mid(5);
            received_.append(line);
            unmatched_.append(line);
        }
    }
}

void FakePop3Server::advance() {
    // Injected data makes the session act within this call; what it does is taken on the next
    // pass of the loop, not by a nested run.
    if (advancing_)
        return;
    advancing_ = true;
    takeCalls();
    // A played step may already have made the session send, since inject raises dataArrived at
    // once. So the record is read again before the next step is tried, and the loop stops at the
    // first step that must wait.
    while (!stopped_ && next_ < steps_.size() && playStep(steps_.at(next_))) {
        ++next_;
        takeCalls();
    }
    // Lines left over are an error only once every step has been played; before that a later
    // Expect may still take them.
    if (!stopped_ && next_ == steps_.size() && !unmatched_.isEmpty())
        fail(QStringLiteral("extra data from the client after the end of the script: ") +
             printable(unmatched_.join(QString())));
    advancing_ = false;
}

bool FakePop3Server::playStep(const Step& step) {
    switch (step.kind) {
    case Step::Kind::Accept:
        if (connectsWaiting_ == 0)
            return false;
        // Data left from the previous connection means the script lacks an Expect for it, so the
        // new connection is not accepted.
        if (!unmatched_.isEmpty()) {
            fail(QStringLiteral("unmatched data from the client on the previous connection: ") +
                 printable(unmatched_.join(QString())));
            return false;
        }
        --connectsWaiting_;
        ++connections_;
        connected_ = true;
        return true;
    case Step::Kind::Send:
        if (!connected_) {
            fail(QStringLiteral("no connection to send %1 on")
                     .arg(printable(QString::fromLatin1(step.data))));
            return false;
        }
        // Nothing sent is nothing received, as on a real connection.
        if (!step.data.isEmpty())
            socket_.inject(QString::fromLatin1(step.data));
        return true;
    case Step::Kind::Expect: {
        // An Expect with nothing to match waits, unless the connection is gone and no new attempt
        // is pending: then no line can come, and the script fails.
        if (unmatched_.isEmpty()) {
            if (!connected_ && connections_ > 0 && connectsWaiting_ == 0)
                fail(QStringLiteral("the connection ended before the client sent ") +
                     printable(QString::fromLatin1(step.data)));
            return false;
        }
        // Lines are matched one per Expect, in order, comparing the whole text including its line
        // end.
        const QString got = unmatched_.takeFirst();
        if (got != QString::fromLatin1(step.data)) {
            fail(QStringLiteral("expected %1 from the client, received %2")
                     .arg(printable(QString::fromLatin1(step.data)), printable(got)));
            return false;
        }
        return true;
    }
    case Step::Kind::Delivered:
        return true;
    case Step::Kind::Hold:
        // A release lets exactly one Hold through. held() is emitted once per Hold, however often
        // advance tries it again.
        if (released_) {
            released_ = false;
            return true;
        }
        if (!holding_) {
            holding_ = true;
            emit held();
        }
        return false;
    case Step::Kind::Stall:
        if (!unmatched_.isEmpty()) {
            fail(QStringLiteral("data from the client while the server stalls: ") +
                 printable(unmatched_.join(QString())));
            return false;
        }
        // A Stall waits until the client closes (takeCalls clears connected_) and fails if the
        // client sends meanwhile.
        return !connected_;
    case Step::Kind::Drop:
        if (!unmatched_.isEmpty()) {
            fail(QStringLiteral("data from the client left when the server closes: ") +
                 printable(unmatched_.join(QString())));
            return false;
        }
        // If the connection is already closed, Drop just moves on.
        if (connected_) {
            connected_ = false;
            socket_.dropConnection();
        }
        return true;
    }
    return false;
}

void FakePop3Server::fail(const QString& error) {
    errors_.append(error);
    // Once stopped, advance plays no further step and isFinished() reports false.
    stopped_ = true;
}
