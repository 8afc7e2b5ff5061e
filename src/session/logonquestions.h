#pragma once

#include <QString>

#include <functional>

class Pop3Socket;
class Prompts;
class ProtocolLog;
class ReplyTimeout;
struct PopSession;

// The questions a log-on may put to the user, with their texts and the answers kept for them.
// Its surface: AllowPlainLogOn (a server that offers no encryption: the name and password would
// go in clear text), AllowListingDespiteExpiry (a server that deletes what was retrieved,
// EXPIRE 0) and NoteEncryptionOffered (a server seen offering STLS, which withdraws a kept
// clear-text answer). "Ja" to the clear-text question is kept for the server and port
// (PlainLogOnConsent); a server on this computer's loopback interface is not asked about.
//
// Each question stops the reply time-out: the user may take as long as needed. "Nein" logs the
// refusal and ends the session through the end function with nothing more sent; a connection
// that ended while the question was up (stillConnected false) gives false too, with nothing
// more done.
class LogOnQuestions {
public:
    // Ends the session at the user's choice, with no error message; status is shown after it.
    using EndFunction = std::function<void(const QString& status)>;
    using ConnectedFunction = std::function<bool()>;

    LogOnQuestions(const Pop3Socket& socket, const PopSession& pop, Prompts& prompts,
                   ProtocolLog& log, ReplyTimeout& timeout, ConnectedFunction stillConnected,
                   EndFunction endByChoice);

    // True when the log-on may go out in clear text: the server is on this computer, the user
    // allowed it for the server and port before, or says "Ja" now.
    bool AllowPlainLogOn();
    // True when the user still wants the list from a server that deletes what was retrieved.
    bool AllowListingDespiteExpiry();
    void NoteEncryptionOffered();

    // The server on this computer's loopback interface counts like any other for the clear-text
    // question: for tests, whose servers are all there.
    void SetLoopbackCountsAsRemote(bool remote) { loopbackCountsAsRemote_ = remote; }

    // The clear-text question for host and port; encryptionSeen: the server offered STLS when
    // it was last used.
    static QString PlainLogOnQuestionText(const QString& host, int port, bool encryptionSeen);
    // The EXPIRE 0 question for host.
    static QString ExpiryQuestionText(const QString& host);

private:
    bool askToGoOn(const QString& question, const QString& refusedInfo,
                   const QString& refusedStatus);

    const Pop3Socket& socket_;
    const PopSession& pop_;
    Prompts& prompts_;
    ProtocolLog& log_;
    ReplyTimeout& timeout_;
    ConnectedFunction stillConnected_;
    EndFunction endByChoice_;
    bool loopbackCountsAsRemote_ = false;
};
