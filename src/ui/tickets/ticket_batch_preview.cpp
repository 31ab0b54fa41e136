/*
 * Shows a ticket batch in Qt's print preview and prints it. The dialog keeps its own company and
 * tickets and renders them through printTicketBatch whenever Qt asks for pages, and the same
 * function serves any paged device.
 */
#include "ui/tickets/ticket_batch_preview.h"

#include "lang/translation_table.h"
#include "ui/qt_document_printer.h"

#include <QPrinter>
#include <QTextDocument>

namespace lanora::ui {

TicketBatchPreview::TicketBatchPreview(QString company, QList<desk::TTicketRecord> tickets,
                                       QWidget* parent)
    : QPrintPreviewDialog(parent), company_(std::move(company)), tickets_(std::move(tickets)) {
    setWindowTitle(lang::tx("Bulk Tickets"));
    // paintRequested fires for the preview and again when printing, so each time the cards are
    // built afresh from the stored copies.
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { printTicketBatch(company_, tickets_, *printer); });
}

void printTicketBatch(const QString& company, const QList<desk::TTicketRecord>& tickets,
                      QPagedPaintDevice& device) {
    // The desk builds the batch's document and printableText turns it into a printable text
    // document; printing onto a QPagedPaintDevice lets a QPrinter or a PDF writer take it.
    printableText(desk::ticketBatchDocument(company, tickets))->print(&device);
}

} // namespace lanora::ui
