#pragma once

#include "list/messagelist.h"
#include "session/protocollog.h"
#include "session/session.h"
#include "support/fakeinternet.h"
#include "support/fakeprompts.h"
#include "support/fakesessionwindow.h"
#include "support/fakesocket.h"

// A session on fakes, with the account mailhost:110 / anna / geheim and the time-out list
// filled as at start-up.
struct SessionRig {
    SessionRig()
        : session(socket, window, list, log, prompts, internet) {
        PopSession& pop = session.Record();
        pop.ServerName = QStringLiteral("mailhost");
        pop.ServerPort = 110;
        pop.MailboxName = QStringLiteral("anna");
        pop.Password = QStringLiteral("geheim");
        window.setTimeOutEntries({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                  QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
        window.selectTimeOutEntry(1);
        session.Timeout().ResetTickBar();
    }

    // The client's line last sent, or empty.
    QString lastSent() const { return socket.sent.isEmpty() ? QString() : socket.sent.last(); }

    // One row of the list as "text|sub1|...|sub8|checked".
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

    FakeSocket socket;
    FakeSessionWindow window;
    MessageList list;
    ProtocolLog log;
    FakePrompts prompts;
    FakeInternet internet;
    Session session;
};
