/*
 * These tests check TransactionJournal::SetTransaction on each engine the fixture is parametrised
 * with, by reading back the Transactions, Customers and Cafe rows it leaves. Each test opens a
 * fresh database in a temporary home, with a manual clock. The journal() helper builds a journal
 * whose cashier is read from the fixture at write time, and whose ClearReg hook records the hosts
 * it is asked to clear. Money is compared as the stored integers that toCurrency produces, in
 * ten-thousandths, as the rounding in the first test shows. The tests pin down which operations
 * move member debt or clear a saved session, how texts are cut, and that a failed insert sets
 * nothing off.
 */
#include "db/database.h"
#include "desk/journal.h"
#include "desk/orders.h"
#include "desk/system_log.h"
#include "platform/ansi.h"
#include "platform/money.h"

#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lanora::desk;
using lanora::db::Database;
using lanora::platform::encodeDate;
using lanora::platform::encodeTime;
using lanora::platform::toCurrency;

namespace {

using lanora::test::s;

class JournalTest : public ::testing::TestWithParam<lanora::test::TestEngine> {
protected:
    lanora::test::TempHome home;
    Database db{lanora::test::testDatabase(GetParam(), home)};
    lanora::test::ManualClock clock;
    // The journal's cashier lambda reads this field on every write, so changing it between two
    // SetTransaction calls changes the next row's DCashier.
    QString cashier = s("ann");
    // Filled by the ClearReg hook that journal() installs, in call order, so a test can see which
    // hosts had their saved session dropped.
    QStringList clearedHosts;

    void SetUp() override { db.open(); }

    // Hooks are taken by value and ClearReg is always overwritten. A caller's AddMemberDebt passes
    // through unchanged, but any ClearReg the caller gives is replaced by the recorder.
    TransactionJournal journal(JournalHooks hooks = {}) {
        hooks.ClearReg = [this](const QString& host) { clearedHosts << host; };
        return TransactionJournal(
            db, clock, [this] { return cashier; }, std::move(hooks));
    }

    // The debt goes in through toCurrency, so DDebt holds the same integer form the journal
    // writes. debtOf returns that raw integer, which is why the expectations compare against
    // toCurrency(...).
    void addMember(const char* name, double debt) {
        db.exec(s("insert into Customers (DUserName, DDebt) values (:U, :D)"),
                {{s("U"), s(name)}, {s("D"), toCurrency(debt)}});
    }
    qint64 debtOf(const char* name) {
        return db
            .scalar(s("select DDebt from Customers where DUserName = :U"), {{s("U"), s(name)}})
            ->toLongLong();
    }
    // Rows are ordered by DID; the tests index them as the order of their SetTransaction calls.
    QList<QSqlRecord> rows() { return db.rows(s("select * from Transactions order by DID")); }
};

LANORA_ON_BOTH_ENGINES(JournalTest);

TEST_P(JournalTest, RowHoldsEveryFieldOfTheRecord) {
    // With the clock fixed, DDate must equal the date part alone and DTime the full clock value,
    // independent of StartAt and EndAt.
    clock.set(encodeDate(2026, 3, 4) + encodeTime(21, 15, 30));
    TClientRecord r;
    r.Username = s("joe");
    // The trailing spaces are kept in DHostName, as read back below; only the ClearReg call trims
    // the host.
    r.Hostname = s("PC07  ");
    r.IP = s("192.168.0.7");
    r.Desc = s("Usage Cost");
    r.StartAt = encodeDate(2026, 3, 4) + encodeTime(20, 0, 0);
    r.EndAt = encodeDate(2026, 3, 4) + encodeTime(21, 15, 0);
    r.Vat = 0.5;
    r.CafeCost = 3;
    // Worked rounding: 12.34567 is 123456.7 ten-thousandths and is stored as 123457. Collected
    // 0.00005 is exactly half a unit and must become 1, not 0.
    r.Cost = 12.34567;
    r.Collected = 0.00005;
    r.Used = 75;
    journal().SetTransaction(r, op::Usage);

    const auto all = rows();
    ASSERT_EQ(all.size(), 1);
    const QSqlRecord& row = all.first();
    EXPECT_EQ(row.value(s("DCashier")).toString(), s("ann"));
    EXPECT_EQ(row.value(s("DUserName")).toString(), s("joe"));
    EXPECT_EQ(row.value(s("DHostName")).toString(), s("PC07  "));
    EXPECT_EQ(row.value(s("DIp")).toString(), s("192.168.0.7"));
    EXPECT_EQ(row.value(s("DUsedTime")).toInt(), 75);
    EXPECT_DOUBLE_EQ(row.value(s("DDate")).toDouble(), encodeDate(2026, 3, 4));
    EXPECT_DOUBLE_EQ(row.value(s("DTime")).toDouble(), clock.now());
    EXPECT_DOUBLE_EQ(row.value(s("DStartTime")).toDouble(), r.StartAt);
    EXPECT_DOUBLE_EQ(row.value(s("DEndTime")).toDouble(), r.EndAt);
    EXPECT_EQ(row.value(s("DDesc")).toString(), s("Usage Cost"));
    EXPECT_EQ(row.value(s("DCost")).toLongLong(), 123457); // nearest ten-thousandth
    EXPECT_EQ(row.value(s("DCollected")).toLongLong(), 1); // 0.5 of a ten-thousandth rounds up
    EXPECT_EQ(row.value(s("DOP")).toInt(), op::Usage);
}

// A single journal is used for both writes, so the change of cashier can only show if the name is
// fetched per row rather than when the journal is built.
TEST_P(JournalTest, OperatorIsTheOneAtTheDeskWhenTheRowIsWritten) {
    auto j = journal();
    j.SetTransaction({}, op::Ticket);
    cashier = s("bob");
    j.SetTransaction({}, op::Ticket);
    const auto all = rows();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].value(s("DCashier")).toString(), s("ann"));
    EXPECT_EQ(all[1].value(s("DCashier")).toString(), s("bob"));
}

