#pragma once

#include "list/messagelist.h"
#include "session/protocollog.h"
#include "session/session.h"
#include "session/tcppop3socket.h"
#include "support/dovecotserver.h"
#include "support/fakeinternet.h"
#include "support/fakeprompts.h"
#include "support/fakesessionwindow.h"
#include "support/sessionrig.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <functional>

// The real TCP socket that also remembers every command handed to it, so a test can tell what
// the program asked the server, even for a command that a closed connection never carried.
class RecordingTcpSocket : public TcpPop3Socket {
public:
    using TcpPop3Socket::TcpPop3Socket;

    bool send(const QString& text) override {
        sent.append(text);
        return TcpPop3Socket::send(text);
    }

    QStringList sent;
};

// How many POP3 sessions of the user the server has ended so far, and how: Dovecot writes one
// "Disconnected" line per session, "Logged out" after QUIT, "Connection closed" when the client
// went away without it.
inline int DovecotDisconnects(const DovecotServer& server, const QString& reason = QString(),
                              const QString& user = QStringLiteral("anna")) {
    const QRegularExpression line(QStringLiteral("pop3\\(%1\\).*Disconnected: %2")
                                      .arg(user, QRegularExpression::escape(reason)));
    return int(server.log().split(QLatin1Char('\n')).filter(line).size());
}

// The server's lines on ended sessions, or its whole log when there are none: what a failed
// check of DovecotDisconnects() shows.
inline QString DovecotDisconnectReport(const DovecotServer& server) {
    const QString log = server.log();
    const QStringList ended = log.split(QLatin1Char('\n')).filter(QStringLiteral("Disconnected"));
    return ended.isEmpty() ? QStringLiteral("no session ended; the server's log:\n") + log
                           : ended.join(QLatin1Char('\n'));
}

// Runs the event loop until done() holds or the time is up. done() is looked at after every
// arrival of data on the socket (after the handlers connected before this call), after every
// connection failure, and a few times a second in between. Unlike QTRY_VERIFY it never sleeps,
// so a conversation of many replies runs at the server's pace.
inline bool WaitForReplies(Pop3Socket& socket, const std::function<bool()>& done,
                           int timeoutMs = 20000) {
    if (done())
        return true;
    QEventLoop loop;
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    QObject::connect(&socket, &Pop3Socket::dataArrived, &loop, check);
    QObject::connect(&socket, &Pop3Socket::connectFailed, &loop, check, Qt::QueuedConnection);
    QObject::connect(&socket, &Pop3Socket::connectionLost, &loop, check, Qt::QueuedConnection);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start(50);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// A session against a real server: the real socket, the window surface, list, log and message
// boxes as plain objects, the time-out list at "2" minutes as at a first start.
struct DovecotSessionRig : BasicSessionRig<RecordingTcpSocket> {
    DovecotSessionRig(const DovecotServer& server, const QString& user, const QString& password)
        : BasicSessionRig(server.host(), server.port(), user, password) {
        session.MarkTimeOutReady();
        QObject::connect(&log, &ProtocolLog::appended, &session,
                         [this](const QString& text) { logged += text; });
    }

    const PopSession& pop() const { return session.Record(); }

    // Runs the event loop until done() holds or the time is up; done() is looked at after
    // every arrival of data, once the session has handled it.
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
        return WaitForReplies(socket, done, timeoutMs);
    }
    // Waits until the listing has ended or the session was aborted (both leave ListComplete
    // true).
    bool waitForListEnd() {
        return waitFor([this] { return pop().ListComplete; });
    }
    bool logOn() {
        session.ConnectSession();
        return waitForListEnd();
    }
    // The list is read and the session rests with its connection open.
    bool resting() const {
        return pop().ListComplete && pop().Step == 1003 && session.ConnectionOpen() &&
               window.status == QStringLiteral(" Konto komplett eingelesen") &&
               window.buttonEnabled.value(1) && !window.tickRunning;
    }

    // Runs whenever data has arrived, after the session has handled it.
    void afterEachReply(std::function<void()> hook) {
        QObject::connect(&socket, &Pop3Socket::dataArrived, &session, std::move(hook));
    }

    QStringList column(int k) const {
        QStringList cells;
        for (int i = 1; i <= list.Count(); ++i)
            cells << list.SubItem(i, k);
        return cells;
    }

    // The commands sent from the send with this index on, one per line (a listing sent ahead
    // puts several into one send), line ends removed.
    QStringList commandsFrom(qsizetype first) const {
        QStringList commands;
        for (const QString& text : socket.sent.mid(first))
            commands += text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return commands;
    }

    // Everything ever written to the protocol log, without the cuts that keep the log short.
    QString logged;
};
