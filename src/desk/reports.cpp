#include "desk/reports.h"

#include "db/database.h"
#include "db/transaction_hours.h"
#include "desk/journal.h"
#include "operators/cashier.h"
#include "platform/datetime.h"

#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <functional>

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
    if (!filter.branches.isEmpty()) {
        QStringList names;
        for (int i = 0; i < filter.branches.size(); ++i) {
            names << QStringLiteral(":Branch%1").arg(i);
            s.params.insert(QStringLiteral("Branch%1").arg(i), rowBranch(filter.branches.at(i)));
        }
        s.where.prepend(QStringLiteral("DBranch IN (%1)").arg(names.join(key(", "))));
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

// The rows of the summary: every operation of a branch in the window, of one cashier when one is
// named.
Source summaryRange(const BusinessWindow& window, const QString& cashier, const QString& branch) {
    ReportFilter filter;
    filter.window = window;
    filter.cashier = cashier;
    filter.branches = {branch};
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
ReportStatement byOperatorStatement(const BusinessWindow& window, const QString& cashier,
                                    const QString& branch) {
    db::Params params;
    for (const char* suffix : {"A", "B"}) {
        params.insert(key("Date1") + QLatin1String(suffix), window.start);
        params.insert(key("Date2") + QLatin1String(suffix), windowLimit(window));
    }
    for (const char* suffix : {"A", "B", "C", "D"})
        params.insert(key("Branch") + QLatin1String(suffix), rowBranch(branch));
    QString only;
    if (!cashier.isEmpty()) {
        only = key(" AND name = :DS");
        params.insert(key("DS"), cashier);
    }
    return {
        QStringLiteral("WITH RECURSIVE names(name) AS ("
                       "SELECT MIN(DCashier) FROM Transactions WHERE DBranch = :BranchA UNION ALL "
                       "SELECT (SELECT MIN(DCashier) FROM Transactions WHERE DBranch = :BranchB "
                       "AND DCashier > names.name) "
                       "FROM names WHERE names.name IS NOT NULL) "
                       "SELECT name, "
                       "(SELECT COUNT(*) FROM Transactions WHERE DBranch = :BranchC "
                       "AND DCashier = names.name AND DTime >= :Date1A AND DTime < :Date2A), "
                       "(SELECT SUM(DCollected) FROM Transactions WHERE DBranch = :BranchD "
                       "AND DCashier = names.name AND DTime >= :Date1B AND DTime < :Date2B) "
                       "FROM names WHERE name IS NOT NULL%1 ORDER BY name")
            .arg(only),
        params};
}

// A parameter that is a fraction of a day. Written as a number in the statement, a server engine
// would take it for the type of what it meets first there (the whole hour count), and drop the
// fraction.
QString real(const char* name) {
    return QStringLiteral("CAST(:%1 AS DOUBLE PRECISION)").arg(QLatin1String(name));
}

// The hours of the window from its start.
int hourSlots(const BusinessWindow& window) {
    return std::max(1, int(std::ceil((windowLimit(window) - window.start) * 24 - HalfMs * 24)));
}

// Money per hour of the window, hour n from its start: n / 24 is the business day, n % 24 the
// hour of it. Each hour is one range of the time index, so nothing is sorted; its bounds sit
// half a millisecond before the hour, so that a row written at the hour itself is never taken
// for the hour before, and the first and the last are the window's own.
ReportStatement revenueStatement(const BusinessWindow& window, const QString& cashier,
                                 const QString& branch) {
    db::Params params;
    params.insert(key("Branch"), rowBranch(branch));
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
                           "DBranch = :Branch AND DTime >= CASE WHEN n = 0 THEN %2 "
                           "ELSE %3 + n * %4 - %5 END AND "
                           "DTime < CASE WHEN n + 1 = :SlotsB THEN %6 "
                           "ELSE %7 + (n + 1) * %8 - %9 END%1) FROM slots ORDER BY n")
                .arg(only, real("Date1"), real("OriginA"), real("HourA"), real("HalfA"),
                     real("Date2"), real("OriginB"), real("HourB"), real("HalfB")),
            params};
}

// The paid order lines booked in the window, as the cafeteria report reads them.
ReportStatement cafeteriaStatement(const BusinessWindow& window, const QString& cashier,
                                   const QString& branch) {
    ReportFilter filter;
    filter.kind = ReportKind::Cafeteria;
    filter.window = window;
    filter.cashier = cashier;
    filter.branches = {branch};
    const Source paid = sourceOf(filter);
    return {QStringLiteral("SELECT SUM(DQty), SUM(DCost) FROM Orders%1").arg(paid.whereClause()),
            paid.params};
}

QSqlQuery run(db::Database& db, const ReportStatement& statement) {
    return db.query(statement.sql, statement.params);
}