TEST_P(JournalTest, ShortfallOfAMemberPaymentBecomesDebt) {
    struct Case {
        const char* what;
        int operation;
        const char* user;
        double cost;
        double collected;
        double debtChange;
    };
    // Only op::Member with cost above collected adds debt, equal to cost minus collected. For
    // example 10 - 6 = 4, and paying 12 of 10 adds 0 rather than -2. Usage and PrepaidLogin leave
    // debt alone even when short. The fractional case gives 1.25 + 2.1667 = 3.4167, compared as
    // toCurrency(3.4167).
    const Case cases[] = {
        {"member pays 6 of 10", op::Member, "m1", 10, 6, 4},
        {"member pays all", op::Member, "m2", 10, 10, 0},
        {"member pays more", op::Member, "m3", 10, 12, 0},
        {"member collection", op::Member, "m4", 5, 5, 0},
        {"non-member session short", op::Usage, "m5", 10, 6, 0},
        {"prepaid login short", op::PrepaidLogin, "m6", 10, 6, 0},
        {"fractional shortfall", op::Member, "m7", 2.5, 0.3333, 2.1667},
    };
    // Each case has its own member starting at 1.25, so the debts do not add up across cases.
    for (const Case& c : cases) {
        addMember(c.user, 1.25);
        TClientRecord r;
        r.Username = s(c.user);
        r.Cost = c.cost;
        r.Collected = c.collected;
        journal().SetTransaction(r, c.operation);
        EXPECT_EQ(debtOf(c.user), toCurrency(1.25 + c.debtChange)) << c.what;
    }
    // Every case writes a row, whether or not its debt moved.
    EXPECT_EQ(rows().size(), qsizetype(std::size(cases)));
}

// A member shortfall for a name missing from Customers still writes its row, but it must not put
// the debt on anyone else.
TEST_P(JournalTest, ShortfallOfSomeoneWhoIsNoMemberChangesNothing) {
    addMember("m1", 1);
    TClientRecord r;
    r.Username = s("guest");
    r.Cost = 10;
    r.Collected = 6;
    journal().SetTransaction(r, op::Member);
    EXPECT_EQ(debtOf("m1"), toCurrency(1));
    EXPECT_EQ(rows().size(), 1);
}

