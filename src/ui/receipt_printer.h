#pragma once

#include "desk/receipt.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QTextDocument;

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::ui {

// The window shows a failure in a box with this title and the returned text.
inline const QString ReceiptErrorTitle = QStringLiteral("Error");
inline const QString NoPrinterText =
    QStringLiteral("Please select the default printer from Options");

enum class ReceiptPrint {
    Printed,
    NoTemplate, // no "Data/receipt.rtf": the café prints no receipts, which is no error
    Failed,     // the error text says why (translated)
};

// The filled receipt as it goes to the printer.
std::unique_ptr<QTextDocument> receiptDocument(const QByteArray& rtf);

// Prints on the printer of that name; a name ending in ".pdf" is a file the document is
// written to as PDF instead. False with error set when the printer is unknown or the output
// cannot be written.
bool printDocument(QTextDocument& document, const QString& printerName, QString* error);

// The receipt of a payment: nothing without a template; an error when no printer is named;
// else the template is filled into "Data/tmpreceipt.rtf" and that is printed.
ReceiptPrint printReceipt(const platform::HomeFolder& home, const QString& printerName,
                          const desk::ReceiptData& data, QString* error);

// The same for the running server: its printer (PrinterInfo), operator, clock and currency.
// record is the usage row of the payment; orders the lines its cafeteria amount was made of
// (the payment's result holds both).
ReceiptPrint printReceipt(desk::ServerRuntime& runtime, const desk::TClientRecord& record,
                          const QList<desk::UnpaidOrder>& orders, QString* error);
// The same with the PC's unpaid lines read from the order book, when the record has a
// cafeteria amount: call it before the payment marks them paid.
ReceiptPrint printReceipt(desk::ServerRuntime& runtime, const desk::TClientRecord& record,
                          QString* error);

} // namespace lanora::ui