// Reads a statement's rows to the end and lets it go before the next statement starts: a server
// engine hands out the rows of one statement at a time, and letting go of a statement while the
// next one streams would cut the next one short.
void eachRow(db::Database& db, const ReportStatement& statement,
             const std::function<void(const QSqlQuery&)>& row) {
    QSqlQuery q = run(db, statement);
    while (q.next())
        row(q);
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

Report runReport(db::Database& db, const ReportFilter& asked) {
    ReportFilter filter = asked;
    if (filter.branches.isEmpty())
        filter.branches = journalBranches(db);
    Report report;
    static const char* const captions[] = {"Transactions Report", "Cash Report", "Order Report",
                                           "Timers Report"};
    report.caption = key(captions[int(filter.kind)]);
    report.columns = reportColumns(filter.kind);
    eachRow(db, rowsStatement(filter), [&](const QSqlQuery& q) {
        QVector<QVariant> row;
        row.reserve(report.columns.size());
        for (int i = 0; i < report.columns.size(); ++i)
            row.append(valueOf(q.value(i), report.columns.at(i).format));
        report.rows.append(std::move(row));
    });
    report.totals = reportTotals(db, filter);
    return report;
}

QVector<ReportStatement> summaryStatements(const BusinessWindow& window, const QString& cashier,
                                           TDateTime, const QString& branch) {
    return {byOperationStatement(summaryRange(window, cashier, branch)),
            byOperatorStatement(window, cashier, branch), revenueStatement(window, cashier, branch),
            cafeteriaStatement(window, cashier, branch)};
}

// The least name of the table's branches above each one before: a few steps along the index
// that leads with the branch, however many rows each branch has.
QStringList branchesOf(db::Database& db, const QString& table) {
    QStringList names;
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("WITH RECURSIVE b(name) AS (SELECT MIN(DBranch) FROM %1 UNION ALL "
                               "SELECT (SELECT MIN(DBranch) FROM %1 WHERE DBranch > b.name) "
                               "FROM b WHERE b.name IS NOT NULL) "
                               "SELECT name FROM b WHERE name IS NOT NULL")
                    .arg(table));
    for (const QSqlRecord& row : rows)
        names << row.value(0).toString();
    return names;
}

QStringList journalBranches(db::Database& db) {
    QStringList names = branchesOf(db, key("Transactions")) + branchesOf(db, key("Orders"));
    names.sort();
    names.removeDuplicates();
    return names;
}

