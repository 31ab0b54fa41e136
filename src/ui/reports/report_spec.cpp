/*
 * Defines the fixed report menu entries as static ReportSpec tables and builds a window's caption
 * from one of them. The menus read the transaction and cash groups as spans over arrays in this
 * file, so the entries live as long as the program. Each spec pairs the menu group and item text
 * with the report kind, the operation filter and, for cash, the cash kind.
 */
#include "ui/reports/report_spec.h"

#include "desk/journal.h"
#include "lang/translation_table.h"

namespace lanora::ui {

using desk::CashKind;
using desk::ReportKind;

namespace {

// Menu order follows array order. Only the "Timers..." entry asks for ReportKind::Timers; the
// others read Transactions filtered by operation.
const ReportSpec TransactionItems[] = {
    {"Transactions", "General...", ReportKind::Transactions, desk::reportop::All},
    {"Transactions", "Members...", ReportKind::Transactions, desk::op::Member},
    {"Transactions", "Timers...", ReportKind::Timers, desk::op::Timer},
    {"Transactions", "Ticket...", ReportKind::Transactions, desk::op::Ticket},
    {"Transactions", "Orders...", ReportKind::Transactions, desk::op::Cafeteria},
};

const ReportSpec CashItems[] = {
    {"Cash", "General...", ReportKind::Cash, desk::reportop::All, CashKind::General},
    {"Cash", "Income...", ReportKind::Cash, desk::reportop::All, CashKind::Income},
    {"Cash", "Expense...", ReportKind::Cash, desk::reportop::All, CashKind::Expense},
};

// This entry has a title, so its caption is the translated "Order Report" rather than group and
// item.
const ReportSpec CafeteriaItem{"Reporting",         "Cafeteria...",    ReportKind::Cafeteria,
                               desk::reportop::All, CashKind::General, "Order Report"};

// OwnRows makes the window read only the signed-in operator's rows of the current business day and
// hide its tool bar.
const ReportSpec OwnTransactionsItem{"Reporting", "Transactions...", ReportKind::Transactions,
                                     desk::reportop::OwnRows};

QString withoutAccelerators(QString text) {
    // Strips '&' so that accelerator markers carried by translated menu texts do not show in a
    // window title.
    return text.remove(QLatin1Char('&'));
}

} // namespace

std::span<const ReportSpec> transactionReports() {
    return TransactionItems;
}

std::span<const ReportSpec> cashReports() {
    return CashItems;
}

const ReportSpec& cafeteriaReport() {
    return CafeteriaItem;
}

const ReportSpec& ownTransactionsReport() {
    return OwnTransactionsItem;
}

QString reportCaption(const ReportSpec& spec) {
    if (spec.title)
        return lang::tx(spec.title);
    // Without a title, group "Cash" and item "Income..." in an untranslated table give "Cash:
    // Income...".
    return QStringLiteral("%1: %2").arg(withoutAccelerators(lang::tx(spec.group)),
                                        withoutAccelerators(lang::tx(spec.item)));
}

} // namespace lanora::ui
