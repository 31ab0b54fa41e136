/*
 * Turns minutes into money and money back into minutes for the prepaid login and add-time dialogs.
 * The factories fill a PrepaidForm or AddTimeForm from the server settings, today's weekday
 * percentage and the session or member, and the forms do the arithmetic with lessPercent and
 * wholeMinutes. The two forms apply percentages and rounding in different orders.
 */
#include "desk/time_dialogs.h"

#include "desk/members.h"
#include "desk/server_runtime.h"
#include "platform/money.h"
#include "sessions/pricing.h"
#include "sessions/vorn_client.h"

#include <cmath>

namespace lanora::desk {

using namespace net; // account and pricing types

namespace {

// Takes a percentage off: 10 less 15 gives 8.5, and 100 gives 0.
double lessPercent(double value, double percent) {
    return value - value * percent / 100.0;
}

// Whole minutes an amount buys at a per-minute rate; empty when a minute costs nothing.
std::optional<qint64> wholeMinutes(double amount, double rate) {
    if (!(rate > 0) || !std::isfinite(amount))
        return std::nullopt;
    // 0.70 at 2.10 an hour is 20 minutes, though the quotient comes out as 19.999999...:
    // a shortfall far below what money is kept to does not cost the customer a minute.
    const double minutes = amount / rate;
    // The nudge follows the sign, so a negative amount truncates toward zero the same way: -0.35
    // at 0.035 a minute gives -10.
    return qint64(std::trunc(minutes + std::copysign(1e-6, minutes)));
}

} // namespace

TimeAnswer TimeAnswer::fromPackage(const sessions::TPrepaid& package) {
    TimeAnswer answer;
    // Widened to 64 bits before the bonus is added.
    answer.minutes = qint64(package.Time) + package.Bonus;
    answer.amount = package.Cost;
    answer.total = package.Cost;
    answer.pricingType = poCustom;
    answer.package = package;
    return answer;
}

QString PrepaidForm::header() const {
    return playAndPay() ? timetexts::PlayPayHeader : timetexts::PrepaidHeader;
}

double PrepaidForm::ratePerMinute() const {
    // atAnonLimited prices at the hourly setting, as atPrePaid does; a type not listed costs
    // nothing per minute, which leaves minutesFor empty.
    switch (FType) {
    case atPrePaid:
    case atAnonLimited:
        return HourPrice / 60.0;
    case atPrePaidGame:
        return GamePrice / 60.0;
    case atCustomPrepaid:
        return FHourPrice / 60.0;
    default:
        return 0;
    }
}

double PrepaidForm::priceFor(qint64 minutes) const {
    // 45 minutes at 3.00 an hour is 2.25, and less 10% it is 2.025; with MinimalCost 2.50 the
    // price becomes 2.50 and RoundBy is skipped.
    double price = ratePerMinute() * double(qMax<qint64>(minutes, 0));
    if (FEkDiscount > 0)
        price = lessPercent(price, FEkDiscount);
    if (price < MinimalCost)
        price = MinimalCost;
    else if (RoundBy > 0)
        price = sessions::RoundIt(price, RoundBy);
    return platform::roundCents(price);
}

std::optional<qint64> PrepaidForm::minutesFor(double amount) const {
    // Only the rate and today's percentage are inverted; MinimalCost and RoundBy are not undone.
    return wholeMinutes(amount, lessPercent(ratePerMinute(), FEkDiscount));
}

double AddTimeForm::totalFor(qint64 minutes) const {
    // Rounding comes before the discounts, unlike priceFor: with RoundBy 0, 90 minutes at 2.00 an
    // hour is 3.00, less 20% is 2.40, and less 10% is 2.16.
    double total = double(minutes) * FHourly / 60.0;
    if (RoundBy > 0)
        total = sessions::RoundIt(total, RoundBy);
    total = lessPercent(total, FDiscount);
    if (FEkDiscount > 0)
        total = lessPercent(total, FEkDiscount);
    return platform::roundCents(total);
}

std::optional<qint64> AddTimeForm::minutesFor(double amount) const {
    // A full discount makes every minute free: no amount tells how many were meant.
    if (FDiscount >= 100)
        return std::nullopt;
    const double rate = lessPercent(FHourly / 60.0, FEkDiscount);
    // The session discount is taken back off the amount before dividing by the rate less today's
    // percentage: 2.16 with 20% gives 2.70, and 2.70 at 0.03 a minute is 90 minutes.
    return wholeMinutes(amount * 100.0 / (100.0 - FDiscount), rate);
}

double dayPercent(ServerRuntime& rt) {
    if (!rt.settingsStore().server().PriceByDay)
        return 0;
    return rt.discounts().DayDiscount(rt.clock().now());
}

PrepaidForm prepaidForm(ServerRuntime& rt, TAccountType type) {
    const settings::ServerSettings& s = rt.settingsStore().server();
    PrepaidForm form;
    form.FType = type;
    form.HourPrice = s.HourPrice;
    form.GamePrice = s.GamePrice;
    form.MinimalCost = s.MinimalCost;
    form.RoundBy = s.RoundBy;
    if (type == atPrePaid)
        form.FPricingType = s.DefaultPrepaid ? poCustom : poStandard;
    if (type == atPrePaid || type == atPrePaidGame)
        form.FEkDiscount = dayPercent(rt);
    return form;
}

PrepaidForm prepaidForm(ServerRuntime& rt, const sessions::CustomTariff& tariff) {
    // The base call gives atCustomPrepaid no day percentage, so it is set here, and packages are
    // not offered.
    PrepaidForm form = prepaidForm(rt, atCustomPrepaid);
    form.FPricingType = poStandard;
    form.FHourPrice = tariff.Price;
    form.FEkDiscount = dayPercent(rt);
    return form;
}

AddTimeForm addTimeForm(ServerRuntime& rt, sessions::TVornClient& client, int type,
                        bool showDialog) {
    AddTimeForm form;
    form.FType = client.AccountType();
    form.FPricingType = client.PricingType();
    form.FHourly = client.HourPrice();
    form.FDiscount = client.Discount();
    form.FEkDiscount = dayPercent(rt);
    form.RoundBy = rt.settingsStore().server().RoundBy;
    // MinTime stays 0 unless the dialog limits a session, so otherwise belowMinTime refuses no
    // entry.
    if ((type == 1 || type == 2) && showDialog)
        form.MinTime = client.UsedMinutes();
    return form;
}

AddTimeForm memberAddTimeForm(const Member& member, double serverHourPrice, double dayPercent,
                              double roundBy) {
    AddTimeForm form;
    form.FType = atMember;
    form.FPricingType = net::TPricingType(member.PriceType);
    form.FHourly = memberHourPrice(member.PriceType, serverHourPrice, member.MemberPrice);
    form.FDiscount = member.Discount;
    form.FEkDiscount = dayPercent;
    form.RoundBy = roundBy;
    return form;
}

} // namespace lanora::desk
