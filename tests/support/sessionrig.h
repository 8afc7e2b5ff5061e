#pragma once

#include "list/messagelist.h"
#include "session/protocollog.h"
#include "session/session.h"
#include "settings/account.h"
#include "support/eventwait.h"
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
        : session(socket, list, log, prompts, internet) {
        window.attach(session);
        session.SetAccount({host, port, mailbox, password});
        // As at a first start: nothing stored, so "2" minutes.
        session.FillTimeOutList();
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

    // Logs on and waits until the list has been read without an error (for a socket whose
    // server answers from the event loop).
    bool readList() {
        session.ConnectSession();
        return WaitUntil([this] { return session.Record().ListComplete; }) &&
               prompts.shown.isEmpty();
    }

    // The chunks as the log received them: the blue text cut at each received-data prefix.
    QStringList loggedChunks() const {
        const QString received = QStringLiteral("<-- RECEIVED: ");
        QString blue;
        int at = 0;
        for (const ProtocolLog::Run& run : log.runs()) {
            if (run.colour == ProtocolLog::blue())
                blue += log.text().mid(at, run.length);
            at += run.length;
        }
        QStringList chunks = blue.split(received);
        if (!chunks.isEmpty() && chunks.first().isEmpty())
            chunks.removeFirst();
        return chunks;
    }

    // How often the info line with this text was logged.
    int infoCount(const QString& text) const {
        return int(
            log.text().count(QStringLiteral("     [ ") + text + QStringLiteral(" ]\r\n\r\n")));
    }

    // The state after a session ended for an error: "Abbruch wegen Fehler", log-on possible
    // again, nothing awaited.
    bool expectAbortState() const {
        return window.status == QStringLiteral(" Abbruch wegen Fehler") &&
               window.buttonEnabled.value(0) && !window.buttonEnabled.value(1) &&
               session.Record().ListComplete && !session.ConnectionOpen() &&
               !session.ReplyAwaited();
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
