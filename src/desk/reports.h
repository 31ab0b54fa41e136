#pragma once

#include "platform/clock.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <stdexcept>

namespace lanora::db {
class Database;
}
namespace lanora::operators {
class TCashier;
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

// The moment just after a window: the start of the next business day. Rows are taken while
// DTime is below it, so a row written in the last second of the day (05:59:59.700) still
// belongs to it.
platform::TDateTime windowLimit(const BusinessWindow& window);

// Which reports an operator may read, as the window's two "Reporting" menus show them: the
// administrator, and anyone not denied "Check all reports", every report; anyone else only his
// own transactions of the current business day, unless the window flag "Reporting" or the
// right "Transactions Report" takes that away too. No operator: every report.
enum class ReportAccess { Full, OwnRows, None };
ReportAccess reportAccess(const operators::TCashier* cashier);

// A report that cannot be read as asked (own rows without an operator).
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The untranslated name of an operation code, as the day close lists it ("Usage Cost", ...).
QString operationCaption(int code);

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
    bool showAll = false;  // no date condition
    BusinessWindow window; // ignored with showAll
    QString cashier;       // empty: all cashiers; with OwnRows the logged-in operator
    // The branches whose rows are read. runReport reads every branch there is when it is
    // empty; the statements alone then have no branch condition.
    QStringList branches;
};

// Every branch with rows in the journal or the order book, in name order; the rows of a server
// without a branch name count as the branch "".
QStringList journalBranches(db::Database& db);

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

// Reads the report with parameters only: no text of the filter is ever part of the SQL. Rows
// come ordered by time, then by their order of writing. OwnRows always reads a date window
// (showAll is ignored) and only the rows of `cashier`; an empty cashier is refused with
// ReportError.
Report runReport(db::Database& db, const ReportFilter& filter);
// The footer alone, from the database's sums.
ReportTotals reportTotals(db::Database& db, const ReportFilter& filter);

// A statement a report reads with and its parameters: for checking that the database answers it
// from its indexes, and for measuring it.
struct ReportStatement {
    QString sql;
    QVariantMap params;
};
// The rows and the totals of a report, in that order.
QVector<ReportStatement> reportStatements(const ReportFilter& filter);

// The day close of a range of business days: money by operation code and by operator, sessions,
// hours sold, cafeteria, and the revenue series the charts draw.
struct MoneyLine {
    QString key; // the operation code as text, or the operator's name
    int count = 0;
    qint64 collected = 0; // ten-thousandths
};
struct DaySummary {
    BusinessWindow window;
    platform::TDateTime dayStart = 0; // the start setting the hours count from
    QVector<MoneyLine> byOperation;   // the journal's codes 0 to 9 that occur, ordered by code
    QVector<MoneyLine> byOperator;    // the operators with rows in the window, ordered by name
    // Rows that settle a session's use: a guest's usage (code 3, every payment of a PC session
    // that is no member's, prepaid ones included), a member session paid, ended at its PC or
    // moved to the debt (code 1 with a session start; time sold and debts collected have none)
    // and a standalone timer's payment (code 6).
    int sessions = 0;
    qint64 minutesSold = 0; // the rows' DUsedTime, as the transaction report's "Used Time"
    int cafeteriaItems = 0; // paid order lines' quantities
    qint64 cafeteriaSales = 0;
    qint64 cashIncome = 0;
    qint64 cashExpense = 0; // negative, as stored
    qint64 total = 0;       // everything collected in the window, as the transaction report
    // 24 values of money collected, index 0 = the first hour from the business day's start time
    QVector<qint64> revenueByHour;
    QVector<QPair<QDate, qint64>> revenueByDay; // every business day of the range, in order
};
// The summary of the rows of the window; a cashier's rows only unless cashier is empty. Answered
// by a few queries that read ranges of the indexes, never by reading rows one by one: a year of
// a million rows is summed without sorting them. Several branches (none named: every branch
// there is) are summed branch by branch, so that the day close of all branches is the sum of
// theirs.
DaySummary daySummary(db::Database& db, const BusinessWindow& window, const QString& cashier,
                      platform::TDateTime dayStart, const QStringList& branches = {});
// The statements of one branch's summary (dayStart no longer changes them: hours count from the
// window's start).
QVector<ReportStatement> summaryStatements(const BusinessWindow& window, const QString& cashier,
                                           platform::TDateTime dayStart,
                                           const QString& branch = {});

} // namespace lanora::desk
