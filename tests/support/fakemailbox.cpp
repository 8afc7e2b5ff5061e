/*
 * Simulates a POP3 mailbox for session tests and drives a scripted conversation with it.
 * FakeMailbox::reply answers one command line from its messages and its deletion marks, plus
 * optional canned capabilities and UIDL text. Marks take effect only on QUIT. Answer reads the
 * lines the client sent through the rig's socket, feeds each to reply and injects the answer,
 * greeting again after every new connect; it can split one reply in two. AnswerAll resumes an
 * exchange and Converse starts a fresh session.
 */
#include "support/fakemailbox.h"

#include <QStringList>

#include <algorithm>

QString FakeMailbox::reply(const QString& command) {
    const QStringList words = command.trimmed().split(QLatin1Char(' '));
    const QString verb = words.value(0);
    // A missing or non-numeric argument gives n = 0, so exists is false for it; a message marked
    // by DELE also counts as absent.
    const int n = words.value(1).toInt();
    const bool exists = n >= 1 && n <= messages.size() && !deleted.contains(n);
    if (verb == QLatin1String("LIST") || verb == QLatin1String("UIDL")) {
        assignIds();
        // The canned uidlReply replaces only the UIDL listing without an argument.
        if (words.size() == 1 && verb == QLatin1String("UIDL") && !uidlReply.isEmpty())
            return uidlReply;
        // Without an argument: every message not marked as deleted.
        if (words.size() == 1) {
            QString text = QStringLiteral("+OK\r\n");
            // Numbers keep their positions: after DELE 2 of three messages, the listing shows 1
            // and 3.
            for (int number = 1; number <= messages.size(); ++number)
                if (!deleted.contains(number))
                    text += QStringLiteral("%1 %2\r\n")
                                .arg(number)
                                .arg(verb == QLatin1String("LIST")
                                         ? QString::number(messages[number - 1].size)
                                         : messages[number - 1].uid);
            return text + QStringLiteral(".\r\n");
        }
        if (!exists)
            return QStringLiteral("-ERR There's no message %1.\r\n").arg(n);
        // LIST with an argument falls through to the LIST branch below, which checks exists again.
        if (verb == QLatin1String("UIDL"))
            return QStringLiteral("+OK %1 %2\r\n").arg(n).arg(messages[n - 1].uid);
    }
    if (verb == QLatin1String("LIST")) {
        if (!exists)
            return QStringLiteral("-ERR There's no message %1.\r\n").arg(n);
        return QStringLiteral("+OK %1 %2\r\n").arg(n).arg(messages[n - 1].size);
    }
    if (verb == QLatin1String("TOP")) {
        if (!exists)
            return QStringLiteral("-ERR There's no message %1.\r\n").arg(n);
        const int lines = words.value(2).toInt();
        const QStringList body = messages[n - 1].body.split(QStringLiteral("\r\n"));
        QString text = QStringLiteral("+OK\r\n") + messages[n - 1].header + QStringLiteral("\r\n");
        // The bound body.size() - 1 drops the last piece after splitting. For "a\r\nb\r\n" the
        // pieces are "a", "b" and "", so TOP 1 5 sends only a and b.
        for (int i = 0; i < lines && i < body.size() - 1; ++i)
            text += body[i] + QStringLiteral("\r\n");
        return text + QStringLiteral(".\r\n");
    }
    if (verb == QLatin1String("DELE")) {
        if (!exists)
            return QStringLiteral("-ERR There's no message %1.\r\n").arg(n);
        // A second DELE of the same number finds the message absent and gets -ERR, so deleted
        // never holds a number twice.
        deleted << n;
        return QStringLiteral("+OK Marked to be deleted.\r\n");
    }
    if (verb == QLatin1String("CAPA")) {
        if (capabilities.isEmpty())
            return QStringLiteral("-ERR Unknown command.\r\n");
        return QStringLiteral("+OK\r\n") + capabilities + QStringLiteral(".\r\n");
    }
    if (verb == QLatin1String("STAT")) {
        int count = 0;
        qint64 size = 0;
        for (int number = 1; number <= messages.size(); ++number) {
            if (deleted.contains(number))
                continue;
            ++count;
            size += messages[number - 1].size;
        }
        return QStringLiteral("+OK %1 %2\r\n").arg(count).arg(size);
    }
    if (verb == QLatin1String("QUIT")) {
        // Removing from the highest number down keeps the lower positions valid: with marks 1 and
        // 3, message 3 goes first, then 1.
        std::sort(deleted.begin(), deleted.end(), std::greater<int>());
        for (const int number : deleted)
            messages.removeAt(number - 1);
        deleted.clear();
        return QStringLiteral("+OK Logging out.\r\n");
    }
    // Any other verb, USER and PASS included, is simply accepted.
    return QStringLiteral("+OK\r\n");
}

