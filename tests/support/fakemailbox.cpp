#include "support/fakemailbox.h"

#include <QStringList>

#include <algorithm>

QString FakeMailbox::reply(const QString& command) {
    const QStringList words = command.trimmed().split(QLatin1Char(' '));
    const QString verb = words.value(0);
    const int n = words.value(1).toInt();
    const bool exists = n >= 1 && n <= messages.size() && !deleted.contains(n);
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
        for (int i = 0; i < lines && i < body.size() - 1; ++i)
            text += body[i] + QStringLiteral("\r\n");
        return text + QStringLiteral(".\r\n");
    }
    if (verb == QLatin1String("DELE")) {
        if (!exists)
            return QStringLiteral("-ERR There's no message %1.\r\n").arg(n);
        deleted << n;
        return QStringLiteral("+OK Marked to be deleted.\r\n");
    }
    if (verb == QLatin1String("QUIT")) {
        std::sort(deleted.begin(), deleted.end(), std::greater<int>());
        for (const int number : deleted)
            messages.removeAt(number - 1);
        deleted.clear();
        return QStringLiteral("+OK Logging out.\r\n");
    }
    return QStringLiteral("+OK\r\n");
}

qsizetype AnswerAll(SessionRig& rig, FakeMailbox& box, qsizetype answered) {
    // A new connection after QUIT starts with the greeting.
    int connects = int(rig.socket.calls.filter(QStringLiteral("connect ")).size());
    while (answered < rig.socket.sent.size() && answered < 100000) {
        rig.socket.inject(box.reply(rig.socket.sent[answered++]));
        const int nowConnects = int(rig.socket.calls.filter(QStringLiteral("connect ")).size());
        if (nowConnects != connects) {
            connects = nowConnects;
            rig.socket.inject(box.greeting);
        }
    }
    return answered;
}

void Converse(SessionRig& rig, FakeMailbox& box, int splitReply, int splitAt) {
    rig.session.ConnectSession();
    int replyNumber = 0;
    auto deliver = [&](const QString& text) {
        if (replyNumber++ == splitReply) {
            rig.socket.inject(text.left(splitAt));
            rig.socket.inject(text.mid(splitAt));
        } else {
            rig.socket.inject(text);
        }
    };
    deliver(box.greeting);
    for (qsizetype answered = 0; answered < rig.socket.sent.size() && answered < 100000;)
        deliver(box.reply(rig.socket.sent[answered++]));
}
