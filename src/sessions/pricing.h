#pragma once

#include "net/client_data.h"
#include "platform/clock.h"
#include "sessions/discounts.h"
#include "sessions/tariffs.h"

#include <QByteArrayView>

namespace lanora::sessions {

class TVornClient;
class TVornClients;

// Rounds up to the next multiple of Step, ignoring an excess that vanishes at four decimals
// (what money is stored with). Step 0 leaves the value as it is.
double RoundIt(double Value, double Step);

// The server settings the session price depends on. from() copies them out of the
// server's settings (or anything with fields of the same names).
struct PriceSettings {
    double HourPrice = 0;
    double MinimalCost = 0;
    double RoundBy = 0;
    bool PriceByTime = false;
    bool PriceByDay = false;
    bool DefaultPlaypay = false;

    template <class Settings> static PriceSettings from(const Settings& s) {
        return {s.HourPrice,   s.MinimalCost, s.RoundBy,
                s.PriceByTime, s.PriceByDay,  s.DefaultPlaypay};
    }
};

// Everything CalcPrice reads besides the client. Cheap to build: the tables are referenced,
// and none of them touches a file while pricing.
struct PricingContext {
    PriceSettings settings;
    const DiscountTables& discounts;
    const Tariffs& tariffs;
    const platform::Clock& clock;
};

// What the client's session costs at this moment.
double CalcPrice(TVornClient& client, const PricingContext& context);

// After a datagram from the PC: sessions bought in advance keep the price they were sold
// at; every other session gets its current price.
void RecalcPrice(TVornClient& client, const PricingContext& context);

// A new standard or game rate also applies to the sessions already running at it.
void SetRunningHourPrice(TVornClients& clients, double hourPrice); // anonymous, limited
void SetRunningGamePrice(TVornClients& clients, double gamePrice); // game sessions

// What the PC is told it owes in answer to its traffic report: the session price and the
// unpaid cafeteria amount.
double SessionCost(const TVornClient& client);
// The record that tells the PC that cost (cmOnline, the cost first in its payload).
net::TClientData CostRecord(const TVornClient& client);

// Pricing of data copied to USB media.
struct UsbPricing {
    bool USBPricing = false;
    double USBPrice = 0; // per unit
    qint32 USBUnit = 0;  // 0 MB, 1 GB, 2 TB, ... 6 YB
    double USBRound = 0;

    template <class Settings> static UsbPricing from(const Settings& s) {
        return {s.USBPricing, s.USBPrice, s.USBUnit, s.USBRound};
    }
};

// The byte count of a PC's USB report (the datagram's payload).
qint64 UsbReportBytes(QByteArrayView data);
// The rounded price of a number of bytes; 0 when there is nothing to charge.
double UsbPrice(qint64 bytes, const UsbPricing& pricing);
// A PC in a running session reports bytes copied: they are added to the bytes counted for
// the session and, when USB pricing is on, priced. The price is what the front desk books
// as an order line; the charged bytes leave the count. 0 when nothing is charged.
double ChargeUsbReport(TVornClient& client, qint64 reportedBytes, const UsbPricing& pricing);
// At payment: the price of the bytes still counted; the count starts again at 0.
double SettleUsb(TVornClient& client, const UsbPricing& pricing);

} // namespace lanora::sessions