// DDebt is left NULL and Collected is left at its default. The shortfall of 3 added to a NULL that
// is read as 0 gives toCurrency(3).
TEST_P(JournalTest, EmptyDebtCountsAsZero) {
    db.exec(s("insert into Customers (DUserName) values ('m1')"));
    TClientRecord r;
    r.Username = s("m1");
    r.Cost = 3;
    journal().SetTransaction(r, op::Member);
    EXPECT_EQ(debtOf("m1"), toCurrency(3));
}

// With AddMemberDebt given, the journal hands it the shortfall in whole units (4.0, not 40000) and
// leaves DDebt untouched at 0.
TEST_P(JournalTest, DebtGoesThroughTheMembersHookWhenOneIsGiven) {
    QList<std::pair<QString, double>> calls;
    JournalHooks hooks;
    hooks.AddMemberDebt = [&](const QString& name, double amount) { calls.append({name, amount}); };
    addMember("m1", 0);
    TClientRecord r;
    r.Username = s("m1");
    r.Cost = 10;
    r.Collected = 6;
    journal(hooks).SetTransaction(r, op::Member);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].first, s("m1"));
    EXPECT_DOUBLE_EQ(calls[0].second, 4);
    EXPECT_EQ(debtOf("m1"), 0);
}

TEST_P(JournalTest, OnlyMemberRowsDropTheSavedSessionOfTheTrimmedHost) {
    auto j = journal();
    // Operations 0 to 9 each write a row for the host "  PCn ". Only operation 1 calls ClearReg,
    // and it does so with the trimmed name "PC1".
    for (int operation = 0; operation <= 9; ++operation) {
        TClientRecord r;
        r.Hostname = s("  PC%1 ").arg(operation);
        j.SetTransaction(r, operation);
    }
    EXPECT_EQ(clearedHosts, QStringList{s("PC1")});
    const auto all = rows();
    // all[1] is the row of operation 1. It keeps the untrimmed host even though ClearReg got the
    // trimmed one.
    EXPECT_EQ(all[1].value(s("DHostName")).toString(), s("  PC1 "));
}

// The stock belongs to the lines being paid (OrderBook::MarkPaid): the row alone counting it too
// would take it down twice.
TEST_P(JournalTest, CafeteriaRowLeavesTheStockToThePaidLines) {
    // Five Tea are in stock, and PC3 has an unpaid order of 2.
    db.exec(s("insert into Cafe (DItemName, DQty) values ('Tea', 5)"));
    db.exec(s("insert into Orders (DUser, DItem, DQty, DPayed) values ('PC3', 'Tea', 2, :P)"),
            {{s("P"), false}});
    auto j = journal();
    TClientRecord usage;
    usage.Username = s("joe");
    usage.Hostname = s("PC3");
    usage.Desc = s("Usage Cost");
    usage.Cost = 8;
    usage.Collected = 8;
    j.SetTransaction(usage, op::Usage);

    TClientRecord cafe = usage;
    cafe.Desc = s("Cafeteria Cost");
    cafe.Cost = 2;
    cafe.Collected = 2;
    j.SetTransaction(cafe, op::Cafeteria);
    // Stock stays at 5 after the cafeteria row. The row leaves the decrement to the paid order
    // lines, as the comment above the test says.
    EXPECT_EQ(db.scalar(s("select DQty from Cafe"))->toInt(), 5);

    const auto all = rows();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].value(s("DCost")).toLongLong(), toCurrency(8));
    EXPECT_EQ(all[1].value(s("DOP")).toInt(), op::Cafeteria);
    EXPECT_EQ(all[1].value(s("DDesc")).toString(), s("Cafeteria Cost"));
    EXPECT_EQ(all[1].value(s("DCost")).toLongLong(), toCurrency(2));
    EXPECT_EQ(all[1].value(s("DCollected")).toLongLong(), toCurrency(2));
}

