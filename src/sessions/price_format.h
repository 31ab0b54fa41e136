#pragma once

#include "net/payloads.h"

#include <QString>

namespace lanora::sessions {

class TVornClient;

// An amount as "#,##0.00" with the currency text placed by the format code: 0 before the
// number, 1 after it, 2 before it with a space, 3 after it with a space. Any other code
// gives "0". Separators come from the currency settings ("," and "." when unset).
QString FormatMoney(double amount, const net::TCurrencyInfo& currency);

QString FormatPrice(const TVornClient& client, const net::TCurrencyInfo& currency);
// "0" when nothing is owed at the cafeteria.
QString FormatCafeteria(const TVornClient& client, const net::TCurrencyInfo& currency);

} // namespace lanora::sessions
