/*
 * Checks the session price rules and their helpers against a fixture built on a fake clock and a
 * temporary home that holds the registry and the data ini file. Each test adjusts PriceSettings,
 * writes discount tables into the ini when it needs them, sets the clock, opens sessions whose
 * start lies a given number of seconds before that clock, and reads the result of CalcPrice
 * through a PricingContext. Rounding, recalculation, rate updates, the discount-table file and its
 * locale keys, the cost record sent to the PC, USB charges and money texts are checked directly.
 */
#include "fake_client_owner.h"
#include "net/cafe_record.h"
#include "platform/datetime.h"
#include "platform/ini_file.h"
#include "sessions/price_format.h"
#include "sessions/pricing.h"
#include "sessions/vorn_clients.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

using namespace lanora;
using namespace lanora::sessions;
using enum net::TAccountType;
using platform::encodeDate;
using platform::encodeTime;
using enum net::TClientState;

namespace {

// A Saturday. Not a global constant: the date helpers' epoch may not be set up before it.
platform::TDateTime saturday() {
    return encodeDate(2026, 12, 12);
}

// Members are built in declaration order, so home must come before registry and iniPath, and
// iniPath before discounts and tariffs, which both read that one file. Tests change settings in
// place, and each later price call sees the change.
class PricingTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakeClientOwner owner;
    TVornClients list{owner};
    platform::Registry registry{home.file(platform::files::Registry)};
    QString iniPath = home.file(platform::files::DataIni);
    DiscountTables discounts{iniPath, QLocale::c()};
    Tariffs tariffs{registry, iniPath, QLocale::c()};
    // The worked example's server: 3.00 an hour, at least 1.00, in steps of 0.25.
    PriceSettings settings{.HourPrice = 3.00, .MinimalCost = 1.00, .RoundBy = 0.25};

    // Only the time of day varies: the date stays saturday(), so the weekday table sees Saturday
    // unless a test sets the clock itself.
    void at(int hour, int minute) {
        owner.clockValue.set(saturday() + encodeTime(hour, minute, 0));
    }

    // A session of the given kind that has run for `seconds` up to now.
    TVornClient& session(TAccountType type, qint64 seconds, double hourPrice = 3.00) {
        // Host names come from the list size (PC1, PC2, and so on), so each session a test opens
        // gets its own entry.
        TVornClient& c = *list.Add(QStringLiteral("PC%1").arg(list.Count() + 1));
        c.setAccountType(type);
        c.setPaymentType(net::TPaymentType::ptPlayPay);
        c.setHourPrice(hourPrice);
        // TDateTime counts days, so seconds are scaled by OneSecond; 600 seconds puts the start
        // ten minutes before the clock.
        c.setStartTime(owner.clockValue.now() - double(seconds) * platform::OneSecond);
        c.setStatus(csRunning);
        return c;
    }

    double price(TVornClient& c) {
        // A fresh context per call means a field of settings changed between two prices of the
        // same session, such as RoundBy in the hour-table test, takes effect on the next call.
        return CalcPrice(c, PricingContext{settings, discounts, tariffs, owner.clockValue});
    }

    void writeIni(const QByteArray& text) {
        QDir().mkpath(QFileInfo(iniPath).absolutePath());
        QFile f(iniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // Without the reload the tables keep what they read before. The write replaces the whole
        // file, so entries from an earlier call are dropped.
        discounts.reload();
    }
};

// At 3.00 an hour, 600 seconds cost 0.50 and 2850 seconds (47.5 minutes) cost 2.375. The minimum
// and the 0.25 step act on a running session, while a session already at the lock screen is
// charged its plain 0.50.
TEST_F(PricingTest, WorkedExample) {
    struct Case {
        qint64 usedSec;
        net::TClientState status;
        double price;
    };
    const Case cases[] = {
        {600, csRunning, 1.00},  // 0.50 is below the minimum
        {2850, csRunning, 2.50}, // 2.375 rounded up to the step
        {600, csFree, 0.50},     // at the lock screen the minimum no longer applies
        {0, csRunning, 1.00},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.usedSec << " s in state " << int(k.status));
        TVornClient& c = session(atAnonymous, k.usedSec);
        c.setStatus(k.status);
        EXPECT_DOUBLE_EQ(price(c), k.price);
    }
}

