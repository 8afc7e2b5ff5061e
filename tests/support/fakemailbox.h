#pragma once

#include "support/sessionrig.h"

#include <QList>
#include <QString>

// A small POP3 mailbox that answers the client's commands as a server does, for sessions on a
// FakeSocket. DELE marks a message; QUIT removes the marked ones and renumbers the rest.
struct FakeMailbox {
    struct Message {
        int size;
        QString header;   // header lines, each ending in CR LF
        QString body;     // body lines, each ending in CR LF
        QString uid = {}; // the unique id UIDL gives; one is made up where it is empty
    };

    QList<Message> messages;
    QList<int> deleted; // numbers marked by DELE in the current connection
    QString greeting = QStringLiteral("+OK Dovecot ready.\r\n");
    // The capability lines CAPA lists (each ending in CR LF); empty: CAPA is refused.
    QString capabilities;
    int madeUpIds = 0; // unique ids made up so far
    // The whole reply to UIDL without an argument, in place of the listing; empty: the listing.
    QString uidlReply;

    // Gives every message without a unique id one of its own, never given before.
    void assignIds();

    QString reply(const QString& command);
};

// Every command line the session has sent so far, in order: one send may hold several.
QStringList SentLines(const SessionRig& rig);

// Logs on (ConnectSession) and lets the mailbox answer every command until the client stops
// sending. The reply with the number splitReply (0 is the greeting) arrives in two chunks,
// split at splitAt.
void Converse(SessionRig& rig, FakeMailbox& box, int splitReply = -1, int splitAt = 0);

// Answers the command lines the client has sent since `answered` (counted in lines; one send may
// hold several), and those that follow, until it
// stops sending; returns the new count of answered commands.
qsizetype AnswerAll(SessionRig& rig, FakeMailbox& box, qsizetype answered);
