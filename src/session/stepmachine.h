#pragma once

#include "session/capabilities.h"
#include "session/deletionpass.h"
#include "session/idlisting.h"
#include "session/listingrestrictions.h"
#include "session/listingwindow.h"
#include "session/replyframer.h"

#include <QString>
#include <QStringView>

#include <optional>

class KnownMessages;
class MessageList;
class ProtocolLog;
class StepHost;
struct PopSession;

// Judges every reply of the server by the session's Step, fills the message list, and sends
// the next command: the log-on, the LIST / TOP walk over the mailbox, the deletion pass and
// the preview.
//
// The log-on asks CAPA first. A plain connection to a server that offers STLS is encrypted
// before anything else is sent; to one that offers no encryption, the name and password go
// only if the session allows it. A server that announces PIPELINING is sent the password along
// with the name, and STAT along with them (unless a question waits for the log-on), and its
// LIST / TOP walk is sent ahead of the replies, at most PipelineWindow commands at a time; the log
// still shows each command just before its reply, and the rows come out as from the walk one
// command at a time, which the other servers get. A listing sent ahead proves itself: every LIST
// reply names its message, no TOP reply carries another status line, and the list ends at the
// refused LIST past the count STAT gave, with nothing else on its way. Any other reply means the
// replies have slipped against their commands: the connection is dropped, and the mailbox is read
// anew one command at a time.
//
// A server that announces UIDL is listed by its messages' unique ids: STAT, UIDL and LIST (the
// whole mailbox in two multi-line replies; sent together where the server announces
// PIPELINING), then TOP n 0 only for the messages whose header is not known from the account's
// last list (KnownMessages). Each row keeps its message's unique id. The two listings must name
// the same messages, numbered without a gap, as many as STAT counted; where they do not, or
// UIDL is refused, the mailbox is read by the walk above. A deletion pass over rows with ids
// first asks UIDL again and deletes a marked row only where its number still carries the id
// listed for it.
//
// Name and password never go in clear text to a server whose capability list lacks USER. A
// refused log-on is named by the refusal's response code where the server gives one.
//
// Every chunk is logged as it arrives. A reply belongs to the step that awaits it, and that
// step's reply kind says what makes it whole (ReplyFramer); its handler is given the whole reply,
// and a multi-line reply's parts meanwhile only where the step logs each of them. Data that
// belongs to no awaited reply is logged and otherwise left alone:
// - data that arrives while no reply is awaited (the list is complete, a preview has been
//   shown), such as a server's farewell before it closes an idle connection;
// - what follows a whole reply in the same data, including the rest of a line begun there:
//   it was on its way before the next command went out, so it cannot answer that command;
// - a line the awaiting step cannot take as its reply: while a LIST is answered, only the
//   scan listing of the message asked for ("+OK", its number, its size) or a refusal will do,
//   so in the walk a stray status line neither adds a row nor ends the list.
//
// Whatever the server sends, the machine keeps little of it: a status line is judged by its
// first MaxLineLength characters; a multi-line reply longer than MaxReplyLength and a list
// longer than the list limit end the session.
//
// The machine owns the record's Step, MessageIndex and ReplyBuffer: the session begins a log-on,
// a deletion pass or a preview through it, and nothing else writes them.
class StepMachine {
public:
    using ReplyKind = ::ReplyKind;
    static constexpr int MaxLineLength = ReplyFramer::MaxLineLength;
    static constexpr int MaxReplyLength = ReplyFramer::MaxReplyLength;
    // Far above any real mailbox.
    static constexpr int DefaultListLimit = 1000000;
    // The most commands of a listing on their way at once.
    static constexpr int PipelineWindow = ListingWindow::Size;
    // The most of the server's reply text that a message box shows.
    static constexpr int MaxReasonLength = 300;

    StepMachine(StepHost& host, PopSession& pop, MessageList& list, ProtocolLog& log,
                KnownMessages& known);

    // The kind of reply the step awaits; none for a step the machine does not know, in which
    // any data ends the session.
    static std::optional<ReplyKind> ReplyKindOf(int step);

    // A log-on starts on a new connection: the greeting is awaited.
    void BeginLogOn();
    // A deletion pass over the marked rows starts with a NOOP, or with UIDL where the rows carry
    // unique ids; the reply begins the walk.
    void BeginDeletionPass();
    // Asks for the head and first PreviewLines lines of message number.
    void BeginPreview(int number);
    // A NOOP that keeps the resting session open.
    void BeginKeepAlive();
    // The TLS handshake after STLS has finished: the capabilities are asked anew.
    void TlsEstablished();
    // True while the TLS handshake that STLS began runs.
    bool InHandshake() const;

