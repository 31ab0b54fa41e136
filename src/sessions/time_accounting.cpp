// The session clock of a client: used and remaining time, pauses and the minute count the PC
// is told about.
#include "platform/datetime.h"
#include "sessions/client_owner.h"
#include "sessions/vorn_client.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace lanora::sessions {

using enum net::TAccountType;
using enum net::TClientState;

namespace {

constexpr qint64 TimeAddedWindowMs = 10000;

qint64 wholeMs(TDateTime value) {
    return std::llround(value * 1000.0 * platform::SecsPerDay);
}

} // namespace

// Whole seconds between two moments, never negative: a clock set back still yields a
// positive span.
qint64 TVornClient::measuredSeconds(TDateTime a, TDateTime b) const {
    return std::abs(wholeMs(a) - wholeMs(b)) / 1000;
}

qint64 TVornClient::usedSecondsFrom(TDateTime start) {
    try {
        if (start <= 0)
            return 0;
        const bool running = FStatus == csRunning;
        if (running && FPauseTime == FLastTime)
            FPauseTime = 0; // the session runs again: its automatic pause is over
        const TDateTime t = now();
        if (!running && FLastTime == 0)
            FLastTime = t;
        const auto measure = [&] {
            qint64 u = measuredSeconds(t, start) - FPausedSec;
            if (FPauseTime > 0 && !running)
                u -= measuredSeconds(t, FPauseTime);
            return u;
        };
        qint64 used = measure();
        if (running)
            return used;
        if (FPauseTime == 0) {
            FPauseTime = FLastTime > 0 ? FLastTime : t;
            if (FPauseTime > 0)
                used = measure();
        }
        // Not running: the first evaluation is what the session is worth until it runs again.
        if (FLastUsedSec == 0) {
            FLastUsedSec = used;
            if (used > 0)
                saveSession();
        }
        return FLastUsedSec;
    } catch (const std::exception&) {
        return 0;
    }
}

qint64 TVornClient::UsedSeconds() {
    return usedSecondsFrom(FStartTime);
}

qint64 TVornClient::GetUsedSecondsSe(TDateTime aStart) {
    return usedSecondsFrom(aStart);
}

qint64 TVornClient::UsedMinutes() {
    const qint64 used = UsedSeconds();
    return used > 0 && FStartTime > 0 ? used / 60 : 0;
}

qint64 TVornClient::GetRemainSecondsSe(TDateTime aStart) {
    if (FTotalTime <= 0)
        return 0;
    return std::max<qint64>(FTotalTime * 60 - usedSecondsFrom(aStart), 0);
}

qint64 TVornClient::RemainSeconds() {
    return GetRemainSecondsSe(FStartTime);
}

qint64 TVornClient::RemainMinutes() {
    return (RemainSeconds() + 59) / 60;
}

TDateTime TVornClient::EndTime() {
    const qint64 remain = RemainSeconds();
    return remain > 0 ? now() + double(remain) * platform::OneSecond : 0;
}

QString TVornClient::UsedSecStr() {
    return platform::secondsAsTime(UsedSeconds());
}

QString TVornClient::RemainSecStr() {
    if (FTotalTime <= 0)
        return QStringLiteral("00:00:00");
    return platform::secondsAsTime(RemainSeconds());
}

QString TVornClient::GetEndTimeStr() {
    if (FTotalTime <= 0 || FStartTime <= 0)
        return QStringLiteral("00:00:00");
    return platform::formatHhNnSs(EndTime());
}

void TVornClient::setTimeAdded(bool value) {
    FTimeAdded = value;
    FTimeAddSureTimeout = tickNow();
}

bool TVornClient::TimeAddSureTimeout() const {
    return FTimeAddSureTimeout > 0 && FTimeAddSureTimeout + TimeAddedWindowMs < tickNow();
}

void TVornClient::CheckExpired() {
    if (FExpireDate > 0 && std::floor(now()) >= FExpireDate) {
        if (auto* owner = events())
            owner->logout(*this);
    }
}

// The PC's count reached the bought time before the server's: the missing seconds become used
// ones. They come off the pause, whose start moves later, but never past now (a pause that
// starts in the future would be measured backwards and shrink the used time at every
// report); what is still missing comes off the finished pauses. The used time is then held at
// exactly the bought time, whatever the rounding of the measured seconds.
void TVornClient::ExhaustTotalTime() {
    const qint64 bought = FTotalTime * 60;
    const qint64 used = UsedSeconds(); // outside the running state this starts the pause
    if (FStartTime <= 0 || FStatus == csRunning || used >= bought)
        return;
    const qint64 missing = bought - used;
    const TDateTime t = now();
    const qint64 room = FPauseTime > 0 && FPauseTime < t ? measuredSeconds(t, FPauseTime) : 0;
    const qint64 shift = std::min(missing, room);
    FLastTime = FPauseTime + double(shift) * platform::OneSecond;
    FPauseTime = FLastTime;
    FPausedSec -= missing - shift;
    FLastUsedSec = bought;
    saveSession();
}

void TVornClient::sendTime() {
    if (FStatus != csRunning)
        return;
    if (auto* owner = events())
        owner->sendSetTime(*this, UsedMinutes(), FTotalTime > 0 ? RemainMinutes() : -1);
}

void TVornClient::setUsedTime(int value) {
    if (value != FMinutes)
        FMinutes = value;
    const int old = FUsedTime;
    FUsedTime = value;
    if (value <= old)
        return;
    // A new minute has begun.
    CheckExpired();
    saveSession();
    if (auto* owner = events())
        owner->onUpdateDb(*this);
    sendTime();
    if (auto* owner = events())
        owner->onUpdate(this, true);
}

void TVornClient::onlineTick() {
    if (FStatus != csRunning)
        return;
    const TDateTime t = now();
    FLastTime = t;
    FLastOnline = t;
    setUsedTime(UsedTime());
    const bool endsOnTime =
        isPrepaidKind(FAccountType) || FAccountType == atAnonLimited ||
        (FAccountType == atMember && FPaymentType == net::TPaymentType::ptPrepaid);
    if (endsOnTime && RemainTime() < 1) {
        if (auto* owner = events())
            owner->logout(*this);
    }
}

} // namespace lanora::sessions
