#pragma once

#include "net/enums.h"
#include "sessions/tariffs.h"

#include <QString>

#include <optional>

namespace lanora::sessions {
class TVornClient;
}

namespace lanora::desk {

class ServerRuntime;
struct Member;

// Texts of the two time dialogs, shared by the window and the tests.
namespace timetexts {
inline const QString PrepaidCaption = QStringLiteral("Time Limited");
inline const QString PrepaidHeader = QStringLiteral("Prepaid");
inline const QString PlayPayHeader = QStringLiteral("Play and Pay");
inline const QString MultiLogin = QStringLiteral("Multi Login");
inline const QString AddTimeCaption = QStringLiteral("Add Time");
inline const QString TimeRightsTooLow =
    QStringLiteral("Time rights must be greater than used time");
} // namespace timetexts

// What the operator settles on in a time dialog: the minutes, the amount taken and, for
// packages, the package. The computed total is what the dialog priced the minutes at.
struct TimeAnswer {
    qint64 minutes = 0; // FTime
    double amount = 0;  // what "Calculated:" holds: the money collected
    double total = 0;   // FTotal
    net::TPricingType pricingType = net::poStandard;
    std::optional<sessions::TPrepaid> package; // chosen with poCustom

    // A package settles minutes (with its bonus), amount and total at once.
    static TimeAnswer fromPackage(const sessions::TPrepaid& package);
};

// The computation behind the time-limited login dialog.
struct PrepaidForm {
    net::TAccountType FType = net::atPrePaid;
    net::TPricingType FPricingType = net::poStandard;
    double FHourPrice = 0;  // the hourly price of a custom tariff
    double FEkDiscount = 0; // today's percentage, 0 when prices do not follow the day
    // The settings the prices come from.
    double HourPrice = 0;
    double GamePrice = 0;
    double MinimalCost = 0;
    double RoundBy = 0;

    bool playAndPay() const { return FType == net::atAnonLimited; }
    QString header() const; // "Prepaid", or "Play and Pay"
    bool autoCalculateShown() const { return !playAndPay(); }
    bool usesPackages() const { return FPricingType == net::poCustom; }

    // What a minute costs before today's percentage.
    double ratePerMinute() const;
    // The price of that many minutes: less today's percentage, rounded up by RoundBy, never
    // below MinimalCost, in cents as the dialog shows it. Negative minutes count as 0.
    double priceFor(qint64 minutes) const;
    // The minutes an amount buys; empty when minutes cost nothing (the edit stays as it is).
    std::optional<qint64> minutesFor(double amount) const;
};

// The computation behind the add-time dialog.
struct AddTimeForm {
    net::TAccountType FType = net::atNull; // the session's account type
    net::TPricingType FPricingType = net::poStandard;
    double FHourly = 0;     // the session's hourly price
    double FDiscount = 0;   // the session's discount percent
    double FEkDiscount = 0; // today's percentage
    double RoundBy = 0;
    qint64 MinTime = 0; // lowest minute value a non-negative entry may have

    bool amountEditable() const { return FType != net::atAnonLimited; }
    bool usesPackages() const { return FPricingType == net::poCustom; }

    // What the minutes cost: rounded up by RoundBy, less the session's discount, less today's
    // percentage, in cents as the dialog shows it. No minimal cost here. Negative minutes give
    // a negative total (time removed).
    double totalFor(qint64 minutes) const;
    // The minutes an amount pays for at the session's rate and discounts; empty when
    // minutes cost nothing (the edit stays as it is).
    std::optional<qint64> minutesFor(double amount) const;
    // Non-negative minutes below MinTime are refused ("Time rights must be greater than used
    // time"); negative minutes remove time and pass.
    bool belowMinTime(qint64 minutes) const { return minutes >= 0 && minutes < MinTime; }
    // The debt the answer leaves: total - amount.
    static double debt(const TimeAnswer& answer) { return answer.total - answer.amount; }
};

// The add-time dialog of the Members page ("+ / -"): the member's pricing option and discount,
// and the hourly price that option chooses; with poCustom the dialog offers the packages.
// Negative minutes take time away.
AddTimeForm memberAddTimeForm(const Member& member, double serverHourPrice, double dayPercent,
                              double roundBy);

// Today's percentage from the weekday table, 0 unless prices follow the day.
double dayPercent(ServerRuntime& rt);

// The dialog for a time-limited login of that account type (atPrePaid, atPrePaidGame,
// atAnonLimited).
PrepaidForm prepaidForm(ServerRuntime& rt, net::TAccountType type);
// The dialog for a prepaid login at a custom tariff (atCustomPrepaid).
PrepaidForm prepaidForm(ServerRuntime& rt, const sessions::CustomTariff& tariff);

// The add-time dialog for the session of the client. type: 0 add time, 1 limit as prepaid,
// 2 limit as play and pay; with the dialog shown, limiting starts at the used minutes.
AddTimeForm addTimeForm(ServerRuntime& rt, sessions::TVornClient& client, int type,
                        bool showDialog = true);

} // namespace lanora::desk
