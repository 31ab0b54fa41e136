#pragma once

#include "desk/reports.h"

#include <QString>

#include <span>

namespace lanora::ui {

// What one item of the "Reporting" menus opens.
struct ReportMenuItem {
    const char* group;   // the menu the item sits in, e.g. "Transactions"
    const char* caption; // the item's caption, e.g. "General..."
    desk::ReportKind kind = desk::ReportKind::Transactions;
    int operation = desk::reportop::All; // the transaction report's operation filter
    desk::CashKind cash = desk::CashKind::General;
    const char* title = nullptr; // a caption of the report's own instead of group and item
};

// "Reporting" > "Transactions" > ...: all, member money, timers, tickets, cafeteria payments.
std::span<const ReportMenuItem> transactionReports();
// "Reporting" > "Cash" > ...: income and expenses, income, expenses.
std::span<const ReportMenuItem> cashReports();
// "Reporting" > "Cafeteria...": the paid order lines.
const ReportMenuItem& cafeteriaReport();
// The limited "Reporting" > "Transactions...": the operator's own rows of the business day.
const ReportMenuItem& ownTransactionsReport();

// The window's caption: the group and the item without "&", each translated, as "%s: %s".
QString reportCaption(const ReportMenuItem& item);

} // namespace lanora::ui
