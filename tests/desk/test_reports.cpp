/*
 * Tests the desk reports against real bookings on each database engine. It covers how a moment
 * maps to a business day and its window, what the transaction, cash, cafeteria and timer reports
 * select and total, the day-close summary, and the split by branch. Bookings go through a
 * TransactionJournal that reads its cashier from a fixture field at each write, while order lines
 * are inserted straight into Orders. One test asks the database for the plan of every statement
 * the reports run and requires each to use an index. Money is compared in whole ten-thousandths,
 * so toCurrency(1) equals 10000.
 */
#include "db/database.h"
#include "desk/journal.h"
#include "desk/reports.h"
#include "platform/datetime.h"
#include "platform/money.h"

#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QSqlRecord>

#include <algorithm>

#include <gtest/gtest.h>

using namespace lanora::desk;
using lanora::db::Database;
using lanora::platform::dateTimeToStr;
using lanora::platform::encodeDate;
using lanora::platform::encodeTime;
using lanora::platform::TDateTime;
using lanora::platform::toCurrency;
using lanora::test::s;

namespace {

// TDateTime counts days with the time of day as a fraction, so adding a date and a time gives one
// moment; seconds and milliseconds default to zero.
TDateTime at(int y, int m, int d, int hh, int mm, int ss = 0, int ms = 0) {
    return encodeDate(y, m, d) + encodeTime(hh, mm, ss, ms);
}

struct WindowCase {
    const char* name;
    TDateTime now;      // when the report opens
    TDateTime dayStart; // the start setting
    QDate day;          // the day the pickers open at
    TDateTime start, end;
    // Expected shifted flag; in these cases it is false only where the window ends on the same
    // calendar day it starts.
    bool shifted;
};

} // namespace

// ---- the business day ----------------------------------------------------------------------

TEST(BusinessDay, WindowOfTheDayAReportOpensAt) {
    const TDateTime six = encodeTime(6, 0, 0);
    // Each case expects a window from the day start to one second before the next day start,
    // including across a year end and a month end.
    const WindowCase cases[] = {
        {"03:00 on the 10th is still the 9th", at(2026, 3, 10, 3, 0), six, QDate(2026, 3, 9),
         at(2026, 3, 9, 6, 0), at(2026, 3, 10, 5, 59, 59), true},
        {"31 December ends in the new year", at(2026, 12, 31, 22, 0), six, QDate(2026, 12, 31),
         at(2026, 12, 31, 6, 0), at(2027, 1, 1, 5, 59, 59), true},
        {"a month's last day ends on the 1st", at(2027, 2, 28, 6, 0), six, QDate(2027, 2, 28),
         at(2027, 2, 28, 6, 0), at(2027, 3, 1, 5, 59, 59), true},
        {"a day from 14:00 ends after its start", at(2026, 3, 10, 13, 59, 59), encodeTime(14, 0, 0),
         QDate(2026, 3, 9), at(2026, 3, 9, 14, 0), at(2026, 3, 10, 13, 59, 59), true},
        {"a day from midnight ends the same day", at(2026, 3, 10, 0, 0), encodeTime(0, 0, 0),
         QDate(2026, 3, 10), at(2026, 3, 10, 0, 0), at(2026, 3, 10, 23, 59, 59), false},
        {"the setting's seconds do not count", at(2026, 3, 10, 6, 0, 10), encodeTime(6, 0, 30),
         QDate(2026, 3, 10), at(2026, 3, 10, 6, 0), at(2026, 3, 11, 5, 59, 59), true},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A moment before the day start belongs to the previous calendar day: 03:00 on the 10th
        // against 06:00 gives the 9th, and 13:59:59 against 14:00 does too.
        const QDate day = businessDay(c.now, c.dayStart);
        EXPECT_EQ(day, c.day);
        // Start and end are the same business day, so the window spans exactly one of them.
        const BusinessWindow w = GetEndDate(day, day, c.dayStart);
        // Moments are compared as text so that a failure prints readable date-times.
        EXPECT_EQ(dateTimeToStr(w.start), dateTimeToStr(c.start));
        EXPECT_EQ(dateTimeToStr(w.end), dateTimeToStr(c.end));
        EXPECT_LT(w.start, w.end);
        EXPECT_EQ(w.shifted, c.shifted);
    }
}

