#pragma once

#include <QString>
#include <QStringView>

#include <optional>

class MessageList;
class ProtocolLog;
class StepHost;
struct PopSession;

// Judges every reply of the server by the session's Step, fills the message list, and sends
// the next command: the log-on, the LIST / TOP walk over the mailbox, the deletion pass and
// the preview.
//
// Every chunk is logged as it arrives. A reply belongs to the step that awaits it, and that
// step says what makes it whole: a single-line reply ends with its CR LF, a multi-line reply
// with its final dot line, however the network splits them. Data that belongs to no awaited
// reply is logged and otherwise left alone:
// - data that arrives while no reply is awaited (the list is complete, a preview has been
//   shown), such as a server's farewell before it closes an idle connection;
// - what follows a whole reply in the same data, including the rest of a line begun there:
//   it was on its way before the next command went out, so it cannot answer that command;
// - a line the awaiting step cannot take as its reply: while a LIST is answered, only the
//   scan listing of the message asked for ("+OK", its number, its size) or a refusal will do,
//   so a stray status line neither adds a row nor ends the list.
//
// Whatever the server sends, the machine keeps little of it: a status line is judged by its
// first MaxLineLength characters; a multi-line reply longer than MaxReplyLength and a list
// longer than the list limit end the session.
//
// The machine owns the record's Step, MessageIndex and ReplyBuffer: the session begins a log-on,
// a deletion pass or a preview through it, and nothing else writes them.
class StepMachine {
public:
    // What makes a step's reply whole.
    enum class ReplyKind {
        None,       // nothing is asked: whatever arrives is taken as it comes
        SingleLine, // a status line ending in CR LF
        MultiLine,  // a status line and text up to the final dot line
    };

    static constexpr int MaxLineLength = 8192;
    static constexpr int MaxReplyLength = 16 * 1024 * 1024;
    // Far above any real mailbox.
    static constexpr int DefaultListLimit = 1000000;

    StepMachine(StepHost& host, PopSession& pop, MessageList& list, ProtocolLog& log);

    // The kind of reply the step awaits; none for a step the machine does not know, in which
    // any data ends the session.
    static std::optional<ReplyKind> ReplyKindOf(int step);

    // A log-on starts on a new connection: the greeting is awaited.
    void BeginLogOn();
    // A deletion pass over the marked rows starts with a NOOP, whose reply begins the walk.
    void BeginDeletionPass();
    // Asks for the head and first PreviewLines lines of message number.
    void BeginPreview(int number);

    // Runs for every chunk of data that arrives on the socket.
    void HandleReply(const QString& chunk);
    // A new connection or command starts: whatever was gathered of earlier replies, or of data
    // that answered nothing, goes.
    void BeginCommand();
    // The most rows a listing may have; a server that lists more is not believed.
    void SetListLimit(int rows) { listLimit_ = rows; }

private:
    enum class Gathered { Ready, Waiting, TooLong };
    enum class Outcome {
        Done,        // the reply has been taken
        Repeat,      // the (new) step runs at once with the same reply
        NotThisReply // the line answers nothing the step awaits: it goes on waiting
    };
    using Handler = Outcome (StepMachine::*)(const QString& reply);
    // One row of the step table: every step the machine knows, listed once.
    struct StepEntry {
        int step;
        ReplyKind reply;
        Handler handler;
    };
    static const StepEntry* entryOf(int step);

    bool skipStrayLine(QStringView& data);
    void noteStrayData(QStringView rest);
    Gathered gather(QStringView& data, QString& reply);
    void superviseRest();
    Outcome runStep(const QString& reply);
    Outcome nothingAsked(const QString& reply);
    Outcome greeting(const QString& reply);
    Outcome userReply(const QString& reply);
    Outcome passReply(const QString& reply);
    Outcome listReply(const QString& reply);
    void endOfList();
    Outcome headerReply(const QString& reply);
    Outcome deletionWalk(const QString& reply);
    Outcome deleReply(const QString& reply);
    Outcome quitReply(const QString& reply);
    Outcome previewReply(const QString& reply);
    void send(const QString& command);
    void info(const QString& text);
    QString n() const;

    StepHost& host_;
    PopSession& pop_;
    MessageList& list_;
    ProtocolLog& log_;
    QString partialLine_;            // a single-line reply whose CR LF has not arrived yet
    int deletedNumber_ = 0;          // the message number sent with the last DELE
    bool strayLine_ = false;         // a line that answers no request has begun and not yet ended
    bool strayLineEndsInCR_ = false; // ... and its last character so far is a CR
    int listLimit_ = DefaultListLimit;
};
