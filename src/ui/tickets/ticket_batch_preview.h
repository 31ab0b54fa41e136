#pragma once

#include "desk/tickets.h"

#include <QList>
#include <QPrintPreviewDialog>
#include <QString>

class QPagedPaintDevice;

namespace lanora::ui {

// The print preview of a batch of tickets: the cards as the printer lays them out, printed
// from the preview on the printer the operator picks there.
class TicketBatchPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    TicketBatchPreview(QString company, QList<desk::TTicketRecord> tickets,
                       QWidget* parent = nullptr);

    const QString& company() const { return company_; }
    const QList<desk::TTicketRecord>& tickets() const { return tickets_; }

private:
    QString company_;
    QList<desk::TTicketRecord> tickets_;
};

// The batch's cards on the pages of a printer or a PDF writer.
void printTicketBatch(const QString& company, const QList<desk::TTicketRecord>& tickets,
                      QPagedPaintDevice& device);

} // namespace lanora::ui
