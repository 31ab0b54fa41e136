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

} // namespace lanora::platform
