/*
 * Prices PC sessions and USB copying. CalcPrice picks an hourly rate from the client, the settings
 * or the play-pay tariff, prices the used time, then applies a discount, the minimum cost and
 * rounding. RecalcPrice stores the result for sessions not bought in advance. Other helpers push
 * new rates to running sessions, build the cost record for the PC, and turn a client's counted USB
 * bytes into charges.
 */
#include "sessions/pricing.h"

#include "net/cafe_record.h"
#include "net/wire.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lanora::sessions {

using enum net::TAccountType;
using enum net::TClientState;

namespace {

bool billedInAdvance(TAccountType type) {
    // A session with no account type counts as billed in advance, so it is priced 0 and
    // RecalcPrice leaves its stored price alone.
    return type == atNull || isPrepaidKind(type);
}

double lessPercent(double amount, double percent) {
    return amount - amount * percent / 100;
}

// Hour-of-day pricing lays the used time backwards from now: the last started hour's
// minutes fall in the current clock hour, each whole hour before them in the clock hour
// before that.
double priceByHourOfDay(qint64 usedMin, double rate, const PricingContext& context) {
    const platform::TDateTime now = context.clock.now();
    const int hourNow = hourOfDay(now);
    // For 150 used minutes at rate 6: two whole hours are priced at the two clock hours before
    // now, and the remaining 30 minutes cost 6/60*30 = 3 at the current hour's discount.
    const qint64 hours = usedMin / 60;
    const qint64 minutes = usedMin - 60 * hours;
    double sum = 0;
    for (qint64 k = 1; k <= hours; ++k) {
        // Sessions of a day and more wrap around the clock as often as they need.
        const int clockHour = int(((hourNow - k) % 24 + 24) % 24);
        const int p = context.discounts.HourDiscount(platform::encodeTime(clockHour, 0, 0));
        sum += p <= 0 ? rate : lessPercent(rate, p);
    }
    double rest = 0;
    if (minutes > 0) {
        rest = rate / 60 * double(minutes);
        const int p = context.discounts.HourDiscount(now);
        if (p > 0)
            rest = lessPercent(rest, p);
    }
    return sum + rest;
}

qint64 addCapped(qint64 a, qint64 b) {
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

} // namespace

double RoundIt(double Value, double Step) {
    if (Step == 0)
        return Value;
    // With Value 10.2 and Step 0.5, trunc(20.4)*0.5 = 10.0; 10.2 differs from it at four decimals,
    // so the result is 10.5.
    const double r = std::trunc(Value / Step) * Step;
    if (Value > r && platform::toCurrency(Value) != platform::toCurrency(r))
        return r + Step;
    return r;
}

double CalcPrice(TVornClient& client, const PricingContext& context) {
    const PriceSettings& s = context.settings;
    const qint64 usedMin = client.UsedMinutes();
    const qint64 usedSec = client.UsedSeconds();
    const TAccountType type = client.AccountType();
    if (billedInAdvance(type))
        return 0;
    if (type == atMember && client.PaymentType() == net::TPaymentType::ptPrepaid)
        return 0;

    double rate = client.HourPrice();
    if (type != atCustom) {
        // With play-pay on, every non-custom session skips time pricing, discounts, the minimum
        // cost and rounding.
        if (s.DefaultPlaypay)
            return context.tariffs.PlayPayPrice(client);
        if (rate == 0 && type != atMember)
            rate = s.HourPrice;
    }

    const bool running = client.Status() == csRunning;
    // A session that is not running, or any session when hour pricing is off, costs used seconds
    // times rate / 3600: 5400 s at 4 gives 6.
    double price = s.PriceByTime && running ? priceByHourOfDay(usedMin, rate, context)
                                            : double(usedSec) * rate / 3600;
    if (!s.PriceByTime && !s.PriceByDay)
        price = lessPercent(price, client.Discount());
    if (s.PriceByDay && running) {
        const int p = context.discounts.DayDiscount(context.clock.now());
        if (p > 0)
            price = lessPercent(price, p);
    }
    // The minimum cost applies only to running non-member sessions and is returned unrounded.
    if (type != atMember && s.MinimalCost > price && running)
        return s.MinimalCost;
    return s.RoundBy > 0 ? RoundIt(price, s.RoundBy) : price;
}

void RecalcPrice(TVornClient& client, const PricingContext& context) {
    if (!billedInAdvance(client.AccountType()))
        client.setPrice(CalcPrice(client, context));
}

void SetRunningHourPrice(TVornClients& clients, double hourPrice) {
    for (int i = 0; i < clients.Count(); ++i) {
        TVornClient& c = *clients.GetItem(i);
        if (c.Status() == csRunning &&
            (c.AccountType() == atAnonymous || c.AccountType() == atAnonLimited))
            c.setHourPrice(hourPrice);
    }
}

void SetRunningGamePrice(TVornClients& clients, double gamePrice) {
    for (int i = 0; i < clients.Count(); ++i) {
        TVornClient& c = *clients.GetItem(i);
        if (c.Status() == csRunning && c.AccountType() == atGame)
            c.setHourPrice(gamePrice);
    }
}

double SessionCost(const TVornClient& client) {
    return client.Price() + client.Cafeteria();
}

net::TClientData CostRecord(const TVornClient& client) {
    net::TClientData rec;
    rec.Command = net::cmOnline;
    rec.Info.SendMode = net::smSelected;
    net::putOnlineCost(rec.Info.Data, SessionCost(client));
    return rec;
}

// ---- USB media -------------------------------------------------------------------------

qint64 UsbReportBytes(QByteArrayView data) {
    constexpr int BytesAt = 502; // in the report's 510-byte block
    return net::WireReader(data).get<qint64>(BytesAt);
}

double UsbPrice(qint64 bytes, const UsbPricing& pricing) {
    if (bytes <= 0)
        return 0;
    // Bytes become megabytes and are then divided by 1024^USBUnit: 2048 MB at unit 1 and price 3
    // gives 6.
    const double price =
        double(bytes) / (1024.0 * 1024.0) * pricing.USBPrice / std::pow(1024.0, pricing.USBUnit);
    return price > 0 ? RoundIt(price, pricing.USBRound) : 0;
}

double ChargeUsbReport(TVornClient& client, qint64 reportedBytes, const UsbPricing& pricing) {
    if (client.Status() != csRunning || !pricing.USBPricing || pricing.USBPrice <= 0)
        return 0;
    // A count can only grow: a negative report is a broken one.
    const qint64 total = addCapped(client.TotalUSBSize(), std::max<qint64>(reportedBytes, 0));
    client.setTotalUSBSize(total);
    const double price = UsbPrice(total, pricing);
    if (price > 0)
        client.setTotalUSBSize(0); // every counted byte is in the price
    return price;
}

double SettleUsb(TVornClient& client, const UsbPricing& pricing) {
    const double price =
        pricing.USBPricing && pricing.USBPrice > 0 ? UsbPrice(client.TotalUSBSize(), pricing) : 0;
    // The count is cleared even when USB pricing is off, so those bytes are never charged.
    client.setTotalUSBSize(0);
    return price;
}

} // namespace lanora::sessions
