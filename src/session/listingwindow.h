#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <optional>

// The commands of a listing sent ahead of their replies: which are planned, which are on their
// way, which one's reply comes next. Surface: Plan() sets what is to be sent, Batch() gives
// what may go out now, NextInTurn() takes the command whose reply comes next, Idle() tells
// whether anything is still on its way.
//
// At most Size commands are on their way at once. Once the window is full it is topped up only
// when half of it has been answered, so the commands go out in a few large writes, not one by
// one. The step machine sends nothing else while a command is on its way (its send() asks
// Idle()): a reply to another command would be taken for one of these.
class ListingWindow {
public:
    // The most commands on their way at once (about 100 KB): a mailbox of a few thousand
    // messages goes out in one write, so its listing takes one round trip and the transfer. The
    // session reads the replies while it writes, so the server never waits on a full socket,
    // and the commands are little for a server to hold.
    static constexpr int Size = 8192;

    struct Command {
        int step;     // the step that judges the reply
        int index;    // the message number, or 0 for a command about the whole mailbox
        QString text; // the command line with its CR LF
    };

    // The planned commands: count of them, the k-th (from 0) given by commandAt. Replaces any
    // plan not yet sent; commands on their way stay.
    void Plan(int count, std::function<Command(int)> commandAt);
    // The commands that may go out now, joined; empty when none may.
    QString Batch();
    // The oldest command on its way has its turn; nullopt when none is on its way.
    std::optional<Command> NextInTurn();
    // Nothing is on its way.
    bool Idle() const { return inFlight_.empty(); }
    // Forgets the plan and what is on its way (the connection goes).
    void Clear();

private:
    std::deque<Command> inFlight_;
    std::function<Command(int)> commandAt_;
    int count_ = 0;
    int next_ = 0;
};