// madeUpIds only grows, so an id made here is never made again by a later call: id-1, id-2, and so
// on.
void FakeMailbox::assignIds() {
    for (Message& message : messages)
        if (message.uid.isEmpty())
            message.uid = QStringLiteral("id-%1").arg(++madeUpIds);
}

// Flattens every send into command lines without their CRLF; a single send of "USER a\r\nPASS
// b\r\n" gives two lines.
QStringList SentLines(const SessionRig& rig) {
    QStringList lines;
    for (const QString& sent : rig.socket.sent)
        lines += sent.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines;
}

namespace {

// Answers every command from `answered` on until the client stops sending; a new connection
// after QUIT is greeted first. The reply with the number splitReply, counted from the first
// one delivered here, arrives in two chunks split at splitAt.
qsizetype Answer(SessionRig& rig, FakeMailbox& box, qsizetype answered, bool greetFirst,
                 int splitReply, int splitAt) {
    // replyNumber counts every delivery, greetings included, so with greetFirst a splitReply of 0
    // splits the greeting itself, and -1 never matches.
    int replyNumber = 0;
    const auto deliver = [&](const QString& text) {
        if (replyNumber++ == splitReply) {
            rig.socket.inject(text.left(splitAt));
            rig.socket.inject(text.mid(splitAt));
        } else {
            rig.socket.inject(text);
        }
    };
    const auto connects = [&] {
        return rig.socket.calls.filter(QStringLiteral("connect ")).size();
    };
    if (greetFirst)
        deliver(box.greeting);
    // Connects counted here are not greeted again by the loop; only later ones are.
    qsizetype seen = connects();
    // Every command line sent so far; one send may hold several.
    QStringList lines;
    qsizetype sendsSplit = 0;
    // sendsSplit remembers how many sends are already split, so each check adds only lines sent
    // since the last one.
    const auto moreLines = [&] {
        for (; sendsSplit < rig.socket.sent.size(); ++sendsSplit)
            lines += rig.socket.sent[sendsSplit].split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return answered < lines.size();
    };
    // The cap of 100000 answered lines bounds the loop if the client keeps sending.
    while (moreLines() && answered < 100000) {
        deliver(box.reply(lines[answered++]));
        // A connect that appears after a reply, as after QUIT, gets the greeting before the next
        // command is answered.
        if (connects() != seen) {
            seen = connects();
            deliver(box.greeting);
        }
    }
    // The count of lines answered can be passed back to AnswerAll to continue once the client
    // sends more.
    return answered;
}

} // namespace

qsizetype AnswerAll(SessionRig& rig, FakeMailbox& box, qsizetype answered) {
    // Continues without a greeting and without splitting any reply.
    return Answer(rig, box, answered, false, -1, 0);
}

void Converse(SessionRig& rig, FakeMailbox& box, int splitReply, int splitAt) {
    rig.session.ConnectSession();
    Answer(rig, box, 0, true, splitReply, splitAt);
}