// Desc and UserName are both cut to 30 characters after conversion to the code page. "Prepaid
// Login: " and "Weekend Special" are 15 characters each, so " Offer" is dropped. 35 é become 30 é,
// a character the page lacks becomes '?', and the empty text stays empty.
TEST_P(JournalTest, TextsAreCutTo30CharactersOfTheCodePage) {
    struct Case {
        QString given;
        QString stored;
    };
    const QString e = QString(QChar(0xE9)); // in Windows-1252
    const Case cases[] = {
        {s("Prepaid Login: Weekend Special Offer"), s("Prepaid Login: Weekend Special")},
        {s("exactly thirty characters long"), s("exactly thirty characters long")},
        {e.repeated(35), e.repeated(30)},
        {s("Caf") + QChar(0x4E2D) + s("!"), s("Caf?!")}, // no such character in the code page
        {QString(), QString()},
    };
    auto j = journal();
    for (const Case& c : cases) {
        TClientRecord r;
        r.Desc = c.given;
        // The same text goes into both columns, so both are checked against one expected cut.
        r.Username = c.given;
        j.SetTransaction(r, op::CashIncome);
    }
    const auto all = rows();
    ASSERT_EQ(all.size(), qsizetype(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(all[int(i)].value(s("DDesc")).toString(), cases[i].stored) << i;
        EXPECT_EQ(all[int(i)].value(s("DUserName")).toString(), cases[i].stored) << i;
    }
}

// Transactions is dropped so that every insert fails. Both a member row and a cafeteria row must
// throw DbError. The unchanged debt and the empty clearedHosts show that the debt and session side
// effects do not run when the insert fails.
TEST_P(JournalTest, FailedInsertThrowsAndSetsNothingOff) {
    addMember("m1", 0);
    db.exec(s("drop table Transactions"));
    TClientRecord r;
    r.Username = s("m1");
    r.Hostname = s("PC1");
    r.Cost = 10;
    auto j = journal();
    EXPECT_THROW(j.SetTransaction(r, op::Member), lanora::db::DbError);
    EXPECT_THROW(j.SetTransaction(r, op::Cafeteria), lanora::db::DbError);
    EXPECT_EQ(debtOf("m1"), 0);
    EXPECT_TRUE(clearedHosts.isEmpty());
}

// Journal, order and log rows name the branch of the server that wrote them; a server
// without a name writes the empty one, never NULL, so that its own lookups still find them.
TEST_P(JournalTest, EveryRowCarriesTheBranchOfItsServer) {
    // The empty QString stands for a server without a branch name. rowBranch(branch) gives the
    // value expected in DBranch. The query also matches NULL, so a NULL written by mistake would
    // be counted and then fail the isNull check below.
    for (const QString& branch : {s("North"), QString()}) {
        SCOPED_TRACE(branch.toStdString());
        TransactionJournal j(
            db, clock, [] { return s("ann"); }, {}, branch);
        SystemLog log(
            db, clock, [] { return true; }, [](int) {}, branch);
        const OrderBook book{db, clock, s("ann"), nullptr, branch};
        j.SetTransaction({}, op::CashIncome);
        log.Logyaz(s("Server Start"), s("Server Start: ann"));
        book.AddOrder(s("PC01"), s("Tea"), ordertype::DeskOrder, 1.5, 1);
        book.UpsertOrderByDesc(s("PC01"), s("Print"), 0.1, 3, s("LaserJet-7-46000.5"));
        for (const char* table : {"Transactions", "Logging", "Orders"}) {
            const auto written = db.rows(s("SELECT DBranch FROM %1 WHERE DBranch = :B OR DBranch "
                                           "IS NULL")
                                             .arg(s(table)),
                                         {{s("B"), rowBranch(branch)}});
            // Orders expects two rows, one from AddOrder and one from UpsertOrderByDesc; the other
            // tables get one row each.
            ASSERT_EQ(written.size(), std::string(table) == "Orders" ? 2 : 1) << table;
            for (const QSqlRecord& row : written)
                EXPECT_FALSE(row.value(0).isNull()) << table;
        }
        // The tables are emptied so that the second branch counts only its own rows.
        db.exec(s("DELETE FROM Orders"));
        db.exec(s("DELETE FROM Transactions"));
        db.exec(s("DELETE FROM Logging"));
    }
}

} // namespace