TEST_F(PricingTest, RoundItRoundsUpWithAFourDecimalTolerance) {
    struct Case {
        double value, step, result;
    };
    const Case cases[] = {
        {1.50, 0.50, 1.50},  {1.5001, 0.50, 2.00}, {1.50004, 0.50, 1.50},  {1.50005, 0.50, 2.00},
        {2.375, 0.25, 2.50}, {0.01, 1.00, 1.00},   {0.30, 0.10, 0.30},     {0.70, 0.10, 0.70},
        {7.00, 0.25, 7.00},  {0.00, 0.25, 0.00},   {2.3456, 0.00, 2.3456}, {-2.375, 0.25, -2.25},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.value << " by " << k.step);
        EXPECT_NEAR(RoundIt(k.value, k.step), k.result, 1e-9);
    }
}

// The 150-minute session up to 14:20 is split into two whole hours laid back from the current hour
// and a 30-minute remainder. The whole hours are charged at the 13:00 and 12:00 percents (3.00 and
// 2.40), and the remainder at the current 14:00 percent (1.50). The keys are written out of order,
// so the lookup goes by key.
TEST_F(PricingTest, HourOfDayTableLaysTheTimeBackwardsFromNow) {
    writeIni("[PricingByTime]\r\n13:00=0\r\n12:00=20\r\n14:00=0\r\n");
    settings.PriceByTime = true;
    at(14, 20);
    TVornClient& c = session(atAnonymous, 150 * 60);
    // With the fixture's 0.25 step, 6.90 goes up to 7.00. With the step at zero it stays 6.90.
    EXPECT_DOUBLE_EQ(price(c), 7.00); // 3.00 + 2.40 + 1.50 = 6.90, rounded
    settings.RoundBy = 0;
    EXPECT_NEAR(price(c), 6.90, 1e-9);

    // The started hour's minutes carry the current hour's percent.
    writeIni("[PricingByTime]\r\n14:00=50\r\n");
    // The file now holds only 14:00=50, so a 40-minute session, less than a whole hour, is all
    // remainder: 2.00 less the current hour's 50%, which happens to equal the 1.00 minimum.
    TVornClient& shortOne = session(atAnonymous, 40 * 60);
    EXPECT_NEAR(price(shortOne), 1.00, 1e-9); // 2.00 less half
}

// At 00:30 the hours before the current one are 23:00 and 22:00, so the walk back must cross into
// the previous day's keys.
TEST_F(PricingTest, HourOfDayTableWrapsAtMidnight) {
    writeIni("[PricingByTime]\r\n23:00=50\r\n22:00=10\r\n00:00=20\r\n");
    settings.PriceByTime = true;
    settings.RoundBy = 0;
    at(0, 30);
    // 23:00 and 22:00 for the whole hours, the current hour for the last 30 minutes.
    EXPECT_NEAR(price(session(atAnonymous, 150 * 60)), 1.50 + 2.70 + 1.20, 1e-9);
    // Beyond a day the clock goes round again: 23:00 and 22:00 are met twice, 00:00 once.
    EXPECT_NEAR(price(session(atAnonymous, 30 * 3600)), 30 * 3.00 - 2 * 1.50 - 2 * 0.30 - 0.60,
                1e-9);
}

// Both tables give 50%, and the loop turns on one at a time. A running hour costs 1.50 under
// either table, by the 13:00 entry or by Saturday. The same session back at the lock screen costs
// the full 3.00.
TEST_F(PricingTest, TablesApplyOnlyWhileTheSessionRuns) {
    writeIni("[PricingByTime]\r\n13:00=50\r\n[PricingByDay]\r\nSaturday=50\r\n");
    settings.RoundBy = 0;
    settings.MinimalCost = 0;
    at(14, 0);
    for (bool byTime : {false, true}) {
        settings.PriceByTime = byTime;
        settings.PriceByDay = !byTime;
        SCOPED_TRACE(byTime ? "by time" : "by day");
        TVornClient& c = session(atAnonymous, 3600);
        EXPECT_NEAR(price(c), 1.50, 1e-9);
        c.setStatus(csFree);
        EXPECT_NEAR(price(c), 3.00, 1e-9);
    }
}

