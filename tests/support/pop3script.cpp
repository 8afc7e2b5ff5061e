/*
 * Builds the server's side of a POP3 conversation as a flat list of steps, each a kind with
 * optional bytes, which a scripted server plays in order. Each instance method appends one step
 * and returns the script, so calls chain into a transcript. The static helpers put together common
 * exchanges such as greeting, log-on, list walk and quit from those same calls. then() and
 * operator+ join both the steps and the recorded build problems, so a mistake in one piece is kept
 * when pieces are combined.
 */
#include "support/pop3script.h"

Pop3Script& Pop3Script::accept() {
    steps_.append({Step::Kind::Accept, {}});
    return *this;
}

Pop3Script& Pop3Script::send(const QByteArray& data) {
    steps_.append({Step::Kind::Send, data});
    return *this;
}

// For each valid split position, sends the bytes from the previous position up to it and then adds
// a Delivered step, so the next chunk waits until the client has taken this one. For example, 10
// bytes with splitAt {3, 7} give Send [0,3), Delivered, Send [3,7), Delivered, Send [7,10).
Pop3Script& Pop3Script::reply(const QByteArray& data, const QList<int>& splitAt) {
    qsizetype from = 0;
    for (const int at : splitAt) {
        // A position at or before the previous one, or at or past the end, would give an empty or
        // out-of-range chunk. It is recorded as a problem and skipped, and its bytes go out with
        // the following chunk.
        if (at <= from || at >= data.size()) {
            problems_.append(QStringLiteral("split position %1 of a reply of %2 bytes is not "
                                            "ascending or not inside it")
                                 .arg(at)
                                 .arg(data.size()));
            continue;
        }
        send(data.mid(from, at - from));
        delivered();
        from = at;
    }
    // The tail after the last accepted position; with no split positions, this is the whole reply
    // as a single Send.
    return send(data.mid(from));
}

Pop3Script& Pop3Script::expect(const QByteArray& line) {
    steps_.append({Step::Kind::Expect, line});
    return *this;
}

Pop3Script& Pop3Script::delivered() {
    steps_.append({Step::Kind::Delivered, {}});
    return *this;
}

Pop3Script& Pop3Script::hold() {
    steps_.append({Step::Kind::Hold, {}});
    return *this;
}

Pop3Script& Pop3Script::stall() {
    steps_.append({Step::Kind::Stall, {}});
    return *this;
}

Pop3Script& Pop3Script::drop() {
    steps_.append({Step::Kind::Drop, {}});
    return *this;
}

Pop3Script& Pop3Script::then(const Pop3Script& more) {
    steps_.append(more.steps_);
    problems_.append(more.problems_);
    return *this;
}

Pop3Script Pop3Script::greeting(const QByteArray& text) {
    return Pop3Script().accept().send(text);
}

Pop3Script Pop3Script::capa(const QByteArray& reply) {
    return Pop3Script().expect("CAPA\r\n").reply(reply);
}

QByteArray Pop3Script::capaList(const QList<QByteArray>& capabilities) {
    QByteArray reply = "+OK Capability list follows\r\n";
    for (const QByteArray& capability : capabilities)
        reply += capability + "\r\n";
    return reply + ".\r\n";
}

Pop3Script Pop3Script::logOn(const QByteArray& user, const QByteArray& password) {
    return logOn(user, password, "-ERR Unknown command.\r\n");
}

Pop3Script Pop3Script::logOn(const QByteArray& user, const QByteArray& password,
                             const QByteArray& capaReply) {
    return capa(capaReply)
        .expect("USER " + user + "\r\n")
        .reply("+OK\r\n")
        .expect("PASS " + password + "\r\n")
        .reply("+OK Logged in.\r\n");
}

// Messages are numbered from 1 in list order. With two messages, the walk ends by expecting LIST 3
// and refusing it. With an empty list, only LIST 1 and its refusal remain.
Pop3Script Pop3Script::listWalk(const QList<Message>& messages) {
    Pop3Script script;
    int number = 0;
    for (const Message& message : messages) {
        ++number;
        const QByteArray n = QByteArray::number(number);
        script.expect("LIST " + n + "\r\n").reply(listReply(number, message.size));
        script.expect("TOP " + n + " 0\r\n").reply(topReply(message.header));
    }
    const int end = number + 1;
    return script.expect("LIST " + QByteArray::number(end) + "\r\n").reply(listEndReply(end));
}

Pop3Script Pop3Script::dele(int number) {
    return Pop3Script()
        .expect("DELE " + QByteArray::number(number) + "\r\n")
        .reply("+OK Marked to be deleted.\r\n");
}

Pop3Script Pop3Script::noop() {
    return Pop3Script().expect("NOOP\r\n").reply("+OK\r\n");
}

Pop3Script Pop3Script::quit(const QByteArray& reply) {
    // The Drop comes after the reply's Send, so the client gets the reply before the connection
    // closes.
    return Pop3Script().expect("QUIT\r\n").reply(reply).drop();
}

QByteArray Pop3Script::topReply(const QByteArray& header) {
    QByteArray text = header;
    // Turns CR LF into LF so headers with either line end are handled alike; each line gets CR LF
    // again below.
    text.replace("\r\n", "\n");
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    QByteArray reply = "+OK\r\n";
    const QList<QByteArray> lines = text.split('\n');
    // Because the text ends in LF, the last element of the split is the empty string after it,
    // which the loop skips. An empty header gives "+OK\r\n\r\n.\r\n"; "A: 1\n.x" gives "+OK\r\nA:
    // 1\r\n..x\r\n\r\n.\r\n".
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith('.'))
            reply += '.';
        reply += lines[i] + "\r\n";
    }
    return reply + "\r\n.\r\n";
}

QByteArray Pop3Script::listReply(int number, qint64 size) {
    return "+OK " + QByteArray::number(number) + ' ' + QByteArray::number(size) + "\r\n";
}

QByteArray Pop3Script::listEndReply(int number) {
    return "-ERR There's no message " + QByteArray::number(number) + ".\r\n";
}

// first is taken by value, so the sum is a new script and neither operand is changed.
Pop3Script operator+(Pop3Script first, const Pop3Script& second) {
    return first.then(second);
}
