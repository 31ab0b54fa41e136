// The one rounding of money that is shown, collected and booked.

#include "platform/money.h"

#include <gtest/gtest.h>

using namespace lanora::platform;

namespace {

TEST(Money, CentsAreHalfAwayFromZeroOfTheHeldTenThousandths) {
    // From the cases, an amount is held at four decimals before it is rounded to cents half away
    // from zero: 0.145, stored as a double just below, still gives 15, and 0.14495 becomes 0.1450
    // and then 15.
    struct Case {
        const char* what;
        double amount;
        qint64 cents;
    };
    const Case cases[] = {
        {"a double just below 0.145", 0.145, 15},
        {"10 % VAT on 1.45", 1.45 * 10 / 100, 15},
        {"a double just below 1.005", 1.005, 101},
        {"a double just below 2.675", 2.675, 268},
        {"exactly half a cent", 0.125, 13},
        {"half a cent below zero", -0.125, -13},
        {"a double just above -0.145", -0.145, -15},
        {"just under half a cent", 0.1449, 14},
        {"money has four decimals: 0.14495 is held as 0.1450", 0.14495, 15},
        {"5 minutes at 1.00 an hour", 5 * 1.00 / 60, 8},
        {"less than half a cent", 0.004, 0},
        {"less than half a cent below zero", -0.004, 0},
        {"a sum that is not quite 0.30", 0.1 + 0.2, 30},
        {"whole amounts", 12.00, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // toCents, negatives included: -0.125 gives -13, while -0.004 gives 0.
        EXPECT_EQ(toCents(c.amount), c.cents);
        // The rounded amount is that many cents exactly, as it is stored.
        EXPECT_EQ(toCurrency(roundCents(c.amount)), c.cents * 100);
        EXPECT_EQ(toCents(roundCents(c.amount)), c.cents) << "rounding twice changes nothing";
    }
}

} // namespace
