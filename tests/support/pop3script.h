#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The server's side of a POP3 conversation, step by step, as ScriptedPop3Server plays it.
// Scripts read like transcripts and are joined from small pieces:
//
//     Pop3Script::greeting() + Pop3Script::logOn("anna", "geheim") + Pop3Script::quit()
//
// Lines the client must send are given with their CR LF; data is raw bytes (Latin-1).
class Pop3Script {
public:
    struct Step {
        enum class Kind {
            Accept,    // take the next client connection
            Send,      // write the bytes and flush them
            Expect,    // the client's next line must be exactly these bytes
            Delivered, // wait until the client has taken every byte sent so far
            Hold,      // wait until the test releases the server
            Stall,     // stay silent until the client closes the connection
            Drop,      // close the connection (after the bytes already sent)
        };
        Kind kind;
        QByteArray data;
    };

    // One message of a list walk: its size as LIST reports it and its header lines.
    struct Message {
        qint64 size;
        QByteArray header;
    };

    Pop3Script& accept();
    Pop3Script& send(const QByteArray& data);
    // Sends the reply in chunks that start at the given byte positions (ascending, inside the
    // reply); each chunk goes out once the client has taken the one before, so the client
    // reads every chunk on its own.
    Pop3Script& reply(const QByteArray& data, const QList<int>& splitAt = {});
    Pop3Script& expect(const QByteArray& line);
    Pop3Script& delivered();
    // The moment a test wants to look at the client: the server goes on when released.
    Pop3Script& hold();
    Pop3Script& stall();
    Pop3Script& drop();
    Pop3Script& then(const Pop3Script& more);

    // The usual pieces.
    static QByteArray defaultGreeting() { return "+OK POP3 server ready\r\n"; }
    // A greeting with a time stamp for APOP (RFC 1939), as many servers send it.
    static QByteArray apopGreeting() {
        return "+OK POP3 server ready <1896.697170952@mail.example.org>\r\n";
    }
    // Accepts the next connection and greets.
    static Pop3Script greeting(const QByteArray& text = defaultGreeting());
    // CAPA, answered with the reply (a refusal unless told: the server announces nothing).
    static Pop3Script capa(const QByteArray& reply = "-ERR Unknown command.\r\n");
    // A capability list with these lines, as the reply to CAPA.
    static QByteArray capaList(const QList<QByteArray>& capabilities);
    // What a server that takes no password in clear text lists before STLS, or on a plain
    // port without STLS: SASL mechanisms and response codes, but no USER.
    static QList<QByteArray> noClearTextCapabilities() {
        return {"TOP", "UIDL", "RESP-CODES", "AUTH-RESP-CODE", "SASL PLAIN LOGIN"};
    }
    // CAPA answered with the reply, then USER and PASS, both accepted.
    static Pop3Script logOn(const QByteArray& user, const QByteArray& password,
                            const QByteArray& capaReply);
    // CAPA refused, then USER and PASS, both accepted.
    static Pop3Script logOn(const QByteArray& user, const QByteArray& password);
    // A refusal with a response code (RFC 2449, RFC 3206): "-ERR [code] text".
    static QByteArray refusal(const QByteArray& code, const QByteArray& text) {
        return "-ERR [" + code + "] " + text + "\r\n";
    }
    // LIST n and TOP n 0 for every message in turn, then "-ERR" for LIST n+1.
    static Pop3Script listWalk(const QList<Message>& messages);
    static Pop3Script dele(int number);
    static Pop3Script noop();
    // QUIT, accepted, then the server closes the connection.
    static Pop3Script quit(const QByteArray& reply = "+OK Logging out.\r\n");

    // The multi-line reply to "TOP n 0" for the header: the lines with CR LF (LF alone is
    // widened), leading dots doubled, the empty line and the final dot line.
    static QByteArray topReply(const QByteArray& header);
    static QByteArray listReply(int number, qint64 size);
    static QByteArray listEndReply(int number);

    const QList<Step>& steps() const { return steps_; }
    // Whether a server whose next step is next has played steps to their end: every step is
    // played, or only a final stall is left.
    static bool PlayedToEnd(const QList<Step>& steps, qsizetype next) {
        return next == steps.size() ||
               (next == steps.size() - 1 && steps.at(next).kind == Step::Kind::Stall);
    }
    // Mistakes in building the script (such as a split position outside the reply); the
    // server reports them among its errors.
    const QStringList& problems() const { return problems_; }

private:
    QList<Step> steps_;
    QStringList problems_;
};

Pop3Script operator+(Pop3Script first, const Pop3Script& second);
