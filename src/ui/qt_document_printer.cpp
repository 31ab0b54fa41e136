/*
 * Turns a desk print document into a Qt text document and then either prints it or writes it as
 * PDF into memory. RTF goes through the same reader the receipt printer uses; any other format is
 * read as UTF-8 HTML. Each call builds a new text document.
 */
#include "ui/qt_document_printer.h"

#include "ui/receipt_printer.h"
#include "ui/rtf_text.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QTextDocument>

namespace lanora::ui {

std::unique_ptr<QTextDocument> printableText(const desk::PrintDocument& document) {
    auto text = std::make_unique<QTextDocument>();
    if (document.format == desk::PrintDocument::Format::Rtf)
        readRtf(document.content, *text);
    else
        text->setHtml(QString::fromUtf8(document.content));
    return text;
}

bool QtDocumentPrinter::print(const desk::PrintDocument& document, const QString& printerName,
                              QString* error) {
    return printDocument(*printableText(document), printerName, error);
}

QByteArray QtDocumentPrinter::pdf(const desk::PrintDocument& document, QString* error) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own scope so that its destructor finishes the PDF into the
        // buffer before the buffer is checked and returned.
        QPdfWriter writer(&out);
        writer.setResolution(300);
        printableText(document)->print(&writer);
    }
    // An empty buffer is the only failure that is detected, and the bytes are returned either way.
    if (out.data().isEmpty() && error)
        *error = QStringLiteral("the PDF could not be written");
    return out.data();
}

} // namespace lanora::ui