// Each case is one hour at 10:00 on a different day. Saturday matches the lower-case key at 25%
// (2.25) and Sunday gets 50% (1.50). Monday's -40 leaves the plain 3.00 instead of raising it, and
// Tuesday, with no key, also costs 3.00.
TEST_F(PricingTest, WeekdayDiscountIsTodays) {
    writeIni("[PricingByDay]\r\nsaturday=25\r\nSunday=50\r\nMonday=-40\r\n");
    settings.PriceByDay = true;
    settings.RoundBy = 0;
    struct Case {
        platform::TDateTime day;
        double price;
    };
    const Case cases[] = {
        {saturday(), 2.25}, {saturday() + 1, 1.50}, {saturday() + 2, 3.00}, {saturday() + 3, 3.00}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "day " << k.day);
        owner.clockValue.set(k.day + encodeTime(10, 0, 0));
        EXPECT_NEAR(price(session(atAnonymous, 3600)), k.price, 1e-9);
    }
}

// No ini is written, so every table percent is zero, and a 40-minute session at 3.00 costs 2.00.
// Its own 10% discount brings it to 1.80 only while both table flags are off; either flag alone
// drops the discount.
TEST_F(PricingTest, SessionDiscountOnlyWithoutTables) {
    settings.RoundBy = 0;
    settings.MinimalCost = 0;
    struct Case {
        bool byTime, byDay;
        double price;
    };
    const Case cases[] = {
        {false, false, 1.80}, {true, false, 2.00}, {false, true, 2.00}, {true, true, 2.00}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.byTime << k.byDay);
        settings.PriceByTime = k.byTime;
        settings.PriceByDay = k.byDay;
        TVornClient& c = session(atAnonymous, 40 * 60);
        c.setDiscount(10);
        EXPECT_NEAR(price(c), k.price, 1e-9);
        c.setStatus(csFree); // stopped: the table is off, the discount still is not taken
        EXPECT_NEAR(price(c), k.price, 1e-9);
    }
}

// Ten minutes cost 1.00 at the server's 6.00, 0.50 at a client rate of 3.00 and 1.50 at 9.00. A
// zero client rate falls back to the server rate for anonymous and limited sessions, but not for
// members or custom tariffs. Members skip the minimum, and prepaid kinds, atNull and a member
// paying in advance cost nothing.
TEST_F(PricingTest, RateAndMinimumByAccount) {
    settings.HourPrice = 6.00;
    struct Case {
        TAccountType type;
        net::TPaymentType payment;
        double clientRate;
        double price; // after 10 minutes, minimum 1.00, step 0.25
    };
    using enum net::TPaymentType;
    const Case cases[] = {
        {atAnonymous, ptPlayPay, 0, 1.00},     // the server's rate: 1.00
        {atAnonymous, ptPlayPay, 3.00, 1.00},  // minimum
        {atAnonLimited, ptPlayPay, 0, 1.00},   // the server's rate
        {atGame, ptPlayPay, 9.00, 1.50},       //
        {atMember, ptPlayPay, 0, 0},           // a free member: no fall-back, no minimum
        {atMember, ptPlayPay, 3.00, 0.50},     // no minimum for members
        {atMember, ptPrepaid, 3.00, 0},        // paid in advance
        {atCustom, ptPlayPay, 0, 1.00},        // the tariff's own rate, then the minimum
        {atPrePaid, ptPlayPay, 3.00, 0},       //
        {atPrePaidGame, ptPlayPay, 3.00, 0},   //
        {atCustomPrepaid, ptPlayPay, 3.00, 0}, //
        {atNull, ptPlayPay, 3.00, 0},          //
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.type) << "/" << int(k.payment));
        TVornClient& c = session(k.type, 600, k.clientRate);
        c.setPaymentType(k.payment);
        EXPECT_DOUBLE_EQ(price(c), k.price);
    }
    // Without a minimum the fall-backs can be told apart: the custom tariff with no rate costs 0,
    // while the anonymous session takes 6.00 an hour and costs 1.00.
    settings.MinimalCost = 0;
    EXPECT_DOUBLE_EQ(price(session(atCustom, 600, 0)), 0);
    EXPECT_DOUBLE_EQ(price(session(atAnonymous, 600, 0)), 1.00);
}

