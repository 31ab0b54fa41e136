#include "desk/reports.h"

#include "db/database.h"
#include "desk/journal.h"
#include "operators/cashier.h"
#include "platform/datetime.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace lanora::desk {

namespace {

using platform::TDateTime;

constexpr qint64 MsPerDay = qint64(platform::SecsPerDay) * 1000;
// Stored times carry whole milliseconds; half of one absorbs the rounding of a difference of
// two day counts, so a row at exactly the day's start never slips into the day before.
constexpr double HalfMs = 0.5 / double(MsPerDay);

QString key(const char* text) {
    return QString::fromLatin1(text);
}

// A day count and milliseconds into it, encoded as the clock encodes "now", so that bounds
// compare equal to rows written at the same moment.
TDateTime encodeMs(const QDate& day, qint64 msOfDay) {
    return platform::encodeDate(day.year(), day.month(), day.day()) +
           double(msOfDay) / double(MsPerDay);
}

qint64 msOfDay(TDateTime value) {
    const qint64 ms = std::llround((value - std::floor(value)) * double(MsPerDay));
    return ms >= MsPerDay ? ms - MsPerDay : ms;
}

// The business day starts at the hour and minute of the setting; its seconds do not count.
qint64 startMs(TDateTime dayStart) {
    return msOfDay(dayStart) / 60000 * 60000;
}

QDate dateOf(TDateTime value) {
    return QDate(1899, 12, 30).addDays(qint64(std::floor(value)));
}

// ---- the conditions of a report ----------------------------------------------------------

struct Source {
    QString table;
    QStringList where;
    db::Params params;

