// The computations of the time-limited login and add-time dialogs, without a window.

#include "desk/members.h"
#include "desk/time_dialogs.h"

#include "platform/money.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using platform::toCurrency;

namespace {

PrepaidForm prepaid(net::TAccountType type, double minimal, double roundBy, double dayPercent = 0) {
    PrepaidForm form;
    form.FType = type;
    form.HourPrice = 2.00;
    form.GamePrice = 3.00;
    form.FHourPrice = 6.00;
    form.MinimalCost = minimal;
    form.RoundBy = roundBy;
    form.FEkDiscount = dayPercent;
    return form;
}

TEST(PrepaidForm, PriceOfMinutesByKindMinimumRoundingAndDayPercent) {
    struct Case {
        net::TAccountType type;
        qint64 minutes;
        double minimal, roundBy, dayPercent;
        double price;
    };
    const Case cases[] = {
        {net::atPrePaid, 45, 2.00, 0, 0, 2.00},    // 1.50 is below the minimum
        {net::atPrePaid, 45, 1.00, 0.25, 0, 1.50}, // already on the step
        {net::atPrePaid, 50, 1.00, 0.25, 0, 1.75}, // 1.6667 rounded up
        {net::atPrePaid, 60, 0, 0, 10, 1.80},      // today's percentage off
        {net::atPrePaid, 60, 1.90, 0, 10, 1.90},   // the minimum after the percentage
        {net::atAnonLimited, 30, 0, 0, 0, 1.00},   // play and pay at the hourly price
        {net::atPrePaidGame, 30, 0, 0, 0, 1.50},   // game price
        {net::atCustomPrepaid, 30, 0, 0, 0, 3.00}, // the tariff's price
        {net::atPrePaid, -30, 0.50, 0, 0, 0.50},   // negative minutes count as none
        {net::atPrePaid, 0, 0, 0.25, 0, 0},        // nothing costs nothing without a minimum
        {net::atAnonymous, 60, 0.50, 0, 0, 0.50},  // no rate of its own: the minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", " << c.minutes << " min");
        const PrepaidForm form = prepaid(c.type, c.minimal, c.roundBy, c.dayPercent);
        EXPECT_EQ(toCurrency(form.priceFor(c.minutes)), toCurrency(c.price));
    }
}

TEST(PrepaidForm, MinutesForAnAmountLeaveTheEditAloneWhenMinutesAreFree) {
    struct Case {
        net::TAccountType type;
        double hourPrice, dayPercent, amount;
        std::optional<qint64> minutes;
    };
    const Case cases[] = {
        {net::atPrePaid, 2.00, 0, 1.50, 45},
        {net::atPrePaid, 2.00, 0, 1.49, 44},        // whole minutes only, never rounded up
        {net::atPrePaid, 2.00, 10, 1.80, 60},       // the rate less today's percentage
        {net::atPrePaid, 2.10, 0, 0.70, 20},        // a quotient of 19.999999... is 20
        {net::atPrePaid, 0, 0, 5.00, std::nullopt}, // a free minute: nothing to divide by
        {net::atPrePaid, 2.00, 100, 5.00, std::nullopt},
        {net::atAnonymous, 2.00, 0, 5.00, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " at " << c.hourPrice);
        PrepaidForm form = prepaid(c.type, 0, 0, c.dayPercent);
        form.HourPrice = c.hourPrice;
        EXPECT_EQ(form.minutesFor(c.amount), c.minutes);
    }
}

TEST(PrepaidForm, PlayAndPayHasItsOwnHeaderAndNoAutoCalculate) {
    EXPECT_EQ(prepaid(net::atAnonLimited, 0, 0).header(), QStringLiteral("Play and Pay"));
    EXPECT_FALSE(prepaid(net::atAnonLimited, 0, 0).autoCalculateShown());
    EXPECT_EQ(prepaid(net::atPrePaid, 0, 0).header(), QStringLiteral("Prepaid"));
    EXPECT_TRUE(prepaid(net::atPrePaid, 0, 0).autoCalculateShown());
}

TEST(TimeAnswer, APackageGivesItsMinutesWithTheBonusAndItsCost) {
    const TimeAnswer answer = TimeAnswer::fromPackage({60, 15, 4.50});
    EXPECT_EQ(answer.minutes, 75);
    EXPECT_DOUBLE_EQ(answer.amount, 4.50);
    EXPECT_DOUBLE_EQ(answer.total, 4.50);
    EXPECT_EQ(answer.pricingType, net::poCustom);
    ASSERT_TRUE(answer.package);
    EXPECT_EQ(answer.package->Time, 60);
}

AddTimeForm addTime(double hourly, double discount, double dayPercent, double roundBy) {
    AddTimeForm form;
    form.FType = net::atPrePaid;
    form.FHourly = hourly;
    form.FDiscount = discount;
    form.FEkDiscount = dayPercent;
    form.RoundBy = roundBy;
    return form;
}

TEST(AddTimeForm, TotalIsRoundedBeforeTheDiscountsAndHasNoMinimum) {
    struct Case {
        qint64 minutes;
        double hourly, discount, dayPercent, roundBy;
        double total;
    };
    const Case cases[] = {
        {30, 2.00, 0, 0, 0, 1.00},     {30, 2.00, 20, 0, 0, 0.80},
        {30, 2.00, 20, 50, 0, 0.40},   // both percentages, one after the other
        {50, 2.00, 0, 0, 0.25, 1.75},  // 1.6667 rounded up
        {50, 2.00, 20, 0, 0.25, 1.40}, // rounded first, then the discount: 1.75 less 20 %
        {1, 2.00, 0, 0, 0, 0.03},      // no minimum cost here; in cents, as shown
        {5, 1.00, 0, 0, 0, 0.08},      // 0.0833: what is shown is what is booked
        {3, 2.90, 0, 0, 0, 0.15},      // 0.145 is half a cent: away from zero
        {-30, 2.00, 0, 0, 0, -1.00},   // taking time away gives money back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minutes << " min, discount " << c.discount);
        const AddTimeForm form = addTime(c.hourly, c.discount, c.dayPercent, c.roundBy);
        EXPECT_EQ(toCurrency(form.totalFor(c.minutes)), toCurrency(c.total));
    }
}

// "+ / -" on the Members page prices by the member's pricing option and discount.
TEST(AddTimeForm, AMembersTimeIsPricedByItsPricingOption) {
    struct Case {
        int priceType;
        double memberPrice, discount;
        double total; // for 60 minutes at a server price of 6.00
    } cases[] = {
        {net::poStandard, 3, 0, 6.00}, {net::poStandard, 3, 50, 3.00}, {net::poMember, 3, 0, 3.00},
        {net::poMember, 3, 10, 2.70},  {net::poFree, 3, 0, 0},         {net::poCustom, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "price type " << c.priceType);
        Member m;
        m.PriceType = c.priceType;
        m.MemberPrice = c.memberPrice;
        m.Discount = c.discount;
        const AddTimeForm form = memberAddTimeForm(m, 6, 0, 0);
        EXPECT_EQ(toCurrency(form.totalFor(60)), toCurrency(c.total));
        EXPECT_EQ(form.usesPackages(), c.priceType == net::poCustom);
    }
}

TEST(AddTimeForm, MinutesForAnAmountUndoTheDiscounts) {
    struct Case {
        double hourly, discount, dayPercent, amount;
        std::optional<qint64> minutes;
    };
    const Case cases[] = {
        {2.00, 0, 0, 1.00, 30},
        {2.00, 20, 0, 0.80, 30},
        {2.00, 20, 50, 0.40, 30},
        {0, 0, 0, 1.00, std::nullopt},
        {2.00, 100, 0, 1.00, std::nullopt}, // every minute free
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " with " << c.discount << " %");
        EXPECT_EQ(addTime(c.hourly, c.discount, c.dayPercent, 0).minutesFor(c.amount), c.minutes);
    }
}

TEST(AddTimeForm, MinTimeRefusesOnlyNonNegativeMinutesBelowIt) {
    AddTimeForm form = addTime(2, 0, 0, 0);
    form.MinTime = 40;
    EXPECT_TRUE(form.belowMinTime(0));
    EXPECT_TRUE(form.belowMinTime(39));
    EXPECT_FALSE(form.belowMinTime(40));
    EXPECT_FALSE(form.belowMinTime(-10)); // removing time is allowed
    form.FType = net::atAnonLimited;
    EXPECT_FALSE(form.amountEditable());
}

TEST(AddTimeForm, DebtIsTheTotalLessTheAmountTaken) {
    TimeAnswer answer;
    answer.total = 3.00;
    answer.amount = 2.25;
    EXPECT_EQ(toCurrency(AddTimeForm::debt(answer)), toCurrency(0.75));
}

} // namespace
