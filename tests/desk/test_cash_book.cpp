/*
 * Books income and expense entries from a cash book as Transactions rows through the journal, on
 * both database engines. The book is written all or nothing: one entry with an amount of nothing
 * or less, or one failing insert, leaves the table empty, even though the entries before it were
 * good. rows() renders the table in write order so each test can compare it to one expected
 * string.
 */
#include "db/database.h"
#include "desk/cash_book.h"
#include "desk/journal.h"

#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

#include <limits>

using namespace lanora::desk;
using lanora::db::Database;
using lanora::test::s;

namespace {

// home is declared before the database because the database file lives in it. Every journal row is
// written by the cashier "ann".
class CashBookTest : public ::testing::TestWithParam<lanora::test::TestEngine> {
protected:
    lanora::test::TempHome home;
    Database db{lanora::test::testDatabase(GetParam(), home)};
    lanora::test::ManualClock clock;
    TransactionJournal journal{db, clock, [] { return s("ann"); }};

    void SetUp() override { db.open(); }

    // The rows as "op:description:cost:collected", in the order written.
    std::string rows() {
        QStringList out;
        // Ordered by DID, so the rows come out in the order the journal wrote them.
        for (const QSqlRecord& r : db.rows(s("select * from Transactions order by DID")))
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(r.value(s("DOP")).toInt())
                       .arg(r.value(s("DDesc")).toString())
                       .arg(r.value(s("DCost")).toLongLong())
                       .arg(r.value(s("DCollected")).toLongLong());
        return out.join(s(" | ")).toStdString();
    }
};

LANORA_ON_BOTH_ENGINES(CashBookTest);

} // namespace

TEST_P(CashBookTest, IncomeAndExpenseAreBookedWithTheirSigns) {
    const QVector<CashEntry> book{
        {s("float"), 100, CashEntry::Type::Income},
        {s("milk for the coffee machine, two litres"), 30, CashEntry::Type::Expense}};
    // 100 income less 30 expense is 70, which is 700000 on the money scale of ten thousand units
    // to one.
    EXPECT_EQ(cashBookTotal(book), 700000);
    recordCashBook(journal, book);
    // The expense is stored with negative cost and collected amounts. Its description is cut to
    // its first 30 characters.
    EXPECT_EQ(rows(), "7:float:1000000:1000000 | "
                      "8:milk for the coffee machine, t:-300000:-300000");
}

TEST_P(CashBookTest, AnAmountOfNothingOrLessRefusesTheWholeBook) {
    // 0.00004 comes to 0.4 of the smallest unit and counts as nothing, just as zero, a negative
    // amount and NaN do.
    const double refused[] = {0, -5, 0.00004, std::numeric_limits<double>::quiet_NaN()};
    for (double amount : refused) {
        SCOPED_TRACE(amount);
        const QVector<CashEntry> book{{s("float"), 100, CashEntry::Type::Income},
                                      {s("bad"), amount, CashEntry::Type::Expense}};
        EXPECT_THROW(recordCashBook(journal, book), CashBookError);
        // Even the valid float entry before the bad one is not written.
        EXPECT_EQ(rows(), "");
    }
}

TEST_P(CashBookTest, ADatabaseFailureWritesNothing) {
    // Each engine is made to reject the same description its own way: a trigger on SQLite, a CHECK
    // constraint otherwise.
    if (GetParam() == lanora::test::TestEngine::Sqlite)
        db.exec(s("CREATE TRIGGER refuse BEFORE INSERT ON Transactions WHEN NEW.DDesc = 'boom' "
                  "BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    else
        db.exec(s("ALTER TABLE Transactions ADD CONSTRAINT refuse CHECK (DDesc <> 'boom')"));
    const QVector<CashEntry> book{{s("float"), 100, CashEntry::Type::Income},
                                  {s("boom"), 5, CashEntry::Type::Expense}};
    // The database error reaches the caller, and the first entry, which had already gone through,
    // is rolled back with the rest.
    EXPECT_THROW(recordCashBook(journal, book), lanora::db::DbError);
    EXPECT_EQ(rows(), "");
}
