#pragma once

// Whether the computer is online, and dialling and hanging up a dial-up line.
//
// The questions and the dial may wait for the system; while they wait the program's own events
// go on (user input excepted), so the window repaints and a close request can arrive in the
// middle of a log-on.
class InternetConnection {
public:
    virtual ~InternetConnection() = default;

    virtual bool IsInternetConnected() = 0;
    virtual bool IsModemConnection() = 0;
    // Has the system dial the line; true when it stands afterwards.
    virtual bool DialInternet() = 0;
    virtual bool HangUpInternet() = 0;

    // True while a question or a dial waits for the system.
    virtual bool IsWaiting() const = 0;
    // Ends the wait in progress at once because the program is closing; a dial is given up as
    // one that did not finish in time. Outside a wait it does nothing.
    virtual void CancelWait() = 0;
    // Whether CancelWait ended a wait of the current check (or, outside a check, of the last
    // question or dial).
    virtual bool WasCancelled() const = 0;

    // The questions between BeginCheck and EndCheck belong to one check and may be answered
    // from one look at the system; a dial within it may use what that look found.
    virtual void BeginCheck() {}
    virtual void EndCheck() {}

    // Holds a check open for its lifetime.
    class Check {
    public:
        explicit Check(InternetConnection& internet)
            : internet_(internet) {
            internet_.BeginCheck();
        }
        ~Check() { internet_.EndCheck(); }
        Check(const Check&) = delete;
        Check& operator=(const Check&) = delete;

    private:
        InternetConnection& internet_;
    };
};
