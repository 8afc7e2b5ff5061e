#pragma once

#include "session/tcppop3socket.h"
#include "support/scriptedpop3server.h"
#include "support/sessionrig.h"

// The real socket, counting what the session takes from it.
class CountingTcpSocket : public TcpPop3Socket {
public:
    using TcpPop3Socket::TcpPop3Socket;

    QString takeReceived() override {
        const QString data = TcpPop3Socket::takeReceived();
        taken += data.size();
        return data;
    }

    qint64 taken = 0;
};

// A session on a real socket, with the account anna / geheim and the time-out entry "2" (120
// seconds) selected, as at a first start.
struct TcpSessionRig : BasicSessionRig<CountingTcpSocket> {
    TcpSessionRig(const QString& host, int port)
        : BasicSessionRig(host, port) {}
    // On 127.0.0.1 at the server's port. The server sends each chunk of a split reply once
    // the session has taken the one before.
    explicit TcpSessionRig(ScriptedPop3Server& server)
        : TcpSessionRig(QStringLiteral("127.0.0.1"), server.port()) {
        server.followClient(socket, [this] { return socket.taken; });
    }
};
