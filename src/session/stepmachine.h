#pragma once

#include <QString>

class MessageList;
class ProtocolLog;
class StepHost;
struct PopSession;

// Judges every reply of the server by the session's Step, fills the message list, and sends
// the next command: the log-on, the LIST / TOP walk over the mailbox, the deletion pass and
// the preview.
//
// A single-line reply is judged once its line is complete (CR LF), and a multi-line reply's
// status once its first line is complete, however the network splits them; every chunk is
// logged as it arrives. Data that arrives while no reply is awaited and that no step can take
// (after a finished preview) is logged and otherwise left alone.
//
// Whatever the server sends, the machine keeps little of it: a reply is judged by its first
// line (or, for a multi-line reply, up to its final dot line) and what follows in the same
// data is logged only; a status line is judged by its first MaxLineLength characters; a
// multi-line reply longer than MaxReplyLength and a list longer than the list limit end the
// session.
class StepMachine {
public:
    static constexpr int MaxLineLength = 8192;
    static constexpr int MaxReplyLength = 16 * 1024 * 1024;
    // Far above any real mailbox.
    static constexpr int DefaultListLimit = 1000000;

    StepMachine(StepHost& host, PopSession& pop, MessageList& list, ProtocolLog& log);

    // Runs for every chunk of data that arrives on the socket.
    void HandleReply(const QString& chunk);
    // A new connection or command starts: whatever was gathered of earlier replies goes.
    void BeginCommand();
    // The most rows a listing may have; a server that lists more is not believed.
    void SetListLimit(int rows) { listLimit_ = rows; }

private:
    bool gather(const QString& chunk, QString& reply);
    void superviseRest();
    bool runStep(const QString& reply);
    void greeting(const QString& reply);
    void userReply(const QString& reply);
    void passReply(const QString& reply);
    void listReply(const QString& reply);
    void endOfList();
    void headerReply();
    void takeHeaderLine(QStringView line, int position);
    void setHeaderField(QStringView value, int position, int subItem);
    bool deletionWalk();
    bool deleReply(const QString& reply);
    void quitReply(const QString& reply);
    void previewReply();
    void send(const QString& command);
    void info(const QString& text);
    QString n() const;

    StepHost& host_;
    PopSession& pop_;
    MessageList& list_;
    ProtocolLog& log_;
    QString partialLine_;       // a single-line reply whose CR LF has not arrived yet
    int deletedNumber_ = 0;     // the message number sent with the last DELE
    bool replyAwaited_ = false; // the chunk being handled arrived while a reply was awaited
    int listLimit_ = DefaultListLimit;
};