    QString whereClause() const {
        return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(key(" AND "));
    }
};

Source sourceOf(const ReportFilter& filter) {
    Source s;
    s.table = filter.kind == ReportKind::Cafeteria ? key("Orders") : key("Transactions");
    const bool ownRows =
        filter.kind == ReportKind::Transactions && filter.operation == reportop::OwnRows;
    switch (filter.kind) {
    case ReportKind::Transactions:
        if (filter.operation >= 0) {
            s.where << key("DOP = :OP");
            s.params.insert(key("OP"), filter.operation);
        }
        break;
    case ReportKind::Cash:
        if (filter.cash == CashKind::General) {
            s.where << key("DOP IN (:OpIn, :OpOut)");
            s.params.insert(key("OpIn"), op::CashIncome);
            s.params.insert(key("OpOut"), op::CashExpense);
        } else {
            s.where << key("DOP = :OP");
            s.params.insert(key("OP"),
                            filter.cash == CashKind::Income ? op::CashIncome : op::CashExpense);
        }
        break;
    case ReportKind::Cafeteria:
        s.where << key("DPayed = :DP");
        s.params.insert(key("DP"), true);
        break;
    case ReportKind::Timers:
        s.where << key("DOP = :OP");
        s.params.insert(key("OP"), op::Timer);
        break;
    }
    // The operator limited to his own rows cannot leave the day he was given.
    if (!filter.showAll || ownRows) {
        s.where << key("DTime >= :Date1 AND DTime < :Date2");
        s.params.insert(key("Date1"), filter.window.start);
        s.params.insert(key("Date2"), windowLimit(filter.window));
    }
    if (ownRows && filter.cashier.isEmpty())
        throw ReportError("the own transactions need the logged-in operator");
    if (!filter.cashier.isEmpty()) {
        s.where << key("DCashier = :DS");
        s.params.insert(key("DS"), filter.cashier);
    }
    return s;
}

QVariant valueOf(const QVariant& field, ColumnFormat format) {
    switch (format) {
    case ColumnFormat::Text:
        return field.isNull() ? QString() : field.toString();
    case ColumnFormat::DateTime:
    case ColumnFormat::Date:
    case ColumnFormat::Time:
        return field.toDouble();
    case ColumnFormat::Money:
        return field.toLongLong();
    case ColumnFormat::Minutes:
    case ColumnFormat::Integer:
        return field.toInt();
    }
    return field;
}

// ---- the statements ----------------------------------------------------------------------

ReportStatement rowsStatement(const ReportFilter& filter) {
    const Source s = sourceOf(filter);
    QStringList fields;
    for (const ReportColumn& c : reportColumns(filter.kind))
        fields << c.field;
    return {QStringLiteral("SELECT %1 FROM %2%3 ORDER BY DTime, DID")
                .arg(fields.join(key(", ")), s.table, s.whereClause()),
            s.params};
}

ReportStatement totalsStatement(const ReportFilter& filter) {
    const Source s = sourceOf(filter);
    // Transactions and timers total what was collected (timers only what came in), cash and
    // the cafeteria what the rows cost.
    QString total = key("SUM(DCost)");
    QString used = key("0");
    if (filter.kind == ReportKind::Transactions)
        total = key("SUM(DCollected)");
    if (filter.kind == ReportKind::Timers)
        total = key("SUM(CASE WHEN DCollected > 0 THEN DCollected ELSE 0 END)");
    if (filter.kind == ReportKind::Transactions || filter.kind == ReportKind::Timers)
        used = key("SUM(DUsedTime)");
    return {QStringLiteral("SELECT COUNT(*), %1, %2 FROM %3%4")
                .arg(total, used, s.table, s.whereClause()),
            s.params};
}

// The rows of the summary: every operation in the window, of one cashier when one is named.
Source summaryRange(const BusinessWindow& window, const QString& cashier) {
    ReportFilter filter;
    filter.window = window;
    filter.cashier = cashier;
    return sourceOf(filter);
}

// Per operation code: count, money, minutes and the sessions the rows settle (see
// DaySummary::sessions).
ReportStatement byOperationStatement(const Source& range) {
    db::Params params = range.params;
    params.insert(key("Guest"), op::Usage);
    params.insert(key("Timer"), op::Timer);
    params.insert(key("Member"), op::Member);
    return {QStringLiteral("SELECT DOP, COUNT(*), SUM(DCollected), SUM(DUsedTime), "
                           "SUM(CASE WHEN DOP = :Guest OR DOP = :Timer OR "
                           "(DOP = :Member AND DStartTime > 0) THEN 1 ELSE 0 END) "
                           "FROM Transactions%1 GROUP BY DOP ORDER BY DOP")
                .arg(range.whereClause()),
            params};
}

ReportStatement byOperatorStatement(const Source& range) {
    return {QStringLiteral("SELECT DCashier, COUNT(*), SUM(DCollected) FROM Transactions%1 "
                           "GROUP BY DCashier ORDER BY DCashier")
                .arg(range.whereClause()),
            range.params};
}

// Money per business day and per hour of it, in one grouped pass. A row's time of day is its
// DTime less its DDate (the journal writes the day of DTime there), so the grouping needs no
// rounding function that engines spell differently; its business time (BT) counts from the
// day's start and wraps past midnight.
ReportStatement revenueStatement(const Source& range, TDateTime dayStart) {
    const double start = double(startMs(dayStart)) / double(MsPerDay);
    db::Params params = range.params;
    params.insert(key("DayStartA"), start - HalfMs);
    params.insert(key("DayStartB"), start - HalfMs);
    params.insert(key("StartA"), start);
    params.insert(key("StartB"), start);
    QStringList hours;
    for (int h = 0; h < 24; ++h) {
        const QString from = QStringLiteral("H%1").arg(h), to = QStringLiteral("H%1to").arg(h);
        params.insert(from, h / 24.0 - HalfMs);
        params.insert(to, h == 23 ? 2.0 : (h + 1) / 24.0 - HalfMs);
        hours << QStringLiteral("SUM(CASE WHEN BT >= :%1 AND BT < :%2 THEN DCollected ELSE 0 END)")
                     .arg(from, to);
    }
    return {QStringLiteral(
                "SELECT BDay, SUM(DCollected), %1 FROM ("
                "SELECT DCollected, "
                "CASE WHEN DTime - DDate >= :DayStartA THEN DDate ELSE DDate - 1 END AS BDay, "
                "CASE WHEN DTime - DDate >= :DayStartB THEN DTime - DDate - :StartA "
                "ELSE DTime - DDate - :StartB + 1 END AS BT "
                "FROM Transactions%2) AS R GROUP BY BDay")
                .arg(hours.join(key(", ")), range.whereClause()),
            params};
}

// The paid order lines booked in the window, as the cafeteria report reads them.
ReportStatement cafeteriaStatement(const BusinessWindow& window, const QString& cashier) {
    ReportFilter filter;
    filter.kind = ReportKind::Cafeteria;
    filter.window = window;
    filter.cashier = cashier;
    const Source paid = sourceOf(filter);
    return {QStringLiteral("SELECT SUM(DQty), SUM(DCost) FROM Orders%1").arg(paid.whereClause()),
            paid.params};
}

QSqlQuery run(db::Database& db, const ReportStatement& statement) {
    return db.query(statement.sql, statement.params);
}

} // namespace

