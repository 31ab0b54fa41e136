#include "desk/reports.h"

#include "db/database.h"
#include "desk/journal.h"
#include "operators/cashier.h"
#include "platform/datetime.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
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

// Per operation code the journal writes: count, money, minutes and the sessions the rows settle
// (see DaySummary::sessions). Listing the codes lets the database read each code's range of
// its index in turn, already grouped, instead of sorting the window's rows.
ReportStatement byOperationStatement(const Source& range) {
    Source s = range;
    QStringList codes;
    for (int code = op::AddTime; code <= op::Ticket; ++code) {
        codes << QStringLiteral(":Code%1").arg(code);
        s.params.insert(QStringLiteral("Code%1").arg(code), code);
    }
    s.where.prepend(QStringLiteral("DOP IN (%1)").arg(codes.join(key(", "))));
    s.params.insert(key("Guest"), op::Usage);
    s.params.insert(key("Timer"), op::Timer);
    s.params.insert(key("Member"), op::Member);
    return {QStringLiteral("SELECT DOP, COUNT(*), SUM(DCollected), SUM(DUsedTime), "
                           "SUM(CASE WHEN DOP = :Guest OR DOP = :Timer OR "
                           "(DOP = :Member AND DStartTime > 0) THEN 1 ELSE 0 END) "
                           "FROM Transactions%1 GROUP BY DOP ORDER BY DOP")
                .arg(s.whereClause()),
            s.params};
}

// Per operator: the names come from their index one after the other (each the least name
// above the one before), and each name's rows of the window from its range of that index.
ReportStatement byOperatorStatement(const BusinessWindow& window, const QString& cashier) {
    db::Params params;
    for (const char* suffix : {"A", "B"}) {
        params.insert(key("Date1") + QLatin1String(suffix), window.start);
        params.insert(key("Date2") + QLatin1String(suffix), windowLimit(window));
    }
    QString only;
    if (!cashier.isEmpty()) {
        only = key(" AND name = :DS");
        params.insert(key("DS"), cashier);
    }
    return {QStringLiteral(
                "WITH RECURSIVE names(name) AS ("
                "SELECT MIN(DCashier) FROM Transactions UNION ALL "
                "SELECT (SELECT MIN(DCashier) FROM Transactions WHERE DCashier > names.name) "
                "FROM names WHERE names.name IS NOT NULL) "
                "SELECT name, "
                "(SELECT COUNT(*) FROM Transactions WHERE DCashier = names.name "
                "AND DTime >= :Date1A AND DTime < :Date2A), "
                "(SELECT SUM(DCollected) FROM Transactions WHERE DCashier = names.name "
                "AND DTime >= :Date1B AND DTime < :Date2B) "
                "FROM names WHERE name IS NOT NULL%1 ORDER BY name")
                .arg(only),
            params};
}

// The hours of the window from its start.
int hourSlots(const BusinessWindow& window) {
    return std::max(1, int(std::ceil((windowLimit(window) - window.start) * 24 - HalfMs * 24)));
}

// Money per hour of the window, hour n from its start: n / 24 is the business day, n % 24 the
// hour of it. Each hour is one range of the time index, so nothing is sorted; its bounds sit
// half a millisecond before the hour, so that a row written at the hour itself is never taken
// for the hour before, and the first and the last are the window's own.
ReportStatement revenueStatement(const BusinessWindow& window, const QString& cashier) {
    db::Params params;
    params.insert(key("Slots"), hourSlots(window));
    params.insert(key("SlotsB"), hourSlots(window));
    params.insert(key("Date1"), window.start);
    params.insert(key("Date2"), windowLimit(window));
    for (const char* suffix : {"A", "B"}) {
        params.insert(key("Origin") + QLatin1String(suffix), window.start);
        params.insert(key("Hour") + QLatin1String(suffix), 1.0 / 24);
        params.insert(key("Half") + QLatin1String(suffix), HalfMs);
    }
    QString only;
    if (!cashier.isEmpty()) {
        only = key(" AND DCashier = :DS");
        params.insert(key("DS"), cashier);
    }
    return {QStringLiteral("WITH RECURSIVE slots(n) AS (SELECT 0 UNION ALL "
                           "SELECT n + 1 FROM slots WHERE n + 1 < :Slots) "
                           "SELECT n, (SELECT SUM(DCollected) FROM Transactions WHERE "
                           "DTime >= CASE WHEN n = 0 THEN :Date1 "
                           "ELSE :OriginA + n * :HourA - :HalfA END AND "
                           "DTime < CASE WHEN n + 1 = :SlotsB THEN :Date2 "
                           "ELSE :OriginB + (n + 1) * :HourB - :HalfB END%1) FROM slots ORDER BY n")
                .arg(only),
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
                                           TDateTime) {
    return {byOperationStatement(summaryRange(window, cashier)),
            byOperatorStatement(window, cashier), revenueStatement(window, cashier),
            cafeteriaStatement(window, cashier)};
}

DaySummary daySummary(db::Database& db, const BusinessWindow& window, const QString& cashier,
                      TDateTime dayStart) {
    DaySummary out;
    out.window = window;
    out.dayStart = dayStart;

    QSqlQuery q = run(db, byOperationStatement(summaryRange(window, cashier)));
    while (q.next()) {
        const int code = q.value(0).toInt();
        const qint64 collected = q.value(2).toLongLong();
        out.byOperation.append({QString::number(code), q.value(1).toInt(), collected});
        out.minutesSold += q.value(3).toLongLong();
        out.sessions += q.value(4).toInt();
        if (code == op::CashIncome)
            out.cashIncome += collected;
        else if (code == op::CashExpense)
            out.cashExpense += collected;
    }

    q = run(db, byOperatorStatement(window, cashier));
    while (q.next())
        if (const int count = q.value(1).toInt(); count > 0)
            out.byOperator.append({q.value(0).toString(), count, q.value(2).toLongLong()});

    out.revenueByHour = QVector<qint64>(24, 0);
    const QDate first = dateOf(window.start);
    q = run(db, revenueStatement(window, cashier));
    while (q.next()) {
        const int slot = q.value(0).toInt();
        const qint64 money = q.value(1).toLongLong();
        out.total += money;
        out.revenueByHour[slot % 24] += money;
        if (slot % 24 == 0)
            out.revenueByDay.append({first.addDays(slot / 24), 0});
        out.revenueByDay.last().second += money;
    }

    q = run(db, cafeteriaStatement(window, cashier));
    if (q.next()) {
        out.cafeteriaItems = q.value(0).toInt();
        out.cafeteriaSales = q.value(1).toLongLong();
    }
    return out;
}

} // namespace lanora::desk
