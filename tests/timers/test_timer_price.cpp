/*
 * Table checks of the pure pricing functions: minutes used, the price of an open timer, the cost
 * of a prepaid timer, VAT, and the hour price after a weekday discount. Prices are compared after
 * toCurrency on both sides, not as raw doubles.
 */
#include "platform/money.h"
#include "timers/timer_price.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::timers;
using platform::toCurrency;

namespace {

TEST(TimerPrice, UsedTimeCountsToTheNearestMinuteHalvesToEven) {
    struct Case {
        qint64 seconds, minutes;
    };
    // Minutes are rounded to the nearest, with halves going to the even number. 30 s is 0.5,
    // giving 0; 90 s is 1.5, giving 2; 150 s is 2.5, giving 2; 210 s is 3.5, giving 4. Negative
    // seconds give 0.
    const Case cases[] = {{0, 0},  {29, 0},  {30, 0},  {31, 1},    {89, 1}, {90, 2},
                          {91, 2}, {150, 2}, {210, 4}, {1860, 31}, {-5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(usedMinutes(c.seconds), c.minutes) << c.seconds << " s";
}

TEST(TimerPrice, OpenTimerRoundsAboveOneStepThenTakesTheMinimum) {
    struct Case {
        qint64 minutes;
        double hourPrice, minimum, roundBy, price;
    };
    const Case cases[] = {
        {4, 6.00, 2.00, 0.50, 2.00},  // 0.40 is not above the step: kept, then the minimum
        {31, 6.00, 2.00, 0.50, 3.50}, // 3.10 rounded up
        {30, 6.00, 2.00, 0.50, 3.00}, // on the step
        {5, 6.00, 0, 0.50, 0.50},     // exactly one step stays
        {4, 6.00, 0, 0.50, 0.40},     // below one step, no minimum: unrounded
        {0, 6.00, 2.00, 0.50, 0},     // nothing used yet: no minimum
        {1, 6.00, 2.00, 0, 2.00},     // 0.10 under the minimum, no rounding
        {61, 6.00, 2.00, 0, 6.10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toCurrency(openPrice(c.minutes, c.hourPrice, c.minimum, c.roundBy)),
                  toCurrency(c.price))
            << c.minutes << " min at " << c.hourPrice << " min " << c.minimum << " step "
            << c.roundBy;
}

TEST(TimerPrice, PrepaidCostAndVatRoundAboveOneStep) {
    // Prepaid cost rounds like the open price but takes no minimum. 4 minutes gives 0.40, kept as
    // it is because it is below one step.
    EXPECT_EQ(toCurrency(prepaidCost(30, 6.00, 0.50)), toCurrency(3.00));
    EXPECT_EQ(toCurrency(prepaidCost(31, 6.00, 0.50)), toCurrency(3.50));
    EXPECT_EQ(toCurrency(prepaidCost(4, 6.00, 0.50)), toCurrency(0.40));
    EXPECT_EQ(toCurrency(timerVat(10.00, 18, 0.50)), toCurrency(2.00)); // 1.80 rounded up
    EXPECT_EQ(toCurrency(timerVat(2.00, 18, 0.50)), toCurrency(0.36));  // below one step
    EXPECT_EQ(timerVat(10.00, 0, 0.50), 0);
    // A VAT percent of zero or below gives no VAT at all.
    EXPECT_EQ(timerVat(10.00, -5, 0.50), 0);
}

TEST(TimerPrice, WeekdayPercentComesOffTheHourPrice) {
    // The percent is taken off the hour price: 50 on 6.00 leaves 3.00.
    EXPECT_EQ(toCurrency(dayHourPrice(6.00, 50)), toCurrency(3.00));
    EXPECT_EQ(toCurrency(dayHourPrice(6.00, 0)), toCurrency(6.00));
}

} // namespace