namespace {

class ReportsTest : public ::testing::TestWithParam<lanora::test::TestEngine> {
protected:
    lanora::test::TempHome home;
    Database db{lanora::test::testDatabase(GetParam(), home)};
    lanora::test::ManualClock clock;
    QString cashier = s("ann");
    // The cashier is read from the field at each booking, so book() switches operator by assigning
    // it first.
    TransactionJournal journal{db, clock, [this] { return cashier; }};
    const TDateTime dayStart = encodeTime(6, 0, 0);

    void SetUp() override { db.open(); }

    // Setting the clock first makes the row's time equal to when. A zero sessionStart means no
    // session, and EndAt then stays zero too.
    void book(TDateTime when, const char* who, int operation, const char* desc, double cost,
              double collected, int used = 0, TDateTime sessionStart = 0) {
        clock.set(when);
        cashier = s(who);
        TClientRecord r;
        r.Username = s("joe");
        r.Hostname = s("PC01");
        r.Desc = s(desc);
        r.Cost = cost;
        r.Collected = collected;
        r.Used = used;
        r.StartAt = sessionStart;
        r.EndAt = sessionStart ? when : 0;
        journal.SetTransaction(r, operation);
    }
    // DDate is the whole-day part of when and DTime the full moment. DCost is the line's amount
    // rather than a unit price, as the cafeteria totals show: Cola with quantity 2 at 3 totals
    // 3.00.
    void orderLine(TDateTime when, const char* who, const char* item, int qty, double cost,
                   bool paid) {
        db.exec(s("insert into Orders (DUser, DItem, DQty, DCost, DPayed, DDate, DTime, DType, "
                  "DCashier, DBranch) values ('PC01', :I, :Q, :C, :P, :D, :T, 0, :S, '')"),
                {{s("I"), s(item)},
                 {s("Q"), qty},
                 {s("C"), toCurrency(cost)},
                 {s("P"), paid},
                 {s("D"), std::floor(when)},
                 {s("T"), when},
                 {s("S"), s(who)}});
    }

    // The business window of that day in March 2026, from 06:00 to 05:59:59 the next day.
    BusinessWindow day(int d) const {
        return GetEndDate(QDate(2026, 3, d), QDate(2026, 3, d), dayStart);
    }
    // One column of a report's rows, as text joined by "|".
    static std::string column(const Report& r, const char* field) {
        // The field must be one of the report's columns; its index selects the cell in every row.
        int i = 0;
        while (r.columns.at(i).field != s(field))
            ++i;
        QStringList out;
        for (const auto& row : r.rows)
            out << row.at(i).toString();
        return out.join(s("|")).toStdString();
    }
};

LANORA_ON_BOTH_ENGINES(ReportsTest);

} // namespace

// ---- the reports ---------------------------------------------------------------------------

