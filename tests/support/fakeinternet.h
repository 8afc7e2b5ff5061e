#pragma once

#include "connection/internetconnection.h"

#include <QStringList>

// An Internet connection whose state a test sets; records the calls in order.
class FakeInternet : public InternetConnection {
public:
    bool IsInternetConnected() override {
        calls << QStringLiteral("connected?");
        return connected;
    }
    bool IsModemConnection() override {
        calls << QStringLiteral("modem?");
        return modem;
    }
    bool DialInternet() override {
        calls << QStringLiteral("dial");
        if (dialSucceeds)
            connected = true;
        return dialSucceeds;
    }
    bool HangUpInternet() override {
        calls << QStringLiteral("hangup");
        connected = false;
        return true;
    }

    bool connected = true;
    bool modem = false;
    bool dialSucceeds = false;
    QStringList calls;
};
