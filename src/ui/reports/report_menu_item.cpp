#include "ui/reports/report_menu_item.h"

#include "desk/journal.h"
#include "lang/translation_table.h"

namespace lanora::ui {

using desk::CashKind;
using desk::ReportKind;

namespace {

const ReportMenuItem TransactionItems[] = {
    {"Transactions", "General...", ReportKind::Transactions, desk::reportop::All},
    {"Transactions", "Members...", ReportKind::Transactions, desk::op::Member},
    {"Transactions", "Timers...", ReportKind::Timers, desk::op::Timer},
    {"Transactions", "Ticket...", ReportKind::Transactions, desk::op::Ticket},
    {"Transactions", "Orders...", ReportKind::Transactions, desk::op::Cafeteria},
};

const ReportMenuItem CashItems[] = {
    {"Cash", "General...", ReportKind::Cash, desk::reportop::All, CashKind::General},
    {"Cash", "Income...", ReportKind::Cash, desk::reportop::All, CashKind::Income},
    {"Cash", "Expense...", ReportKind::Cash, desk::reportop::All, CashKind::Expense},
};

const ReportMenuItem CafeteriaItem{"Reporting",         "Cafeteria...",    ReportKind::Cafeteria,
                                   desk::reportop::All, CashKind::General, "Order Report"};

const ReportMenuItem OwnTransactionsItem{"Reporting", "Transactions...", ReportKind::Transactions,
                                         desk::reportop::OwnRows};

QString withoutAccelerators(QString text) {
    return text.remove(QLatin1Char('&'));
}

} // namespace

std::span<const ReportMenuItem> transactionReports() {
    return TransactionItems;
}

std::span<const ReportMenuItem> cashReports() {
    return CashItems;
}

const ReportMenuItem& cafeteriaReport() {
    return CafeteriaItem;
}

const ReportMenuItem& ownTransactionsReport() {
    return OwnTransactionsItem;
}

QString reportCaption(const ReportMenuItem& item) {
    if (item.title)
        return lang::tx(item.title);
    return QStringLiteral("%1: %2").arg(withoutAccelerators(lang::tx(item.group)),
                                        withoutAccelerators(lang::tx(item.caption)));
}

} // namespace lanora::ui
