#pragma once

#include <QString>

#include <functional>

struct PopSession;
class SessionWindow;

// Supervises the wait for a reply: a one-second tick counts the seconds since the last
// command, the progress bar shows them, and a wait that reaches the chosen minutes ends the
// session. The minutes are chosen in the time-out list, whose position is stored.
class ReplyTimeout {
public:
    using AbortFunction = std::function<void(const QString& message)>;

    ReplyTimeout(PopSession& pop, SessionWindow& window, AbortFunction abort);

    void StartReplyTimer();
    void StopReplyTimer();
    bool Running() const { return running_; }

    void FillTimeOutList();
    int TimeOutMinutes() const;
    void ResetTickBar();

    // The tick of the timer, once a second while it runs.
    void Tick();
    // The time-out list has lost the focus.
    void TimeOutListLostFocus();

private:
    void showWait(int seconds);

    PopSession& pop_;
    SessionWindow& window_;
    AbortFunction abort_;
    bool running_ = false;
    int barMaximum_ = 0;
};