    // Runs for every chunk of data that arrives on the socket.
    void HandleReply(const QString& chunk);
    // A new connection or command starts: whatever was gathered of earlier replies, or of data
    // that answered nothing, goes.
    void BeginCommand();
    // The most rows a listing may have; a server that lists more is not believed.
    void SetListLimit(int rows) { listLimit_ = rows; }
    // Whether a listing may be sent ahead where the server announces PIPELINING (it may unless
    // told): tests compare it with the walk one command at a time.
    void SetPipeliningAllowed(bool allowed) { pipeliningAllowed_ = allowed; }

private:
    enum class Outcome {
        Done,        // the reply has been taken
        Repeat,      // the (new) step runs at once with the same reply
        NotThisReply // the line answers nothing the step awaits: it goes on waiting
    };
    using Handler = Outcome (StepMachine::*)(const QString& reply);
    // One row of the step table: every step the machine knows, listed once. A row cannot be
    // written without its handler, which is given the whole reply. A multi-line step may also
    // name a handler for each part that comes before the end (to log it); it returns Done.
    struct StepEntry {
        constexpr StepEntry(int stepOf, ReplyKind replyOf, Handler handlerOf,
                            Handler pieceOf = nullptr)
            : step(stepOf)
            , reply(replyOf)
            , handler(handlerOf)
            , piece(pieceOf) {}
        int step;
        ReplyKind reply;
        Handler handler;
        Handler piece;
    };
    static const StepEntry* entryOf(int step);

    bool isWhole(ReplyFramer::Framed framed, const StepEntry& entry);
    void noteStrayData(QStringView rest);
    void superviseRest();
    Outcome runStep(const QString& reply);
    Outcome nothingAsked(const QString& reply);
    Outcome greeting(const QString& reply);
    Outcome capaReply(const QString& reply);
    Outcome stlsReply(const QString& reply);
    Outcome handshakeData(const QString& reply);
    struct ListingWay {
        bool ahead; // sent ahead of the replies
        bool byIds; // by unique ids
    };
    ListingWay listingWay() const;
    static QList<ListingWindow::Command> listingStart(ListingWay way);
    void sendAhead(const QList<ListingWindow::Command>& commands);
    void sendUser();
    Outcome statReply(const QString& reply);
    void startWalk();
    void beginListing(ListingWay way, bool sent);
    Outcome uidlReply(const QString& reply);
    Outcome listAllReply(const QString& reply);
    void idListingFailed(const QString& reason);
    bool sendNextHeader();
    void endOfIdListing();
    void writeAhead();
    bool nextInTurn();
    Outcome keepAliveReply(const QString& reply);
    QString refusalText(const QString& text, const QString& reply) const;
    Outcome userReply(const QString& reply);
    Outcome passReply(const QString& reply);
    Outcome listReply(const QString& reply);
    void endOfList();
    void walkAgain(const QString& reason);
    void listAgainWithoutIds();
    void finishList();
    QString listLimitText() const;
    Outcome headerPiece(const QString& reply);
    Outcome headerReply(const QString& reply);
    Outcome deleteCheck(const QString& reply);
    Outcome deletionWalk(const QString& reply);
    Outcome deleReply(const QString& reply);
    Outcome quitReply(const QString& reply);
    Outcome previewPiece(const QString& reply);
    Outcome previewReply(const QString& reply);
    void send(const QString& command);
    void info(const QString& text);
    QString n() const;

    StepHost& host_;
    PopSession& pop_;
    MessageList& list_;
    ProtocolLog& log_;

    ReplyFramer framer_;               // gathers in the record's ReplyBuffer
    QStringView rest_;                 // what followed the reply being judged in the same data
    Capabilities capabilities_;        // what the server's last answer to CAPA announced
    bool pipelined_ = false;           // the listing is sent ahead of its replies
    int statCount_ = 0;                // messages the server counted (STAT); -1: not counted
    bool turnSentAhead_ = false;       // the awaited reply's command was sent ahead
    ListingWindow window_;             // the listing's commands sent ahead of their turn
    IdListing idListing_;              // the listing by unique ids (UIDL), while it runs
    DeletionPass deletion_;            // the deletion pass, while it runs
    ListingRestrictions restrictions_; // servers listed one command at a time, or without ids
    int listLimit_ = DefaultListLimit;
    bool pipeliningAllowed_ = true;
};
