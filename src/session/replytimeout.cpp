#include "session/replytimeout.h"

#include "session/popsession.h"
#include "session/sessionwindow.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "util/kvsammlung.h"

#include <QStringList>

#include <algorithm>

ReplyTimeout::ReplyTimeout(PopSession& pop, SessionWindow& window, AbortFunction abort)
    : pop_(pop)
    , window_(window)
    , abort_(std::move(abort)) {}

void ReplyTimeout::StartReplyTimer() {
    pop_.WaitSeconds = 0;
    running_ = true;
    window_.setTickRunning(true);
    showWait(0);
}

void ReplyTimeout::StopReplyTimer() {
    running_ = false;
    window_.setTickRunning(false);
    showWait(0);
}

void ReplyTimeout::FillTimeOutList() {
    window_.setTimeOutEntries({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                               QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                               QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
    // A stored text that is not a whole number counts as missing.
    bool ok = false;
    int value = KVSAMMLUNG::GetSettingValue(SettingKeys::TIMEOUT, -1).trimmed().toInt(&ok);
    if (!ok)
        value = -1;
    window_.selectTimeOutEntry(KVSAMMLUNG::InRangeOr(value, 0, window_.timeOutEntryCount() - 1, 1));
    ResetTickBar();
}

int ReplyTimeout::TimeOutMinutes() const {
    return window_.selectedTimeOutText().toInt();
}

void ReplyTimeout::ResetTickBar() {
    barMaximum_ = TimeOutMinutes() * 60;
    window_.setTickBarRange(0, barMaximum_);
    window_.setTickBarValue(0);
}

void ReplyTimeout::Tick() {
    if (!running_)
        return;
    ++pop_.WaitSeconds;
    showWait(pop_.WaitSeconds);
    // The limit is read at every tick, so a new choice counts during a wait too.
    const int minutes = TimeOutMinutes();
    if (pop_.WaitSeconds >= minutes * 60) {
        StopReplyTimer();
        abort_(QStringLiteral("Keine Antwort seit ") + QString::number(minutes) +
               QStringLiteral(" Minute(n). Die Verbindung wird daher abgebrochen."));
    }
}

void ReplyTimeout::TimeOutListLostFocus() {
    ResetTickBar();
    if (pop_.TimeOutReady)
        KVSAMMLUNG::SaveSettingValue(SettingKeys::TIMEOUT, window_.selectedTimeOutPosition());
}

// The bar's maximum can have been lowered below the seconds already waited: the value never
// goes beyond the range, and the next tick ends the wait.
void ReplyTimeout::showWait(int seconds) {
    window_.setTickBarValue(std::min(seconds, barMaximum_));
}
