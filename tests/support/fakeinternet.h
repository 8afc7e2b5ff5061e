#pragma once

#include "connection/internetconnection.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>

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
        cancelled_ = false;
        if (dialWaitMs > 0) {
            // Waits as the real dial does: the program's events go on, user input excepted.
            QEventLoop loop;
            QTimer::singleShot(dialWaitMs, &loop, &QEventLoop::quit);
            waiting_ = &loop;
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            waiting_ = nullptr;
            calls << QStringLiteral("dial ended");
            if (cancelled_)
                return false;
        }
        if (dialSucceeds)
            connected = true;
        return dialSucceeds;
    }
    bool HangUpInternet() override {
        calls << QStringLiteral("hangup");
        connected = false;
        return true;
    }

    bool IsWaiting() const override { return waiting_ != nullptr; }
    void CancelWait() override {
        if (!waiting_ || cancelled_)
            return;
        calls << QStringLiteral("cancel");
        cancelled_ = true;
        waiting_->quit();
    }
    bool WasCancelled() const override { return cancelled_; }

    bool connected = true;
    bool modem = false;
    bool dialSucceeds = false;
    // How long a dial waits before its outcome; 0: none.
    int dialWaitMs = 0;
    QStringList calls;

private:
    QEventLoop* waiting_ = nullptr;
    bool cancelled_ = false;
};
