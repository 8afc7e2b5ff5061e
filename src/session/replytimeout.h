#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

struct PopSession;

// Supervises the wait for a reply: a one-second tick counts the seconds since the last
// command, the progress bar shows them, and a wait that reaches the chosen minutes ends the
// session. The minutes are chosen in the time-out list, whose position is stored.
//
// Data of an unfinished reply starts the count again (ContinueReplyTimer), so a slow but
// steady reply lives on; yet the whole reply may take at most ReplyLimitFactor times the chosen
// minutes. That bound is measured by a clock started with the command, not by counting ticks:
// the window may restart its tick with every piece, and pieces that come faster than the tick
// would never let a count grow. A server that trickles a reply, or never ends one, meets the
// same time-out as one that stays silent.
class ReplyTimeout {
public:
    using AbortFunction = std::function<void(const QString& message)>;
    using ChangedFunction = std::function<void()>;

    // abort ends the session; changed runs whenever what the window shows of the wait changes.
    ReplyTimeout(PopSession& pop, AbortFunction abort, ChangedFunction changed);

    static constexpr int ReplyLimitFactor = 10;

    // A command was sent (or a connection started): a new reply is awaited.
    void StartReplyTimer();
    // Part of the awaited reply came: the wait for its rest starts, within the reply's limit.
    void ContinueReplyTimer();
    void StopReplyTimer();
    bool Running() const { return running_; }

    // The entries "1" to "9" with the stored position selected.
    void FillTimeOutList();
    // The user has chosen another entry; it counts from the next tick on.
    void SetTimeOutPosition(int position);
    int TimeOutMinutes() const;
    void ResetTickBar();

    // The tick of the timer, once a second while it runs.
    void Tick();
    // Whether the awaited reply has taken longer than its bound since its command.
    bool ReplyBoundPassed() const;
    // Ends the wait and the session with the time-out message.
    void Expire();
    // A wait as the message box names it: whole minutes, or seconds below a minute.
    static QString DurationText(qint64 milliseconds);
    // "1 Sekunde", "2 Sekunden".
    static QString SecondsText(qint64 seconds);
    // The bound on a whole reply; without a value, ReplyLimitFactor times the chosen minutes.
    void SetReplyBound(std::optional<std::chrono::milliseconds> bound) { replyBound_ = bound; }
    // The time-out list has lost the focus. storeChoice: the window has finished loading.
    void TimeOutListLostFocus(bool storeChoice);

    const QStringList& Entries() const { return entries_; }
    int Position() const { return position_; }
    int BarMaximum() const { return barMaximum_; }
    int BarValue() const { return barValue_; }

private:
    void showWait(int seconds);

    PopSession& pop_;
    AbortFunction abort_;
    ChangedFunction changed_;
    bool running_ = false;
    QElapsedTimer sinceCommand_; // since the awaited reply's command, pauses included
    std::optional<std::chrono::milliseconds> replyBound_;
    QStringList entries_;
    int position_;
    int barMaximum_;
    int barValue_ = 0;
};
