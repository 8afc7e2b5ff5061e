#pragma once

#include "list/messagelist.h"
#include "session/protocollog.h"
#include "session/session.h"
#include "support/fakeinternet.h"
#include "support/fakeprompts.h"
#include "support/fakesessionwindow.h"
#include "support/fakesocket.h"

// A session on a socket of the given kind, with the window surface, list, log and message
// boxes as plain objects, an account (anna / geheim unless told otherwise) and the time-out
// list filled as at a first start ("2" minutes selected).
template <class Socket> struct BasicSessionRig {
    explicit BasicSessionRig(const QString& host = QStringLiteral("mailhost"), int port = 110,
                             const QString& mailbox = QStringLiteral("anna"),
                             const QString& password = QStringLiteral("geheim"))
        : session(socket, window, list, log, prompts, internet) {
        PopSession& pop = session.Record();
        pop.ServerName = host;
        pop.ServerPort = port;
        pop.MailboxName = mailbox;
        pop.Password = password;
        window.setTimeOutEntries({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                  QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
        window.selectTimeOutEntry(1);
        session.Timeout().ResetTickBar();
    }

    // The client's line last sent, or empty (for sockets that record what they send).
    QString lastSent() const { return socket.sent.isEmpty() ? QString() : socket.sent.last(); }

    // One row of the list as "text|sub1|...|sub8|x" (x when marked).
    QString row(int position) const {
        QStringList cells{list.RowText(position)};
        for (int k = 1; k <= 8; ++k)
            cells << list.SubItem(position, k);
        cells << (list.IsChecked(position) ? QStringLiteral("x") : QString());
        return cells.join(QLatin1Char('|'));
    }
    QStringList rows() const {
        QStringList all;
        for (int i = 1; i <= list.Count(); ++i)
            all << row(i);
        return all;
    }

    Socket socket;
    FakeSessionWindow window;
    MessageList list;
    ProtocolLog log;
    FakePrompts prompts;
    FakeInternet internet;
    Session session;
};

// A session on a FakeSocket, with the account mailhost:110.
using SessionRig = BasicSessionRig<FakeSocket>;