BusinessWindow GetEndDate(const QDate& startDate, const QDate& endDate, TDateTime dayStart) {
    const qint64 start = startMs(dayStart);
    BusinessWindow w;
    w.start = encodeMs(startDate, start);
    // One second before the next day's start: on the next calendar day unless the day starts
    // at midnight, whatever the hour.
    w.shifted = start >= 1000;
    w.end =
        w.shifted ? encodeMs(endDate.addDays(1), start - 1000) : encodeMs(endDate, MsPerDay - 1000);
    return w;
}

TDateTime windowLimit(const BusinessWindow& window) {
    const qint64 ms = msOfDay(window.end) + 1000;
    const QDate day = dateOf(window.end + HalfMs); // a value just below midnight is that day
    return ms >= MsPerDay ? encodeMs(day.addDays(1), ms - MsPerDay) : encodeMs(day, ms);
}

QDate businessDay(TDateTime now, TDateTime dayStart) {
    const QDate today = dateOf(now + HalfMs);
    return msOfDay(now) < startMs(dayStart) ? today.addDays(-1) : today;
}

ReportAccess reportAccess(const operators::TCashier* cashier) {
    using operators::Right;
    if (!cashier || cashier->Admin() || !cashier->Denied(Right::CheckAllReports))
        return ReportAccess::Full;
    if (!cashier->Hidden(operators::Window::Reporting) &&
        !cashier->Denied(Right::TransactionReport))
        return ReportAccess::OwnRows;
    return ReportAccess::None;
}

QString operationCaption(int code) {
    switch (code) {
    case op::AddTime:
        return key("Add Time");
    case op::Member:
        return key("Members");
    case op::PrepaidLogin:
        return key("Prepaid Login");
    case op::Usage:
        return key("Usage Cost");
    case op::Cafeteria:
        return key("Cafeteria");
    case op::CancelPayment:
        return key("Cancel Payment");
    case op::Timer:
        return key("Timers");
    case op::CashIncome:
        return key("Income");
    case op::CashExpense:
        return key("Expense");
    case op::Ticket:
        return key("Ticket");
    }
    return QString::number(code);
}

QVector<ReportColumn> reportColumns(ReportKind kind) {
    using F = ColumnFormat;
    switch (kind) {
    case ReportKind::Transactions:
        return {{key("DTime"), key("Date"), F::DateTime},
                {key("DUserName"), key("Username"), F::Text},
                {key("DHostName"), key("Hostname"), F::Text},
                {key("DIp"), key("IP"), F::Text},
                {key("DDesc"), key("Description"), F::Text},
                {key("DStartTime"), key("Start Time"), F::Time},
                {key("DEndTime"), key("End Time"), F::Time},
                {key("DUsedTime"), key("Used"), F::Minutes},
                {key("DCost"), key("Cost"), F::Money},
                {key("DCollected"), key("Collected"), F::Money},
                {key("DCashier"), key("Cashier"), F::Text}};
    case ReportKind::Cash:
        return {{key("DDate"), key("Date"), F::Date},
                {key("DTime"), key("Time"), F::Time},
                {key("DDesc"), key("Description"), F::Text},
                {key("DCost"), key("Cost"), F::Money},
                {key("DCashier"), key("Cashier"), F::Text}};
    case ReportKind::Cafeteria:
        return {{key("DTime"), key("Date"), F::DateTime},
                {key("DItem"), key("Item"), F::Text},
                {key("DQty"), key("Qty"), F::Integer},
                {key("DCost"), key("Cost"), F::Money},
                {key("DCashier"), key("Cashier"), F::Text}};
    case ReportKind::Timers:
        return {{key("DDate"), key("Date"), F::Date},
                {key("DTime"), key("Time"), F::Time},
                {key("DHostName"), key("Timer"), F::Text},
                {key("DStartTime"), key("Start Time"), F::Time},
                {key("DEndTime"), key("End Time"), F::Time},
                {key("DUsedTime"), key("Used"), F::Minutes},
                {key("DCost"), key("Cost"), F::Money},
                {key("DCollected"), key("Collected"), F::Money},
                {key("DCashier"), key("Cashier"), F::Text}};
    }
    return {};
}

