#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class ReplyTimeout;
struct PopSession;

// The keep-alive of a resting session. Its surface: Follow() after every change of the
// session's state starts the interval when the session has come to rest (the resting function
// says so) and stops it otherwise; once an interval has passed at rest, the send function sends
// the NOOP. A user's action asked for while that NOOP is answered is held (Defer) instead of
// refused, and runs from the event loop once the reply is in (Answered); Forget drops it, for a
// connection that ends.
class KeepAlive : public QObject {
    Q_OBJECT
public:
    using RestingFunction = std::function<bool()>;
    using SendFunction = std::function<void()>;

    // The server's idle limit is at least ten minutes.
    static constexpr std::chrono::milliseconds DefaultInterval{std::chrono::minutes(4)};

    // pop and timeout tell whether a NOOP is being answered.
    KeepAlive(const PopSession& pop, const ReplyTimeout& timeout, RestingFunction resting,
              SendFunction send, QObject* parent = nullptr);

    // Tests shorten the interval; a running one starts anew with it.
    void SetInterval(std::chrono::milliseconds interval);
    void Follow();
    // Holds the action while a keep-alive NOOP is answered; false (and nothing held) otherwise.
    bool Defer(std::function<void()> action);
    // The NOOP's reply has come.
    void Answered();
    void Forget() { deferred_ = nullptr; }

private:
    void due();

    const PopSession& pop_;
    const ReplyTimeout& timeout_;
    RestingFunction resting_;
    SendFunction send_;
    QTimer timer_;
    std::function<void()> deferred_;
};
