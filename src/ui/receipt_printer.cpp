/*
 * Prints a payment's receipt in three steps. The runtime overloads gather the receipt data:
 * operator, clock time, currency and the PC's unpaid cafeteria lines. The home-folder overload
 * fills the RTF template through desk::writeReceipt. printDocument then sends the filled document
 * to a system printer, or writes a PDF file when the name ends in ".pdf". A missing template gives
 * NoTemplate rather than Failed; every other failure fills the optional error text.
 */
#include "ui/receipt_printer.h"

#include "desk/orders.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "ui/rtf_text.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace lanora::ui {

namespace {

// Sets the text only when the caller passed an error pointer, and always returns false so that
// failure paths can return its result directly.
bool setError(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

bool isPdfFile(const QString& printerName) {
    return printerName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
}

} // namespace

std::unique_ptr<QTextDocument> receiptDocument(const QByteArray& rtf) {
    auto document = std::make_unique<QTextDocument>();
    readRtf(rtf, *document);
    return document;
}

bool printDocument(QTextDocument& document, const QString& printerName, QString* error) {
    QPrinter printer(QPrinter::HighResolution);
    // The ".pdf" test runs before the printer lookup, so a name such as "Receipt.PDF" never fails
    // as an unknown printer.
    if (isPdfFile(printerName)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printerName);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
        // An unknown name stops here with a translated message that names the printer; nothing is
        // printed.
        if (info.isNull())
            return setError(error, lang::Translate(QStringLiteral("Printer not found")) +
                                       QStringLiteral(": ") + printerName);
        printer.setPrinterName(info.printerName());
    }
    document.print(&printer);
    // Failure is judged only by the printer's state after printing; the message names the printer
    // or PDF path.
    if (printer.printerState() == QPrinter::Error)
        return setError(error, lang::Translate(QStringLiteral("The receipt could not be printed")) +
                                   QStringLiteral(": ") + printerName);
    return true;
}

ReceiptPrint printReceipt(const platform::HomeFolder& home, const QString& printerName,
                          const desk::ReceiptData& data, QString* error) {
    // The template is checked before the printer name, so a café without a template gets
    // NoTemplate even when no printer is set.
    if (!QFile::exists(home.file(platform::files::ReceiptRtf)))
        return ReceiptPrint::NoTemplate;
    if (printerName.trimmed().isEmpty()) {
        setError(error, lang::Translate(NoPrinterText));
        return ReceiptPrint::Failed;
    }
    QByteArray filled;
    QString why;
    // writeReceipt's own NoTemplate result is passed on as well; when it fails, its reason becomes
    // the caller's error text.
    switch (desk::writeReceipt(home, data, &filled, &why)) {
    case desk::ReceiptFile::NoTemplate:
        return ReceiptPrint::NoTemplate;
    case desk::ReceiptFile::Failed:
        setError(error, why);
        return ReceiptPrint::Failed;
    case desk::ReceiptFile::Written:
        break;
    }
    const std::unique_ptr<QTextDocument> document = receiptDocument(filled);
    return printDocument(*document, printerName, error) ? ReceiptPrint::Printed
                                                        : ReceiptPrint::Failed;
}

ReceiptPrint printReceipt(desk::ServerRuntime& runtime, const desk::TClientRecord& record,
                          const QList<desk::UnpaidOrder>& orders, QString* error) {
    desk::ReceiptData data;
    data.record = record;
    data.cashier = runtime.operatorName();
    data.today = runtime.clock().now();
    data.orders = orders;
    data.currency = runtime.hub().Currency();
    // The printer name comes from the server settings' PrinterInfo; a blank name ends in Failed
    // with NoPrinterText.
    return printReceipt(runtime.home(), runtime.settingsStore().server().PrinterInfo.Name, data,
                        error);
}

ReceiptPrint printReceipt(desk::ServerRuntime& runtime, const desk::TClientRecord& record,
                          QString* error) {
    // The cafeteria amount of a payment is the sum of the PC's lines, so the PC owns them.
    const QList<desk::UnpaidOrder> orders =
        record.CafeCost > 0 ? desk::orderBook(runtime).UnpaidOrders(record.Hostname)
                            : QList<desk::UnpaidOrder>();
    return printReceipt(runtime, record, orders, error);
}

} // namespace lanora::ui
