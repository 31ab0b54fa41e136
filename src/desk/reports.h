#pragma once

#include "platform/clock.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

namespace lanora::db {
class Database;
}

namespace lanora::desk {

// The business-day window of a range of days: from the start of the first business day to one
// second before the start of the day after the last. A day that starts at or after noon ends on
// the next calendar day all the same, so the window is never empty.
struct BusinessWindow {
    platform::TDateTime start = 0;
    platform::TDateTime end = 0;
    bool shifted = false; // the end lies on the calendar day after the end date
};
BusinessWindow GetEndDate(const QDate& startDate, const QDate& endDate,
                          platform::TDateTime dayStart);

// The business day that a moment belongs to: before the day's start it is still yesterday's.
QDate businessDay(platform::TDateTime now, platform::TDateTime dayStart);

// The four report windows of the desk and the rows they read.
enum class ReportKind { Transactions, Cash, Cafeteria, Timers };

// Operation filters of the transaction report besides the operation codes themselves.
namespace reportop {
inline constexpr int All = -1;     // every operation
inline constexpr int OwnRows = -2; // every operation of the logged-in operator, today only
} // namespace reportop

// Kinds of the cash report.
enum class CashKind { General = 0, Income = 1, Expense = 2 };

struct ReportFilter {
    ReportKind kind = ReportKind::Transactions;
    int operation = reportop::All; // transactions: an operation code, All or OwnRows
    CashKind cash = CashKind::General;
    bool showAll = false;     // no date condition
    BusinessWindow window;    // ignored with showAll
    QString cashier;          // empty: all cashiers; with OwnRows the logged-in operator
};

// How a column's values are shown and exported.
enum class ColumnFormat { Text, DateTime, Date, Time, Money, Minutes, Integer };

struct ReportColumn {
    QString field;   // the table's field, e.g. "DCollected"
    QString caption; // untranslated caption, e.g. "Collected"; callers translate
    ColumnFormat format = ColumnFormat::Text;
};

// The columns of a report window, in the order the grid and the exports show them.
QVector<ReportColumn> reportColumns(ReportKind kind);

struct ReportTotals {
    int count = 0;
    qint64 total = 0;       // ten-thousandths: collected (transactions, timers) or cost
    qint64 usedMinutes = 0; // transactions and timers
};

// One report as read: the values of each row in the order of its columns (money as
// ten-thousandths in a qint64, date-times as TDateTime doubles, minutes and counts as int).
struct Report {
    QString caption; // untranslated, e.g. "Order Report"
    QVector<ReportColumn> columns;
    QVector<QVector<QVariant>> rows;
    ReportTotals totals;
};

// Reads the report with parameters only: no text of the filter is ever part of the SQL.
Report runReport(db::Database& db, const ReportFilter& filter);
// The footer alone, from the database's sums.
ReportTotals reportTotals(db::Database& db, const ReportFilter& filter);

// The day close of a range of business days: money by operation code and by operator, sessions,
// hours sold, cafeteria, and the revenue series the charts draw.
struct MoneyLine {
    QString key; // the operation code as text, or the operator's name
    int count = 0;
    qint64 collected = 0; // ten-thousandths
};
struct DaySummary {
    BusinessWindow window;
    QVector<MoneyLine> byOperation; // ordered by code
    QVector<MoneyLine> byOperator;  // ordered by name
    int sessions = 0;               // rows that close a PC session (usage, member usage, timers)
    qint64 minutesSold = 0;
    int cafeteriaItems = 0; // paid order lines' quantities
    qint64 cafeteriaSales = 0;
    qint64 cashIncome = 0;
    qint64 cashExpense = 0;        // negative, as stored
    qint64 total = 0;              // everything collected in the window
    QVector<qint64> revenueByHour; // 24 values, index 0 = the business day's first hour
    QVector<QPair<QDate, qint64>> revenueByDay; // every business day of the range, in order
};
DaySummary daySummary(db::Database& db, const BusinessWindow& window, const QString& cashier,
                      platform::TDateTime dayStart);

} // namespace lanora::desk