namespace {

// Sessions are the rows that settle one: a guest's usage, a timer, a member's usage (a member
// row with a start time; time sold or debt collected has none).
bool settlesSession(int code, bool started) {
    return code == op::Usage || code == op::Timer || (code == op::Member && started);
}

void addOperation(DaySummary& out, QMap<int, MoneyLine>& byCode, int code, int count,
                  qint64 collected) {
    MoneyLine& line = byCode[code];
    line.key = QString::number(code);
    line.count += count;
    line.collected += collected;
    out.total += collected;
    if (code == op::CashIncome)
        out.cashIncome += collected;
    else if (code == op::CashExpense)
        out.cashExpense += collected;
}

// From the hourly sums the database keeps: a few rows per hour instead of every journal row.
// Only a business day that starts on the hour lines up with them.
void summaryFromHours(db::Database& db, DaySummary& out, const QString& cashier,
                      const QString& branch) {
    const qint64 first = db::transactionHour(out.window.start);
    const qint64 limit = db::transactionHour(windowLimit(out.window));
    db::Params params{{key("H1"), first}, {key("H2"), limit}, {key("B"), rowBranch(branch)}};
    QString sql = key("SELECT DHour, DOP, DCashier, DStarted, DCount, DCollected, DUsedTime "
                      "FROM TransactionHours WHERE DBranch = :B AND DHour >= :H1 AND DHour < :H2 "
                      "AND DCount > 0");
    if (!cashier.isEmpty()) {
        sql += key(" AND DCashier = :DS");
        params.insert(key("DS"), cashier);
    }
    QMap<int, MoneyLine> byCode;
    QMap<QString, MoneyLine> byName;
    QVector<qint64> byDay(int((limit - first + 23) / 24), 0);
    QSqlQuery q = db.query(sql, params);
    while (q.next()) {
        const qint64 offset = q.value(0).toLongLong() - first;
        const int code = q.value(1).toInt();
        const QString name = q.value(2).toString();
        const int count = q.value(4).toInt();
        const qint64 collected = q.value(5).toLongLong();
        addOperation(out, byCode, code, count, collected);
        MoneyLine& op = byName[name];
        op.key = name;
        op.count += count;
        op.collected += collected;
        out.minutesSold += q.value(6).toLongLong();
        if (settlesSession(code, q.value(3).toInt() != 0))
            out.sessions += count;
        out.revenueByHour[int(offset % 24)] += collected;
        byDay[int(offset / 24)] += collected;
    }
    out.byOperation = byCode.values().toVector();
    out.byOperator = byName.values().toVector();
    const QDate firstDay = dateOf(out.window.start);
    for (int d = 0; d < byDay.size(); ++d)
        out.revenueByDay.append({firstDay.addDays(d), byDay.at(d)});
}

// From the journal rows themselves, for a day that starts between hours or an engine that keeps
// no hourly sums.
void summaryFromJournal(db::Database& db, DaySummary& out, const QString& cashier,
                        const QString& branch) {
    const BusinessWindow& window = out.window;
    QMap<int, MoneyLine> byCode;
    eachRow(db, byOperationStatement(summaryRange(window, cashier, branch)),
            [&](const QSqlQuery& q) {
                addOperation(out, byCode, q.value(0).toInt(), q.value(1).toInt(),
                             q.value(2).toLongLong());
                out.minutesSold += q.value(3).toLongLong();
                out.sessions += q.value(4).toInt();
            });
    out.byOperation = byCode.values().toVector();

    eachRow(db, byOperatorStatement(window, cashier, branch), [&](const QSqlQuery& q) {
        if (const int count = q.value(1).toInt(); count > 0)
            out.byOperator.append({q.value(0).toString(), count, q.value(2).toLongLong()});
    });

    const QDate first = dateOf(window.start);
    eachRow(db, revenueStatement(window, cashier, branch), [&](const QSqlQuery& q) {
        const int slot = q.value(0).toInt();
        const qint64 money = q.value(1).toLongLong();
        out.revenueByHour[slot % 24] += money;
        if (slot % 24 == 0)
            out.revenueByDay.append({first.addDays(slot / 24), 0});
        out.revenueByDay.last().second += money;
    });
}

// One branch's summary.
DaySummary branchSummary(db::Database& db, const BusinessWindow& window, const QString& cashier,
                         TDateTime dayStart, const QString& branch) {
    DaySummary out;
    out.window = window;
    out.dayStart = dayStart;
    out.revenueByHour = QVector<qint64>(24, 0);
    constexpr qint64 MsPerHour = 3600000;
    if (db::keepsTransactionHours(db) && startMs(dayStart) % MsPerHour == 0)
        summaryFromHours(db, out, cashier, branch);
    else
        summaryFromJournal(db, out, cashier, branch);

    QSqlQuery q = run(db, cafeteriaStatement(window, cashier, branch));
    if (q.next()) {
        out.cafeteriaItems = q.value(0).toInt();
        out.cafeteriaSales = q.value(1).toLongLong();
    }
    return out;
}

// Lines of one key added up, in key order (operation codes as numbers).
QVector<MoneyLine> addLines(const QVector<MoneyLine>& a, const QVector<MoneyLine>& b,
                            bool numeric) {
    QMap<QString, MoneyLine> byText;
    QMap<int, MoneyLine> byCode;
    for (const MoneyLine& line : a + b) {
        MoneyLine& sum = numeric ? byCode[line.key.toInt()] : byText[line.key];
        sum.key = line.key;
        sum.count += line.count;
        sum.collected += line.collected;
    }
    return (numeric ? byCode.values() : byText.values()).toVector();
}

void addSummary(DaySummary& total, const DaySummary& part) {
    total.byOperation = addLines(total.byOperation, part.byOperation, true);
    total.byOperator = addLines(total.byOperator, part.byOperator, false);
    total.sessions += part.sessions;
    total.minutesSold += part.minutesSold;
    total.cafeteriaItems += part.cafeteriaItems;
    total.cafeteriaSales += part.cafeteriaSales;
    total.cashIncome += part.cashIncome;
    total.cashExpense += part.cashExpense;
    total.total += part.total;
    for (int h = 0; h < total.revenueByHour.size(); ++h)
        total.revenueByHour[h] += part.revenueByHour.at(h);
    // The same window gives every branch the same days.
    for (int d = 0; d < total.revenueByDay.size(); ++d)
        total.revenueByDay[d].second += part.revenueByDay.at(d).second;
}

} // namespace

DaySummary daySummary(db::Database& db, const BusinessWindow& window, const QString& cashier,
                      TDateTime dayStart, const QStringList& branches) {
    QStringList names = branches.isEmpty() ? journalBranches(db) : branches;
    // Without any branch the summary is one of nothing: every day and hour at 0.
    if (names.isEmpty())
        names << QString();
    DaySummary out = branchSummary(db, window, cashier, dayStart, names.first());
    for (qsizetype i = 1; i < names.size(); ++i)
        addSummary(out, branchSummary(db, window, cashier, dayStart, names.at(i)));
    return out;
}

} // namespace lanora::desk
