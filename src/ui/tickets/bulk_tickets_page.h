#pragma once

#include "ui/options_context.h"

namespace lanora::ui {

// "Bulk Tickets": a batch of tickets made at once for printing on cards, and a batch printed
// again by its "Job ID". Everything it does reaches the database at once, so the page has
// nothing to keep on OK.
OptionsPage bulkTicketsPage(OptionsContext& context);

// On the ticket settings' page: "Delete Used" and "Design Ticket".
QWidget* ticketFileButtons(OptionsContext& context);

} // namespace lanora::ui
