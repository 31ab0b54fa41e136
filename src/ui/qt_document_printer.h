#pragma once

#include "desk/document_printer.h"

#include <memory>

class QTextDocument;

namespace lanora::ui {

// The document laid out as the printer lays it out: the print preview shows the same pages.
std::unique_ptr<QTextDocument> printableText(const desk::PrintDocument& document);

// The desk's documents printed with Qt: rich text read as the receipt printer reads it, HTML
// as Qt's text document lays it out.
class QtDocumentPrinter : public desk::DocumentPrinter {
public:
    bool print(const desk::PrintDocument& document, const QString& printerName,
               QString* error) override;
    QByteArray pdf(const desk::PrintDocument& document, QString* error) override;
};

} // namespace lanora::ui
