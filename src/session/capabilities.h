#pragma once

#include <QString>
#include <QStringView>

// What a server's answer to CAPA announces, as far as the session acts on it. A server that
// refuses CAPA announces nothing: every field keeps its default.
struct Capabilities {
    bool answered = false;   // the server answered CAPA with a list
    bool user = false;       // USER: the log-on with USER and PASS is offered
    bool stls = false;       // STLS: the connection can be encrypted before the log-on
    bool pipelining = false; // PIPELINING: commands may be sent ahead of their replies
    bool uidl = false;       // UIDL: every message has a unique id that lasts across sessions
    // EXPIRE 0: the server deletes every message once it has been retrieved.
    bool expireAtOnce = false;
    // The argument of LOGIN-DELAY: the fewest seconds between two log-ons; 0 without it.
    int loginDelay = 0;

    // Reads the multi-line reply to CAPA (status line, capability lines, final dot line). A
    // refusal gives no capabilities. Only the first MaxLines lines are looked at.
    static Capabilities FromReply(QStringView reply);

    static constexpr int MaxLines = 200;
};
