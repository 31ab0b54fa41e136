#pragma once

#include <QtGlobal>

#include <cmath>

namespace lanora::platform {

// Money lives in memory as a double and is stored (registry values, database fields) as a
// 64-bit count of ten-thousandths, the fixed-point currency of four decimals.
inline qint64 toCurrency(double amount) {
    return std::llround(amount * 10000.0);
}
inline double fromCurrency(qint64 stored) {
    return double(stored) / 10000.0;
}
// Rounds an amount to the four decimals it will be stored with.
inline double roundCurrency(double amount) {
    return fromCurrency(toCurrency(amount));
}

// The one rounding of money the operator sees, collects and books: whole cents, half a cent
// away from zero, taken from the ten-thousandths the amount is held as. So 10 % of 1.45 (a
// double just below 0.145) is 0.15, as its text says, and 5 minutes at 1.00 an hour are 0.08
// shown, 0.08 collected and 0.08 booked.
inline qint64 toCents(double amount) {
    const qint64 held = toCurrency(amount);
    return (held < 0 ? held - 50 : held + 50) / 100; // the division truncates towards zero
}
inline double roundCents(double amount) {
    return double(toCents(amount)) / 100.0;
}

} // namespace lanora::platform
