#include "session/replytimeout.h"

#include "session/popsession.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "util/kvsammlung.h"

#include <algorithm>

namespace {

const QStringList TimeOutEntries = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                    QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};
constexpr int DefaultPosition = 1;

} // namespace

// Until the list is filled from the settings the choice is the default, so a wait is never
// measured against no limit at all.
ReplyTimeout::ReplyTimeout(PopSession& pop, AbortFunction abort, ChangedFunction changed)
    : pop_(pop)
    , abort_(std::move(abort))
    , changed_(std::move(changed))
    , entries_(TimeOutEntries)
    , position_(DefaultPosition)
    , barMaximum_(TimeOutMinutes() * 60) {}

void ReplyTimeout::StartReplyTimer() {
    sinceCommand_.start();
    ContinueReplyTimer();
}

void ReplyTimeout::ContinueReplyTimer() {
    pop_.WaitSeconds = 0;
    running_ = true;
    showWait(0);
}

void ReplyTimeout::StopReplyTimer() {
    running_ = false;
    showWait(0);
}

void ReplyTimeout::FillTimeOutList() {
    entries_ = TimeOutEntries;
    // A stored text that is not a whole number counts as missing.
    bool ok = false;
    int value = KVSAMMLUNG::GetSettingValue(SettingKeys::TIMEOUT, -1).trimmed().toInt(&ok);
    if (!ok)
        value = -1;
    position_ = KVSAMMLUNG::InRangeOr(value, 0, int(entries_.size()) - 1, DefaultPosition);
    ResetTickBar();
}

void ReplyTimeout::SetTimeOutPosition(int position) {
    if (position < 0 || position >= entries_.size() || position == position_)
        return;
    position_ = position;
    changed_();
}

int ReplyTimeout::TimeOutMinutes() const {
    return entries_.value(position_).toInt();
}

void ReplyTimeout::ResetTickBar() {
    barMaximum_ = TimeOutMinutes() * 60;
    showWait(0);
}

void ReplyTimeout::Tick() {
    if (!running_)
        return;
    ++pop_.WaitSeconds;
    showWait(pop_.WaitSeconds);
    // The limit is read at every tick, so a new choice counts during a wait too.
    if (pop_.WaitSeconds >= TimeOutMinutes() * 60 || ReplyBoundPassed())
        Expire();
}

bool ReplyTimeout::ReplyBoundPassed() const {
    if (!running_ || !sinceCommand_.isValid())
        return false;
    const std::chrono::milliseconds bound =
        replyBound_.value_or(std::chrono::minutes(TimeOutMinutes()) * ReplyLimitFactor);
    return std::chrono::milliseconds(sinceCommand_.elapsed()) >= bound;
}

// A reply that kept arriving in pieces is named as incomplete, not as missing.
void ReplyTimeout::Expire() {
    const bool stillArriving = ReplyBoundPassed() && pop_.WaitSeconds < TimeOutMinutes() * 60;
    const qint64 waited = sinceCommand_.isValid() ? sinceCommand_.elapsed() : 0;
    StopReplyTimer();
    if (stillArriving) {
        abort_(QStringLiteral("Die Antwort des Servers war nach ") + DurationText(waited) +
               QStringLiteral(" noch nicht vollständig. Die Verbindung wird daher abgebrochen."));
        return;
    }
    abort_(QStringLiteral("Keine Antwort seit ") + QString::number(TimeOutMinutes()) +
           QStringLiteral(" Minute(n). Die Verbindung wird daher abgebrochen."));
}

QString ReplyTimeout::DurationText(qint64 milliseconds) {
    const qint64 minutes = milliseconds / 60000;
    if (minutes >= 1)
        return minutes == 1 ? QStringLiteral("1 Minute")
                            : QString::number(minutes) + QStringLiteral(" Minuten");
    return SecondsText(std::max<qint64>(1, milliseconds / 1000));
}

QString ReplyTimeout::SecondsText(qint64 seconds) {
    return QString::number(seconds) +
           (seconds == 1 ? QStringLiteral(" Sekunde") : QStringLiteral(" Sekunden"));
}

void ReplyTimeout::TimeOutListLostFocus(bool storeChoice) {
    ResetTickBar();
    if (storeChoice)
        KVSAMMLUNG::SaveSettingValue(SettingKeys::TIMEOUT, position_);
}

// The bar's maximum can have been lowered below the seconds already waited: the value never
// goes beyond the range, and the next tick ends the wait.
void ReplyTimeout::showWait(int seconds) {
    barValue_ = std::min(seconds, barMaximum_);
    changed_();
}