// With packages of 30 minutes for 1.00 and 60 minutes for 1.80, a session costs the smallest
// package that covers it, and past the largest one it keeps that price (200 minutes still cost
// 1.80). The 5.00 minimum, the whole-unit step and the 50% discount would each change these
// results if they acted.
TEST_F(PricingTest, PlayAndPayPackagesReplaceTheHourlyPrice) {
    ASSERT_TRUE(tariffs.AddPostpaid(60, 0, 1.80));
    ASSERT_TRUE(tariffs.AddPostpaid(30, 0, 1.00));
    settings.DefaultPlaypay = true;
    settings.MinimalCost = 5.00; // neither minimum nor rounding nor discount apply
    settings.RoundBy = 1.00;
    for (auto [minutes, cost] : {std::pair{0, 1.00}, {30, 1.00}, {31, 1.80}, {200, 1.80}}) {
        SCOPED_TRACE(minutes);
        TVornClient& c = session(atAnonymous, minutes * 60);
        c.setDiscount(50);
        EXPECT_DOUBLE_EQ(price(c), cost);
    }
    // A custom tariff keeps its hourly rate.
    EXPECT_DOUBLE_EQ(price(session(atCustom, 3600, 3.00)), 5.00);
    TVornClient& paid = session(atAnonymous, 600);
    paid.setPaymentDone(true);
    EXPECT_DOUBLE_EQ(price(paid), 0);
}

// Both sessions ran 47.5 minutes and hold a stale 4.00. RecalcPrice replaces the open session's
// price with the calculated 2.50 (2.375 rounded by 0.25) and leaves the prepaid one untouched.
TEST_F(PricingTest, RecalcLeavesSessionsBoughtInAdvanceAlone) {
    const PricingContext context{settings, discounts, tariffs, owner.clockValue};
    TVornClient& prepaid = session(atPrePaid, 2850);
    prepaid.setPrice(4.00);
    TVornClient& open = session(atAnonymous, 2850);
    open.setPrice(4.00);
    RecalcPrice(prepaid, context);
    RecalcPrice(open, context);
    EXPECT_DOUBLE_EQ(prepaid.Price(), 4.00);
    EXPECT_DOUBLE_EQ(open.Price(), 2.50);
}

// The hour price reaches only running anonymous and limited sessions, and the game price reaches
// only the game session. The custom rate and the stopped session keep what they had.
TEST_F(PricingTest, NewRatesReachRunningSessionsOfTheirKind) {
    TVornClient& anonymous = session(atAnonymous, 60);
    TVornClient& limited = session(atAnonLimited, 60);
    TVornClient& game = session(atGame, 60, 5.00);
    TVornClient& custom = session(atCustom, 60, 7.00);
    TVornClient& stopped = session(atAnonymous, 60);
    stopped.setStatus(csFree);

    SetRunningHourPrice(list, 4.00);
    EXPECT_EQ(anonymous.HourPrice(), 4.00);
    EXPECT_EQ(limited.HourPrice(), 4.00);
    EXPECT_EQ(game.HourPrice(), 5.00);
    EXPECT_EQ(custom.HourPrice(), 7.00);
    EXPECT_EQ(stopped.HourPrice(), 3.00);

    SetRunningGamePrice(list, 6.00);
    EXPECT_EQ(game.HourPrice(), 6.00);
    EXPECT_EQ(anonymous.HourPrice(), 4.00);
    EXPECT_EQ(custom.HourPrice(), 7.00);
}

// Until the file exists every hour and day reads 0. A value that is not a whole number also reads
// 0, and an hour key covers its whole hour up to 09:59:59.
TEST_F(PricingTest, DiscountTableFile) {
    // Missing file: all zero.
    for (int h = 0; h < 24; ++h)
        EXPECT_EQ(discounts.HourDiscount(encodeTime(h, 30, 0)), 0);
    EXPECT_EQ(discounts.DayDiscount(saturday()), 0);

    writeIni("[Pricing]\r\nNet=2.5\r\n[PricingByTime]\r\n08:00=x\r\n09:00=15\r\n");
    EXPECT_EQ(discounts.HourDiscount(encodeTime(8, 0, 0)), 0); // not a whole number
    EXPECT_EQ(discounts.HourDiscount(encodeTime(9, 59, 59)), 15);

    // A write is seen at once and keeps what else the file holds.
    EXPECT_TRUE(discounts.WriteDiscount(QStringLiteral("  Saturday "), 30, false));
    EXPECT_TRUE(discounts.WriteDiscount(QStringLiteral("09:00"), 40, true));
    // The day lookup uses only the date, so 23:00 on Saturday still gets 30.
    EXPECT_EQ(discounts.DayDiscount(saturday() + encodeTime(23, 0, 0)), 30);
    EXPECT_EQ(discounts.DayDiscount(saturday() + 1), 0);
    EXPECT_EQ(discounts.HourDiscount(encodeTime(9, 0, 0)), 40);
    EXPECT_FALSE(discounts.WriteDiscount(QStringLiteral("  "), 10, true));

    // Reading the file directly shows that the writes kept the unrelated Pricing section and
    // stored the trimmed day key.
    const platform::IniFile ini(iniPath);
    EXPECT_EQ(ini.readString(QStringLiteral("Pricing"), QStringLiteral("Net")),
              QStringLiteral("2.5"));
    EXPECT_EQ(ini.readInteger(DiscountTables::ByDaySection, QStringLiteral("Saturday")), 30);
    EXPECT_EQ(ini.keys(DiscountTables::ByTimeSection).size(), 2);
}

