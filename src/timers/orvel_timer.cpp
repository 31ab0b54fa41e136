/*
 * Advances one standalone timer's clock. Each tick sets the used time from the start, and then
 * either the remaining time and expiry of a prepaid timer, or the running price of an open-ended
 * one.
 */
#include "timers/orvel_timer.h"

#include "platform/datetime.h"
#include "timers/timer_price.h"

namespace lanora::timers {

qint64 TOrvelTimer::UsedSeconds() const {
    // Clamped at zero, so a start later than the clock reads as no time used.
    return qMax<qint64>(0, platform::secondsBetween(0, UsedTime));
}

qint64 TOrvelTimer::RemainSeconds() const {
    return qMax<qint64>(0, platform::secondsBetween(0, RemainTime));
}

qint64 TOrvelTimer::UsedMinutes() const {
    return usedMinutes(UsedSeconds());
}

bool TOrvelTimer::Tick(platform::TDateTime now, double roundBy) {
    UsedTime = now - StartTime;
    if (Prepaid) {
        // The second under way still counts as left.
        RemainTime = (EndTime - now) + platform::OneSecond;
        // At now equal to EndTime, RemainTime still shows one second, yet the timer reports its
        // end.
        return EndTime <= now;
    }
    RemainTime = 0;
    Price = openPrice(UsedMinutes(), HourPrice, Minimum, roundBy);
    return false;
}

} // namespace lanora::timers
