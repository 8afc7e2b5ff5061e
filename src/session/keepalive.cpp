/*
 * Runs a single-shot timer that calls the send function once the session has stayed at rest for
 * the interval. Follow() arms or stops the timer after each change of state. Defer() and
 * Answered() hold a user's action while the keep-alive reply is awaited, then run it from the
 * event loop.
 */
#include "session/keepalive.h"

#include "session/popsession.h"
#include "session/replytimeout.h"
#include "session/steps.h"

#include <utility>

KeepAlive::KeepAlive(const PopSession& pop, const ReplyTimeout& timeout, RestingFunction resting,
                     SendFunction send, QObject* parent)
    : QObject(parent)
    , pop_(pop)
    , timeout_(timeout)
    , resting_(std::move(resting))
    , send_(std::move(send)) {
    // After it fires, the timer stays stopped until a later Follow() finds the session resting
    // again.
    timer_.setSingleShot(true);
    timer_.setInterval(DefaultInterval);
    connect(&timer_, &QTimer::timeout, this, &KeepAlive::due);
}

void KeepAlive::SetInterval(std::chrono::milliseconds interval) {
    timer_.setInterval(interval);
    // A running timer restarts at once with the new interval; a stopped one keeps the interval for
    // its next start.
    if (timer_.isActive())
        timer_.start();
}

// The interval counts from the moment the session came to rest.
void KeepAlive::Follow() {
    const bool resting = resting_();
    // A timer that is already running is left alone, so repeated calls while resting keep its
    // first deadline.
    if (resting && !timer_.isActive())
        timer_.start();
    else if (!resting)
        timer_.stop();
}

void KeepAlive::due() {
    // Rest is checked again when the timer fires, so a session that is busy by then sends no NOOP.
    if (resting_())
        send_();
}

bool KeepAlive::Defer(std::function<void()> action) {
    // Only the keep-alive step with its reply timer running counts as a NOOP being answered.
    if (pop_.Step != StepKeepAlive || !timeout_.Running())
        return false;
    // A second Defer replaces an action that is still held.
    deferred_ = std::move(action);
    return true;
}

void KeepAlive::Answered() {
    if (!deferred_)
        return;
    // From the event loop, once the reply has been taken whole.
    QTimer::singleShot(0, this, [action = std::exchange(deferred_, {})] { action(); });
}
