#pragma once

#include "desk/journal.h"
#include "desk/orders.h"
#include "net/payloads.h"
#include "platform/clock.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace lanora::desk {

// Everything the receipt template is filled from.
struct ReceiptData {
    // The usage row of the payment: Cost is usage + VAT, Collected leaves the cafeteria out.
    TClientRecord record;
    QString cashier;               // the operator's user name
    platform::TDateTime today = 0; // when the receipt is printed
    QList<UnpaidOrder> orders;     // the lines the cafeteria amount was made of
    net::TCurrencyInfo currency;
};

// The amounts a receipt shows, taken apart from the usage row so that VAT is counted once
// and the collected amount is what the cashier took, cafeteria included.
struct ReceiptAmounts {
    double usage = 0;
    double cafeteria = 0;
    double vat = 0;
    double collected = 0;
    double subTotal() const { return usage + cafeteria; }
    double total() const { return subTotal() + vat; }
    double remain() const { return total() - collected; }
};
ReceiptAmounts receiptAmounts(const TClientRecord& record);

// Text as RTF in the ANSI code page: backslashes and braces escaped, characters beyond ASCII
// as \'hh or, when the code page has none, \uN with a "?" for older readers. The result is
// plain ASCII, so no value can open a group or start a control word of its own.
QByteArray rtfEscape(const QString& text);

// Replaces every "%NAME%" whose NAME the table holds, in one pass: what goes in is not looked
// at again. Other text, unknown names included, stays as it is.
QByteArray replacePlaceholders(const QByteArray& text, const QHash<QByteArray, QByteArray>& values);

// The template with every placeholder replaced and the last line holding the cafeteria
// placeholder turned into one line per order (dropped when there is no cafeteria amount or
// no order). Replaced values are never searched again for placeholders.
QByteArray fillReceipt(const QByteArray& rtfTemplate, const ReceiptData& data);

enum class ReceiptFile {
    Written,    // "Data/tmpreceipt.rtf" holds the filled receipt
    NoTemplate, // the café has no "Data/receipt.rtf": there is nothing to print
    Failed,     // the template could not be read or the copy not written
};

// Reads "Data/receipt.rtf" of the home folder, fills it and writes "Data/tmpreceipt.rtf".
// filled, when given, receives the bytes written; error the reason of a failure.
ReceiptFile writeReceipt(const platform::HomeFolder& home, const ReceiptData& data,
                         QByteArray* filled = nullptr, QString* error = nullptr);

} // namespace lanora::desk
