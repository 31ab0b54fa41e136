#pragma once

#include <QtGlobal>

namespace lanora::timers {

// What a standalone timer costs. Amounts are the running values; the payment takes them to
// cents.

// The whole minutes a timer has used: to the nearest minute, halves to even, so 89 s count 1,
// 90 s and 91 s count 2, 150 s count 2.
qint64 usedMinutes(qint64 usedSeconds);

// An open-ended timer after `minutes` at `hourPrice`: rounded up to `roundBy` only above one
// step, raised to `minimum` once a minute has been used.
double openPrice(qint64 minutes, double hourPrice, double minimum, double roundBy);

// `minutes` bought in advance at `hourPrice`, rounded up to `roundBy` above one step. The hour
// price already carries the weekday discount: it is not taken off a second time.
double prepaidCost(qint64 minutes, double hourPrice, double roundBy);

// The hour price a timer starts at: the definition's price less today's weekday percent.
double dayHourPrice(double hourPrice, int dayPercent);

// The VAT of an amount at `vatPercent` (none at 0 or below), rounded up to `roundBy` above
// one step.
double timerVat(double amount, double vatPercent, double roundBy);

} // namespace lanora::timers
