#pragma once

// Whether the computer is online, and dialling and hanging up a dial-up line.
class InternetConnection {
public:
    virtual ~InternetConnection() = default;

    virtual bool IsInternetConnected() = 0;
    virtual bool IsModemConnection() = 0;
    // Has the system dial the line; true when it stands afterwards.
    virtual bool DialInternet() = 0;
    virtual bool HangUpInternet() = 0;
};