TEST_P(ReportsTest, TransactionFiltersSelectByCodeOperatorAndBusinessDay) {
    // Against the 10th's window, the 23:00 row on the 9th and the 06:00 row on the 11th fall
    // outside, while 05:59:59.700 on the 11th stays inside.
    book(at(2026, 3, 9, 23, 0), "bob", op::Usage, "before the day", 1, 1);
    book(at(2026, 3, 10, 6, 0), "ann", op::Usage, "first second", 2, 2, 30);
    book(at(2026, 3, 10, 12, 0), "bob", op::Cafeteria, "bob's cafe", 4, 4);
    book(at(2026, 3, 10, 14, 0), "ann", op::Member, "member", 8, 5, 60);
    book(at(2026, 3, 11, 5, 59, 59, 700), "ann", op::Usage, "last second", 16, 16, 15);
    book(at(2026, 3, 11, 6, 0), "ann", op::Usage, "next day", 32, 32);

    struct Case {
        const char* name;
        int operation;
        const char* cashier;
        bool showAll;
        std::string descs;
        int count;
        qint64 collected;
        qint64 minutes;
    };
    // Every operation collects 2+4+5+16=27 over 30+60+15=105 minutes. Showing all of Usage drops
    // the window and adds the 1 and the 32, for 51, but its minutes stay 45 because those two rows
    // used none. Own rows with showAll still keep to the day.
    const Case cases[] = {
        {"every operation of the day", reportop::All, "", false,
         "first second|bob's cafe|member|last second", 4, 27, 105},
        {"one code", op::Usage, "", false, "first second|last second", 2, 18, 45},
        {"one operator", reportop::All, "bob", false, "bob's cafe", 1, 4, 0},
        {"own rows", reportop::OwnRows, "ann", false, "first second|member|last second", 3, 23,
         105},
        {"own rows never leave the day", reportop::OwnRows, "ann", true,
         "first second|member|last second", 3, 23, 105},
        {"show all of a code", op::Usage, "", true,
         "before the day|first second|last second|next day", 4, 51, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportFilter f;
        f.operation = c.operation;
        f.cashier = s(c.cashier);
        f.showAll = c.showAll;
        f.window = day(10);
        const Report r = runReport(db, f);
        EXPECT_EQ(column(r, "DDesc"), c.descs);
        EXPECT_EQ(r.totals.count, c.count);
        EXPECT_EQ(r.totals.total, c.collected * 10000);
        EXPECT_EQ(r.totals.usedMinutes, c.minutes);
    }
    // The footer alone reads the same sums as the report.
    ReportFilter all;
    all.window = day(10);
    // reportTotals must give the same total as the totals runReport builds with its rows.
    EXPECT_EQ(reportTotals(db, all).total, runReport(db, all).totals.total);
}

// OwnRows with an empty cashier is rejected with ReportError by both the report and the footer
// totals.
TEST_P(ReportsTest, OwnRowsWithoutAnOperatorAreRefused) {
    ReportFilter f;
    f.operation = reportop::OwnRows;
    f.window = day(10);
    EXPECT_THROW(runReport(db, f), ReportError);
    EXPECT_THROW(reportTotals(db, f), ReportError);
}

// The name carries quotes and an "OR '1'='1" tail. Only the Transactions report holds a row for
// it, so the other kinds must return none, and exactly one row must come back. The name must also
// come back unchanged in DCashier.
TEST_P(ReportsTest, NamesAreDataNotSql) {
    const char* hostile = "O'Brien <b>\"x\";y' OR '1'='1";
    book(at(2026, 3, 10, 9, 0), hostile, op::Usage, "his", 3, 3);
    book(at(2026, 3, 10, 9, 5), "ann", op::Usage, "hers", 5, 5);
    for (ReportKind kind :
         {ReportKind::Transactions, ReportKind::Cash, ReportKind::Cafeteria, ReportKind::Timers}) {
        ReportFilter f;
        f.kind = kind;
        f.cashier = s(hostile);
        f.window = day(10);
        const Report r = runReport(db, f);
        EXPECT_EQ(r.rows.size(), kind == ReportKind::Transactions ? 1 : 0);
    }
    ReportFilter f;
    f.cashier = s(hostile);
    f.window = day(10);
    EXPECT_EQ(column(runReport(db, f), "DCashier"), hostile);
}

// The 7.00 usage row is neither income nor expense, so General is 100-30=70.
TEST_P(ReportsTest, CashKindsAndTheirTotals) {
    book(at(2026, 3, 10, 9, 0), "ann", op::CashIncome, "float", 100, 100);
    book(at(2026, 3, 10, 10, 0), "ann", op::CashExpense, "milk", -30, -30);
    book(at(2026, 3, 10, 11, 0), "ann", op::Usage, "usage", 7, 7);
    const struct {
        CashKind kind;
        std::string descs;
        qint64 total;
    } cases[] = {{CashKind::General, "float|milk", 70},
                 {CashKind::Income, "float", 100},
                 {CashKind::Expense, "milk", -30}};
    for (const auto& c : cases) {
        ReportFilter f;
        f.kind = ReportKind::Cash;
        f.cash = c.kind;
        f.window = day(10);
        const Report r = runReport(db, f);
        EXPECT_EQ(column(r, "DDesc"), c.descs);
        EXPECT_EQ(r.totals.total, c.total * 10000);
    }
}

// Only paid lines count: unpaid Chips is left out. Tea at 07:00 on the 11th lies after the
// window's end at 05:59:59, so it appears only with showAll, which raises the total from 30000 to
// 40000.
TEST_P(ReportsTest, CafeteriaShowsPaidLinesByBookingTimeOnly) {
    orderLine(at(2026, 3, 10, 9, 0), "ann", "Cola", 2, 3, true);
    orderLine(at(2026, 3, 10, 9, 30), "ann", "Chips", 1, 1.5, false);
    orderLine(at(2026, 3, 11, 7, 0), "bob", "Tea", 1, 1, true);
    ReportFilter f;
    f.kind = ReportKind::Cafeteria;
    f.window = day(10);
    Report r = runReport(db, f);
    EXPECT_EQ(r.caption, s("Order Report"));
    EXPECT_EQ(column(r, "DItem"), "Cola");
    // Column 2 of a cafeteria row is the quantity.
    EXPECT_EQ(r.rows.first().at(2).toInt(), 2);
    EXPECT_EQ(r.totals.total, 30000);
    f.showAll = true;
    r = runReport(db, f);
    EXPECT_EQ(column(r, "DItem"), "Cola|Tea");
    EXPECT_EQ(r.totals.total, 40000);
}

// Only the two Timer rows are listed. The second one collected -2, yet the total is 6.00 rather
// than 4.00, so a negative collection is left out of the sum while its 10 minutes still count,
// giving 40+10=50.
TEST_P(ReportsTest, TimerTotalCountsOnlyMoneyThatCameIn) {
    book(at(2026, 3, 10, 9, 0), "ann", op::Timer, "Usage Cost", 6, 6, 40);
    book(at(2026, 3, 10, 9, 30), "ann", op::Timer, "Usage Cost", 2, -2, 10);
    book(at(2026, 3, 10, 9, 45), "ann", op::Usage, "Usage Cost", 9, 9);
    ReportFilter f;
    f.kind = ReportKind::Timers;
    f.window = day(10);
    const Report r = runReport(db, f);
    EXPECT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.totals.total, 60000);
    EXPECT_EQ(r.totals.usedMinutes, 50);
}

