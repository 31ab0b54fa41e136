#pragma once

#include "desk/document_printer.h"

namespace lanora::app {

// The desk's documents printed with Qt: rich text read as the receipt printer reads it, HTML
// as Qt's text document lays it out.
class QtDocumentPrinter : public desk::DocumentPrinter {
public:
    bool print(const desk::PrintDocument& document, const QString& printerName,
               QString* error) override;
    QByteArray pdf(const desk::PrintDocument& document, QString* error) override;
};

} // namespace lanora::app
