#pragma once

#include <QByteArray>
#include <QString>

namespace lanora::desk {

// A page the desk hands to a printer: a filled rich-text template (a ticket) or the HTML of a
// printable batch.
struct PrintDocument {
    enum class Format { Rtf, Html };
    Format format = Format::Rtf;
    QByteArray content; // RTF bytes in the ANSI code page, or UTF-8 HTML
};

// Printing lives with the window's libraries; the desk knows it only through this, so that it
// is tested without a screen and the headless server prints all the same.
class DocumentPrinter {
public:
    virtual ~DocumentPrinter() = default;
    // Prints on the printer of that name; a name ending in ".pdf" is a file the document is
    // written to as PDF. False with error set when it could not be printed.
    virtual bool print(const PrintDocument& document, const QString& printerName,
                       QString* error) = 0;
    // The document as the bytes of a PDF file; empty with error set on a failure.
    virtual QByteArray pdf(const PrintDocument& document, QString* error) = 0;
};

} // namespace lanora::desk