// ---- the day close -------------------------------------------------------------------------

TEST_P(ReportsTest, DaySummaryOfASmallDay) {
    // The 10th's business day: 05:30 on the 10th still belongs to the 9th.
    book(at(2026, 3, 10, 5, 30), "bob", op::Usage, "night", 3, 3, 20, at(2026, 3, 10, 5, 10));
    book(at(2026, 3, 10, 6, 0), "ann", op::Usage, "guest", 5, 5, 30, at(2026, 3, 10, 5, 30));
    book(at(2026, 3, 10, 6, 59, 59), "ann", op::Member, "session", 4, 4, 45, at(2026, 3, 10, 6, 0));
    book(at(2026, 3, 10, 7, 10), "ann", op::Member, "Money Collect", 10, 10);
    book(at(2026, 3, 10, 23, 30), "bob", op::Timer, "timer", 6, 6, 60, at(2026, 3, 10, 22, 30));
    book(at(2026, 3, 11, 1, 15), "bob", op::Cafeteria, "cafe", 2, 2);
    book(at(2026, 3, 11, 2, 0), "ann", op::CashIncome, "float", 100, 100);
    book(at(2026, 3, 11, 3, 0), "ann", op::CashExpense, "milk", -30, -30);
    orderLine(at(2026, 3, 10, 20, 0), "bob", "Cola", 2, 2, true);
    orderLine(at(2026, 3, 10, 20, 5), "bob", "Chips", 5, 7, false);

    // The window runs from 06:00 on the 9th to 05:59:59 on the 12th, so every booking counts.
    const BusinessWindow w = GetEndDate(QDate(2026, 3, 9), QDate(2026, 3, 11), dayStart);
    const DaySummary d = daySummary(db, w, QString(), dayStart);
    const auto money = [](double v) { return toCurrency(v); };
    // The total is the journal's collections, 3+5+4+10+6+2+100-30 = 100; order lines add nothing
    // to it.
    EXPECT_EQ(d.total, money(100));
    EXPECT_EQ(d.sessions, 4); // guest, night, member session, timer; not the collection
    // 20+30+45+60 = 155 minutes from the four sessions.
    EXPECT_EQ(d.minutesSold, 155);
    // Items are the paid quantity, Cola's 2; unpaid Chips adds neither its 5 items nor its 7.00 of
    // sales.
    EXPECT_EQ(d.cafeteriaItems, 2);
    EXPECT_EQ(d.cafeteriaSales, money(2));
    EXPECT_EQ(d.cashIncome, money(100));
    EXPECT_EQ(d.cashExpense, money(-30));

    QStringList ops;
    for (const MoneyLine& l : d.byOperation)
        ops << QStringLiteral("%1:%2:%3").arg(l.key).arg(l.count).arg(l.collected / 10000);
    // Keys come in ascending order; the two keys with two rows sum to 3+5 = 8 and 4+10 = 14.
    EXPECT_EQ(ops.join(s(" ")).toStdString(), "1:2:14 3:2:8 4:1:2 6:1:6 7:1:100 8:1:-30");
    QStringList operators;
    for (const MoneyLine& l : d.byOperator)
        operators << QStringLiteral("%1:%2:%3").arg(l.key).arg(l.count).arg(l.collected / 10000);
    // ann: 5+4+10+100-30 = 89 over five rows; bob: 3+6+2 = 11 over three; order lines are not
    // counted here.
    EXPECT_EQ(operators.join(s(" ")).toStdString(), "ann:5:89 bob:3:11");

    // Hours count from 06:00: 05:30 is the business day's last hour, 01:15 its 20th.
    QVector<qint64> hours(24, 0);
    // The rows at 06:00 and 06:59:59 both land in the first hour, 5+4; 23:30 is 17 hours after
    // 06:00.
    hours[0] = money(5 + 4);
    hours[1] = money(10);
    hours[17] = money(6);
    hours[19] = money(2);
    hours[20] = money(100);
    hours[21] = money(-30);
    hours[23] = money(3);
    EXPECT_EQ(d.revenueByHour, hours);
    const QVector<QPair<QDate, qint64>> days{
        {QDate(2026, 3, 9), money(3)}, {QDate(2026, 3, 10), money(97)}, {QDate(2026, 3, 11), 0}};
    EXPECT_EQ(d.revenueByDay, days);

    // One operator's day.
    const DaySummary ann = daySummary(db, w, s("ann"), dayStart);
    // The cashier filter also reaches the order lines: ann's items are 0 because both lines were
    // bob's.
    EXPECT_EQ(ann.total, money(89));
    EXPECT_EQ(ann.byOperator.size(), 1);
    EXPECT_EQ(ann.cafeteriaItems, 0);
}