QVector<ReportStatement> reportStatements(const ReportFilter& filter) {
    return {rowsStatement(filter), totalsStatement(filter)};
}

ReportTotals reportTotals(db::Database& db, const ReportFilter& filter) {
    QSqlQuery q = run(db, totalsStatement(filter));
    ReportTotals t;
    if (q.next()) {
        // An empty sum is 0.
        t.count = q.value(0).toInt();
        t.total = q.value(1).toLongLong();
        t.usedMinutes = q.value(2).toLongLong();
    }
    return t;
}

Report runReport(db::Database& db, const ReportFilter& filter) {
    Report report;
    static const char* const captions[] = {"Transactions Report", "Cash Report", "Order Report",
                                           "Timers Report"};
    report.caption = key(captions[int(filter.kind)]);
    report.columns = reportColumns(filter.kind);
    QSqlQuery q = run(db, rowsStatement(filter));
    while (q.next()) {
        QVector<QVariant> row;
        row.reserve(report.columns.size());
        for (int i = 0; i < report.columns.size(); ++i)
            row.append(valueOf(q.value(i), report.columns.at(i).format));
        report.rows.append(std::move(row));
    }
    report.totals = reportTotals(db, filter);
    return report;
}

QVector<ReportStatement> summaryStatements(const BusinessWindow& window, const QString& cashier,
                                           TDateTime dayStart) {
    const Source range = summaryRange(window, cashier);
    return {byOperationStatement(range), byOperatorStatement(range),
            revenueStatement(range, dayStart), cafeteriaStatement(window, cashier)};
}

DaySummary daySummary(db::Database& db, const BusinessWindow& window, const QString& cashier,
                      TDateTime dayStart) {
    DaySummary out;
    out.window = window;
    out.dayStart = dayStart;
    const Source range = summaryRange(window, cashier);

    QSqlQuery q = run(db, byOperationStatement(range));
    while (q.next()) {
        const int code = q.value(0).toInt();
        const qint64 collected = q.value(2).toLongLong();
        out.byOperation.append({QString::number(code), q.value(1).toInt(), collected});
        out.total += collected;
        out.minutesSold += q.value(3).toLongLong();
        out.sessions += q.value(4).toInt();
        if (code == op::CashIncome)
            out.cashIncome += collected;
        else if (code == op::CashExpense)
            out.cashExpense += collected;
    }

    q = run(db, byOperatorStatement(range));
    while (q.next())
        out.byOperator.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toLongLong()});

    out.revenueByHour = QVector<qint64>(24, 0);
    QHash<QDate, qint64> byDay;
    q = run(db, revenueStatement(range, dayStart));
    while (q.next()) {
        byDay[dateOf(q.value(0).toDouble())] += q.value(1).toLongLong();
        for (int h = 0; h < 24; ++h)
            out.revenueByHour[h] += q.value(2 + h).toLongLong();
    }
    for (QDate d = dateOf(window.start); d <= businessDay(window.end, dayStart); d = d.addDays(1))
        out.revenueByDay.append({d, byDay.value(d)});

    q = run(db, cafeteriaStatement(window, cashier));
    if (q.next()) {
        out.cafeteriaItems = q.value(0).toInt();
        out.cafeteriaSales = q.value(1).toLongLong();
    }
    return out;
}

} // namespace lanora::desk
