/*
 * Turns money amounts into display text using the currency's separators, symbol and placement
 * code. FormatMoney rounds to whole cents, formats the absolute value and then adds the sign and
 * symbol. FormatPrice and FormatCafeteria apply it to a client's amounts.
 */
#include "sessions/price_format.h"

#include "platform/money.h"
#include "sessions/vorn_client.h"

#include <cstdlib>

namespace lanora::sessions {

namespace {

// "#,##0.00" of a number of cents.
QString formatCents(qint64 cents, QChar thousands, QChar decimal) {
    const QString whole = QString::number(cents / 100);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A separator goes before each digit that starts a group of three counted from the right:
        // for "1234567" that is i=1 and i=4, giving "1,234,567".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += thousands;
        grouped += whole.at(i);
    }
    return grouped + decimal + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QString FormatMoney(double amount, const net::TCurrencyInfo& currency) {
    const QChar decimal = currency.Decimal.isNull() ? QLatin1Char('.') : currency.Decimal;
    const QChar thousands = currency.Thousands.isNull() ? QLatin1Char(',') : currency.Thousands;
    const qint64 cents = std::llabs(platform::toCents(amount));
    // The minus is shown only when the rounded cents are nonzero, so -0.001 reads as "0.00"
    // without a sign.
    const QString number = formatCents(cents, thousands, decimal);
    // The sign leads the whole text, currency included.
    const QString sign = amount < 0 && cents > 0 ? QStringLiteral("-") : QString();
    const QString& symbol = currency.Symbol;
    switch (currency.Format) {
    case 0:
        return sign + symbol + number;
    case 1:
        return sign + number + symbol;
    case 2:
        return sign + symbol + QLatin1Char(' ') + number;
    case 3:
        return sign + number + QLatin1Char(' ') + symbol;
    default:
        return QStringLiteral("0");
    }
}

QString FormatPrice(const TVornClient& client, const net::TCurrencyInfo& currency) {
    return FormatMoney(client.Price(), currency);
}

QString FormatCafeteria(const TVornClient& client, const net::TCurrencyInfo& currency) {
    if (client.Cafeteria() == 0)
        return QStringLiteral("0");
    return FormatMoney(client.Cafeteria(), currency);
}

} // namespace lanora::sessions
