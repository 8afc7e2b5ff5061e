#pragma once

#include "session/session.h"

#include <QMap>
#include <QObject>

// What the main window would show of a session, as plain values, for session tests without
// widgets. It follows the session's published display, and passes the user's choice in the
// time-out list on as the window does.
class FakeSessionWindow : public QObject {
public:
    void attach(Session& session) {
        session_ = &session;
        connect(&session, &Session::displayChanged, this, [this] { show(); });
        show();
    }

    // The user picks another entry of the time-out list.
    void selectTimeOutEntry(int position) { session_->SetTimeOutPosition(position); }

    QString windowCaption;
    QString status;
    QString listFrameCaption;
    QMap<int, bool> buttonEnabled{{0, true}, {1, false}};
    bool tickRunning = false;
    int tickBarMinimum = 0;
    int tickBarMaximum = 0;
    int tickBarValue = 0;
    bool tickBarOutOfRange = false;
    QStringList timeOutEntries;
    int timeOutPosition = -1;

private:
    void show() {
        const SessionDisplay& d = session_->Display();
        windowCaption = d.caption;
        status = d.statusText;
        listFrameCaption = d.listFrameCaption;
        buttonEnabled[0] = d.loginEnabled;
        buttonEnabled[1] = d.deleteEnabled;
        tickRunning = d.tickRunning;
        tickBarMaximum = d.waitMaximum;
        tickBarValue = d.waitValue;
        // A real progress bar ignores values outside its range; here that is a fault to see.
        if (tickBarValue < tickBarMinimum || tickBarValue > tickBarMaximum)
            tickBarOutOfRange = true;
        timeOutEntries = d.timeOutEntries;
        timeOutPosition = d.timeOutPosition;
    }

    Session* session_ = nullptr;
};
