/*
 * Pricing helpers for standalone timers turn seconds into billed minutes and give the open-ended,
 * prepaid, weekday-discounted hourly and VAT amounts. They share one rounding rule that touches
 * only values above the money step.
 */
#include "timers/timer_price.h"

#include "sessions/pricing.h"

namespace lanora::timers {

namespace {

// A price not above the step stays as it is: 0.40 at a step of 0.50 is not raised to 0.50.
double roundAboveStep(double value, double step) {
    return step > 0 && value > step ? sessions::RoundIt(value, step) : value;
}

} // namespace

qint64 usedMinutes(qint64 usedSeconds) {
    if (usedSeconds <= 0)
        return 0;
    const qint64 whole = usedSeconds / 60;
    const qint64 rest = usedSeconds % 60;
    // A rest of exactly 30 seconds goes up only when the whole minutes are odd, so a tie always
    // lands on an even count.
    if (rest > 30 || (rest == 30 && whole % 2 != 0))
        return whole + 1;
    return whole;
}

double openPrice(qint64 minutes, double hourPrice, double minimum, double roundBy) {
    const double price = roundAboveStep(double(minutes) * hourPrice / 60.0, roundBy);
    // The minimum applies only once a minute is billed and a minimum is set, so a timer at 0
    // minutes costs 0.
    if (price < minimum && minutes > 0 && minimum > 0)
        return minimum;
    return price;
}

double prepaidCost(qint64 minutes, double hourPrice, double roundBy) {
    return roundAboveStep(hourPrice / 60.0 * double(minutes), roundBy);
}

double dayHourPrice(double hourPrice, int dayPercent) {
    return hourPrice - hourPrice * dayPercent / 100.0;
}

double timerVat(double amount, double vatPercent, double roundBy) {
    if (vatPercent <= 0)
        return 0;
    return roundAboveStep(vatPercent * amount / 100.0, roundBy);
}

} // namespace lanora::timers