// Keys take the locale's time separator and day names, with 6 for Saturday and 7 for Sunday. A
// file written with Finnish keys is read by a Finnish table, while the C-locale fixture, reloaded
// by writeIni, finds nothing under its own keys.
TEST_F(PricingTest, KeysFollowTheLocale) {
    const DiscountTables c(iniPath, QLocale::c());
    EXPECT_EQ(c.hourKey(8), QStringLiteral("08:00"));
    EXPECT_EQ(c.dayKey(7), QStringLiteral("Sunday"));
    const DiscountTables finnish(iniPath, QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(finnish.hourKey(8), QStringLiteral("08.00"));
    EXPECT_EQ(finnish.dayKey(6), QStringLiteral("lauantai"));
    writeIni("[PricingByTime]\r\n08.00=10\r\n[PricingByDay]\r\nlauantai=5\r\n");
    DiscountTables reread(iniPath, QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(reread.HourDiscount(encodeTime(8, 10, 0)), 10);
    EXPECT_EQ(reread.DayDiscount(saturday()), 5);
    EXPECT_EQ(discounts.HourDiscount(encodeTime(8, 10, 0)), 0);
}

// SessionCost adds the cafeteria amount to the price (2.50 + 1.25 = 3.75), and putOnlineCost
// stores it as an eight-byte double at the start of the record, leaving every later byte zero.
TEST_F(PricingTest, CostSentToThePc) {
    TVornClient& c = session(atAnonymous, 60);
    c.setPrice(2.50);
    c.setCafeteria(1.25);
    net::TCafeRecord data{};
    net::putOnlineCost(data, SessionCost(c));
    double sent = 0;
    std::memcpy(&sent, data.data(), sizeof sent);
    EXPECT_EQ(sent, 3.75); // little-endian, as on the machine the tests run on
    EXPECT_TRUE(std::all_of(data.begin() + 8, data.end(), [](char b) { return b == 0; }));
}

// The unit picks the quantity priced: 0 prices per MiB, 1 per GiB (512 MiB at 2.00 costs 1.00) and
// 2 per TiB. A nonzero round lifts 0.15 to 0.25, and a zero or negative byte count costs nothing.
TEST_F(PricingTest, UsbPrice) {
    constexpr qint64 MiB = 1024 * 1024;
    struct Case {
        qint64 bytes;
        double price;
        int unit;
        double round;
        double result;
    };
    const Case cases[] = {
        {512 * MiB, 2.00, 1, 0, 1.00},
        {MiB, 0.10, 0, 0, 0.10},
        {3 * MiB / 2, 0.10, 0, 0.25, 0.25},
        {1024 * 1024 * MiB, 5.00, 2, 0, 5.00},
        {0, 2.00, 0, 0, 0},
        {-MiB, 2.00, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bytes << " bytes, unit " << k.unit);
        EXPECT_NEAR(UsbPrice(k.bytes, {true, k.price, k.unit, k.round}), k.result, 1e-12);
    }

    // The byte count sits little-endian at offset 502 of a full-size record. A report cut to 505
    // bytes keeps only its three lowest bytes.
    QByteArray report(net::CafeRecordSize, '\0');
    const qint64 n = 0x0102030405060708;
    for (int i = 0; i < 8; ++i)
        report[502 + i] = char((n >> (8 * i)) & 0xFF);
    EXPECT_EQ(UsbReportBytes(report), n);
    EXPECT_EQ(UsbReportBytes(report.left(505)), 0x060708); // missing bytes read as zero
}

// At 1.00 per MiB, a 3 MiB report costs 3.00 and leaves the session's USB count at zero.
TEST_F(PricingTest, UsbReportsChargeOnlyRunningSessions) {
    constexpr qint64 MiB = 1024 * 1024;
    const UsbPricing on{true, 1.00, 0, 0};
    TVornClient& c = session(atAnonymous, 60);
    EXPECT_DOUBLE_EQ(ChargeUsbReport(c, 3 * MiB, on), 3.00);
    EXPECT_EQ(c.TotalUSBSize(), 0);

    // Not charged: nothing is counted either.
    EXPECT_EQ(ChargeUsbReport(c, MiB, {false, 1.00, 0, 0}), 0);
    EXPECT_EQ(ChargeUsbReport(c, MiB, {true, 0, 0, 0}), 0);
    c.setStatus(csFree);
    EXPECT_EQ(ChargeUsbReport(c, MiB, on), 0);
    EXPECT_EQ(c.TotalUSBSize(), 0);

    // A broken report neither lowers the count nor overflows it.
    c.setStatus(csRunning);
    c.setTotalUSBSize(MiB);
    // A negative report charges only the 1 MiB already counted, and a sum beyond qint64 still
    // gives a positive charge and clears the count.
    EXPECT_DOUBLE_EQ(ChargeUsbReport(c, -5 * MiB, on), 1.00);
    c.setTotalUSBSize(std::numeric_limits<qint64>::max() - 1);
    EXPECT_GT(ChargeUsbReport(c, std::numeric_limits<qint64>::max(), on), 0);
    EXPECT_EQ(c.TotalUSBSize(), 0);

    // SettleUsb charges the counted bytes and clears the count. When charging is off it charges
    // nothing but still clears the count.
    c.setTotalUSBSize(2 * MiB);
    EXPECT_DOUBLE_EQ(SettleUsb(c, on), 2.00);
    EXPECT_EQ(c.TotalUSBSize(), 0);
    c.setTotalUSBSize(2 * MiB);
    EXPECT_DOUBLE_EQ(SettleUsb(c, {false, 1.00, 0, 0}), 0);
    EXPECT_EQ(c.TotalUSBSize(), 0);
}

// The currency fields are symbol, format, thousands separator and decimal separator. Formats 0 to
// 3 put the symbol before or after the amount, without or with a space, and 4 gives just 0.
// Amounts are grouped and shown with two decimals: 2.675 rounds up to 2.68, 999.999 becomes
// 1,000.00, and -0.001 shows without a sign.
TEST_F(PricingTest, PriceTexts) {
    net::TCurrencyInfo dollar{QStringLiteral("$"), 0, QLatin1Char(','), QLatin1Char('.')};
    struct Case {
        double amount;
        quint8 format;
        const char* text;
    };
    const Case cases[] = {
        {2.5, 0, "$2.50"},         {2.5, 1, "2.50$"},    {2.5, 2, "$ 2.50"},
        {2.5, 3, "2.50 $"},        {2.5, 4, "0"},        {1234567.891, 0, "$1,234,567.89"},
        {999.999, 0, "$1,000.00"}, {2.675, 0, "$2.68"},  {0, 0, "$0.00"},
        {-12.5, 3, "-12.50 $"},    {-0.001, 0, "$0.00"}, {100, 0, "$100.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        dollar.Format = k.format;
        EXPECT_EQ(FormatMoney(k.amount, dollar), QString::fromLatin1(k.text));
    }
    const net::TCurrencyInfo euro{QStringLiteral("EUR"), 3, QLatin1Char('.'), QLatin1Char(',')};
    EXPECT_EQ(FormatMoney(1234.5, euro), QStringLiteral("1.234,50 EUR"));

    // A zero cafeteria amount shows as a bare 0 with no symbol.
    TVornClient& c = session(atAnonymous, 60);
    c.setPrice(3.5);
    EXPECT_EQ(FormatPrice(c, euro), QStringLiteral("3,50 EUR"));
    EXPECT_EQ(FormatCafeteria(c, euro), QStringLiteral("0"));
    c.setCafeteria(0.75);
    EXPECT_EQ(FormatCafeteria(c, euro), QStringLiteral("0,75 EUR"));
}

} // namespace
