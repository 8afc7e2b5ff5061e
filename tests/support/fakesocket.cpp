/*
 * Records each call the program makes in calls and raises called() so a fake server can follow.
 * inject() and takeReceived() pass the server's data through pending_.
 */
#include "support/fakesocket.h"

void FakeSocket::close() {
    calls << QStringLiteral("close");
    open = false;
    encrypted = false;
    pending_.clear();
    emit called();
}

void FakeSocket::connectToHost(const QString& h, int p) {
    calls << QStringLiteral("connect %1:%2").arg(h).arg(p);
    host = h;
    port = p;
    open = true;
    encrypted = false;
    emit called();
}

bool FakeSocket::send(const QString& text) {
    if (!open)
        return false;
    calls << QStringLiteral("send ") + text;
    sent << text;
    emit called();
    return true;
}

bool FakeSocket::startTls() {
    calls << QStringLiteral("start tls");
    emit called();
    // TLS starts only on an open, unencrypted connection with no unread data. The call is recorded
    // either way.
    return open && !encrypted && pending_.isEmpty();
}

void FakeSocket::acceptCertificate() {
    calls << QStringLiteral("accept certificate");
}

QString FakeSocket::takeReceived() {
    const QString data = pending_;
    pending_.clear();
    return data;
}

void FakeSocket::inject(const QString& data) {
    pending_ += data;
    emit dataArrived();
}