namespace {

// A statement with its parameters written into it, for an EXPLAIN that PostgreSQL cannot
// prepare. The values are the test's own numbers and names.
QString inlined(const ReportStatement& st) {
    // Strings go in single quotes, booleans as true or false, doubles with 17 significant digits
    // so a date-time's fraction survives, and anything else by toString.
    QString sql = st.sql;
    QStringList names = st.params.keys();
    // Longer names first, so that ":Date1A" is not taken for ":Date1" and an "A".
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& name : names) {
        const QVariant v = st.params.value(name);
        QString literal;
        if (v.typeId() == QMetaType::QString)
            literal = QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
        else if (v.typeId() == QMetaType::Bool)
            literal = v.toBool() ? s("true") : s("false");
        else if (v.typeId() == QMetaType::Double)
            literal = QString::number(v.toDouble(), 'g', 17);
        else
            literal = v.toString();
        // Replaces every occurrence of the placeholder in the statement.
        sql.replace(QLatin1Char(':') + name, literal);
    }
    return sql;
}

} // namespace

// The reports answer from the indexes: no statement reads the whole of a table.
TEST_P(ReportsTest, StatementsSearchIndexesInsteadOfScanningTables) {
    // Collects statements for no operator over two branches and for ann over one, under both All
    // and Usage and for all four kinds, plus the day-summary statements.
    QVector<ReportStatement> statements;
    for (const char* who : {"", "ann"}) {
        ReportFilter f;
        f.window = day(10);
        f.cashier = s(who);
        f.branches = who[0] ? QStringList{s("North")} : QStringList{s("North"), s("South")};
        for (int operation : {reportop::All, op::Usage})
            for (ReportKind kind : {ReportKind::Transactions, ReportKind::Cash,
                                    ReportKind::Cafeteria, ReportKind::Timers}) {
                f.kind = kind;
                f.operation = operation;
                statements += reportStatements(f);
            }
        statements += summaryStatements(f.window, f.cashier, dayStart, s("North"));
    }
    if (GetParam() == lanora::test::TestEngine::Postgres) {
        // A few rows are always read whole; with that way barred, only a statement that no
        // index answers still scans its table.
        db.exec(s("SET enable_seqscan = off"));
        for (const ReportStatement& st : statements) {
            SCOPED_TRACE(st.sql.toStdString());
            QStringList plan;
            // Here the values are written into the text; the SQLite path below binds them as
            // parameters.
            for (const QSqlRecord& row : db.rows(s("EXPLAIN ") + inlined(st)))
                plan << row.value(0).toString();
            const QString text = plan.join(s(" | "));
            EXPECT_FALSE(text.contains(s("Seq Scan"))) << text.toStdString();
            EXPECT_TRUE(text.contains(s("Index"))) << text.toStdString();
        }
        return;
    }
    for (const ReportStatement& st : statements) {
        SCOPED_TRACE(st.sql.toStdString());
        QStringList plan;
        // EXPLAIN QUERY PLAN returns one row per step, with its text in the detail column.
        for (const QSqlRecord& row : db.rows(s("EXPLAIN QUERY PLAN ") + st.sql, st.params))
            plan << row.value(s("detail")).toString();
        const QString text = plan.join(s(" | "));
        // Only full scans of Transactions and Orders fail the check; every statement must still
        // use some index.
        EXPECT_FALSE(text.contains(s("SCAN Transactions")) || text.contains(s("SCAN Orders")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(s("USING INDEX")) || text.contains(s("USING COVERING INDEX")))
            << text.toStdString();
    }
}

namespace {

// Flattens every summary field, including the per-hour and per-day sums, into one line, so two
// summaries compare with one equality and a failure shows both.
std::string summaryText(const DaySummary& d) {
    QStringList out{QStringLiteral("total %1 sessions %2 minutes %3 cash %4/%5")
                        .arg(d.total)
                        .arg(d.sessions)
                        .arg(d.minutesSold)
                        .arg(d.cashIncome)
                        .arg(d.cashExpense)};
    for (const MoneyLine& l : d.byOperation + d.byOperator)
        out << QStringLiteral("%1:%2:%3").arg(l.key).arg(l.count).arg(l.collected);
    for (qint64 h : d.revenueByHour)
        out << QString::number(h);
    for (const auto& [day, money] : d.revenueByDay)
        out << day.toString(Qt::ISODate) + QStringLiteral("=") + QString::number(money);
    return out.join(s(" ")).toStdString();
}

} // namespace

// The day close reads the hourly sums the database keeps; they follow every change of the
// journal, and a database that lost them gets them rebuilt when it opens.
TEST_P(ReportsTest, DaySummaryFromTheHourlySumsEqualsTheJournal) {
    // The delete and update below bypass the journal and write straight to Transactions, yet the
    // day close read afterwards must reflect them.
    book(at(2026, 3, 10, 5, 30), "bob", op::Usage, "night", 3, 3, 20, at(2026, 3, 10, 5, 10));
    book(at(2026, 3, 10, 7, 0), "ann", op::PrepaidLogin, "prepaid", 4, 4, 60,
         at(2026, 3, 10, 7, 0));
    book(at(2026, 3, 10, 9, 15), "ann", op::Member, "session", 4, 2.5, 45, at(2026, 3, 10, 8, 30));
    book(at(2026, 3, 10, 9, 20), "ann", op::Member, "Money Collect", 1.5, 1.5);
    book(at(2026, 3, 11, 2, 0), "bob", op::CashExpense, "milk", -30, -30);
    // A prepaid session made unlimited drops its rows; a corrected row moves to another hour.
    db.exec(s("delete from Transactions WHERE (DStartTime = :S)"),
            {{s("S"), at(2026, 3, 10, 7, 0)}});
    // Moves the member session from 09:15 to 22:00, raises its collection from 2.50 to 4.00, and
    // hands it to bob.
    db.exec(s("update Transactions set DCollected = :C, DTime = :T, DCashier = 'bob' "
              "where DDesc = 'session'"),
            {{s("C"), toCurrency(4)}, {s("T"), at(2026, 3, 10, 22, 0)}});

    // 06:00 on the 9th to 05:59:59 on the 11th, so the 02:00 expense on the 11th is inside.
    const BusinessWindow w = GetEndDate(QDate(2026, 3, 9), QDate(2026, 3, 10), dayStart);
    const DaySummary sums = daySummary(db, w, QString(), dayStart);
    // The Member line sums 4.00+1.50 = 5.50, and integer division of 55000 by 10000 prints 5.
    QStringList ops;
    for (const MoneyLine& l : sums.byOperation)
        ops << QStringLiteral("%1:%2:%3").arg(l.key).arg(l.count).arg(l.collected / 10000);
    // The prepaid row is gone, the member's session counts its corrected 4.00.
    EXPECT_EQ(ops.join(s(" ")).toStdString(), "1:2:5 3:1:3 8:1:-30");
    const std::string fromSums = summaryText(sums);

    if (GetParam() == lanora::test::TestEngine::Sqlite) {
        // On SQLite the update trigger is dropped, and the summary read again must match the text
        // taken before.
        db.exec(s("DROP TRIGGER TR_TransactionHours_Update"));
        EXPECT_EQ(summaryText(daySummary(db, w, QString(), dayStart)), fromSums);
    }

    // A second handle on the same target; after it opens, its figures for everyone and for bob
    // must match those read through the first handle.
    Database reopened{db.target()};
    reopened.open();
    EXPECT_EQ(summaryText(daySummary(reopened, w, QString(), dayStart)), fromSums);
    EXPECT_EQ(summaryText(daySummary(reopened, w, s("bob"), dayStart)),
              summaryText(daySummary(db, w, s("bob"), dayStart)));
}

// Every report reads this branch, another one or all of them; all of them is the sum of each,
// to the ten-thousandth, from the hourly sums and from the rows alike.
TEST_P(ReportsTest, AllBranchesAreTheSumOfEachBranch) {
    // Two journals write to one database under the branch names South and North, both taking their
    // cashier from the shared field.
    TransactionJournal south{db, clock, [this] { return cashier; }, {}, s("South")};
    TransactionJournal north{db, clock, [this] { return cashier; }, {}, s("North")};
    const auto bookAt = [&](TransactionJournal& j, TDateTime when, const char* who, int operation,
                            double collected, int used = 0) {
        clock.set(when);
        cashier = s(who);
        TClientRecord r;
        r.Hostname = s("PC01"); // both branches have one
        r.Cost = collected;
        r.Collected = collected;
        r.Used = used;
        // Minutes become days by dividing by 1440, so a session ends at its booking time.
        r.StartAt = used ? when - used / 1440.0 : 0;
        j.SetTransaction(r, operation);
    };
    bookAt(north, at(2026, 3, 10, 7, 0), "ann", op::Usage, 1.0001, 30);
    bookAt(north, at(2026, 3, 10, 9, 45), "ann", op::Member, 2.0003, 45);
    bookAt(north, at(2026, 3, 11, 1, 0), "bob", op::CashExpense, -5.0007);
    bookAt(south, at(2026, 3, 10, 7, 10), "ann", op::Usage, 3.3333, 60);
    bookAt(south, at(2026, 3, 10, 23, 59), "cid", op::Timer, 0.0001, 15);
    bookAt(south, at(2026, 3, 9, 12, 0), "cid", op::Usage, 9, 10); // a day before the window
    orderLine(at(2026, 3, 10, 20, 0), "bob", "Cola", 2, 2.5, true);
    // The single order line is moved to South.
    db.exec(s("update Orders set DBranch = 'South'"));

    const BusinessWindow w = GetEndDate(QDate(2026, 3, 10), QDate(2026, 3, 10), dayStart);
    const QStringList both{s("North"), s("South")};
    // journalBranches returns exactly North and South, in that order.
    EXPECT_EQ(journalBranches(db), both);
    // Runs once with the 06:00 start and once with 06:30, where business hours no longer line up
    // with clock hours. Every booking still falls in the 10th's window, and the noon row on the
    // 9th stays outside it.
    for (const TDateTime start : {dayStart, encodeTime(6, 30, 0)}) {
        const BusinessWindow window = GetEndDate(QDate(2026, 3, 10), QDate(2026, 3, 10), start);
        SCOPED_TRACE(start == dayStart ? "on the hour" : "between hours");
        const DaySummary n = daySummary(db, window, QString(), start, {s("North")});
        const DaySummary so = daySummary(db, window, QString(), start, {s("South")});
        const DaySummary all = daySummary(db, window, QString(), start);
        // Sums are compared in ten-thousandths, so a lost or doubled 0.0001 shows.
        EXPECT_EQ(n.total, toCurrency(1.0001) + toCurrency(2.0003) + toCurrency(-5.0007));
        EXPECT_EQ(so.total, toCurrency(3.3333) + toCurrency(0.0001));
        EXPECT_EQ(all.total, n.total + so.total);
        EXPECT_EQ(all.sessions, n.sessions + so.sessions);
        // 30+45+60+15 = 150 minutes across both branches.
        EXPECT_EQ(all.minutesSold, 150);
        EXPECT_EQ(all.cafeteriaSales, so.cafeteriaSales);
        EXPECT_EQ(so.cafeteriaItems, 2);
        EXPECT_EQ(n.cafeteriaItems, 0);
        EXPECT_EQ(all.cashExpense, n.cashExpense);
        for (int h = 0; h < 24; ++h)
            EXPECT_EQ(all.revenueByHour.at(h), n.revenueByHour.at(h) + so.revenueByHour.at(h)) << h;
        ASSERT_EQ(all.revenueByDay.size(), 1);
        EXPECT_EQ(all.revenueByDay.first().second, all.total);
        QStringList operators;
        for (const MoneyLine& l : all.byOperator)
            operators << QStringLiteral("%1:%2:%3").arg(l.key).arg(l.count).arg(l.collected);
        // ann's 1.0001+2.0003+3.3333 = 6.3337 gives 63337; cid has only the 0.0001 timer, since
        // the 9th's row is outside the window.
        EXPECT_EQ(operators.join(s(" ")).toStdString(), "ann:3:63337 bob:1:-50007 cid:1:1");
        QStringList ops;
        for (const MoneyLine& l : all.byOperation)
            ops << QStringLiteral("%1:%2:%3").arg(l.key).arg(l.count).arg(l.collected);
        // Usage from both branches is 1.0001+3.3333 = 4.3334 over two rows.
        EXPECT_EQ(ops.join(s(" ")).toStdString(), "1:1:20003 3:2:43334 6:1:1 8:1:-50007");
    }

    ReportFilter f;
    f.window = w;
    // An empty branch list reads every branch. South's two rows total 3.3333+0.0001 = 3.3334, and
    // all five rows sum both branches.
    for (const auto& [branches, count, total] :
         {std::tuple{QStringList{s("North")}, 3,
                     toCurrency(1.0001) + toCurrency(2.0003) + toCurrency(-5.0007)},
          std::tuple{QStringList{s("South")}, 2, toCurrency(3.3334)},
          std::tuple{QStringList{}, 5,
                     toCurrency(1.0001) + toCurrency(2.0003) + toCurrency(-5.0007) +
                         toCurrency(3.3334)}}) {
        f.branches = branches;
        const Report r = runReport(db, f);
        EXPECT_EQ(r.rows.size(), count) << branches.join(s(",")).toStdString();
        EXPECT_EQ(r.totals.total, total) << branches.join(s(",")).toStdString();
    }
}
