/*
 * Runs the Database wrapper on each engine the fixture is given, SQLite and PostgreSQL. It checks
 * the schema it creates, how money is stored, parameter binding, the rows, scalar, insert and exec
 * helpers, errors, nested transactions with effects deferred until commit, and reopening.
 * DatabaseTest builds a TempHome and a Database for the engine in each test and opens it in SetUp,
 * so each test starts on a fresh, opened schema. indexColumns reads each engine's own catalogue
 * and reduces every index to a comparable comma-joined column list.
 */
#include "db/database.h"
#include "db/schema.h"

#include "platform/money.h"
#include "support/fixtures/database_engines.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QFileInfo>
#include <QSqlField>

#include <gtest/gtest.h>

using namespace lanora::db;
using lanora::platform::fromCurrency;
using lanora::platform::toCurrency;

namespace {

using lanora::test::s;
using lanora::test::TestEngine;

class DatabaseTest : public ::testing::TestWithParam<TestEngine> {
protected:
    // Must stay declared before db: members are constructed in declaration order, and db's
    // initializer uses home.
    lanora::test::TempHome home;
    Database db{lanora::test::testDatabase(GetParam(), home)};
    void SetUp() override { db.open(); }
    bool sqlite() const { return GetParam() == TestEngine::Sqlite; }

    // The indexes of a table as the engine's catalogue lists them, each as its columns in
    // order ("DOP,DTime"), in lower case.
    QStringList indexColumns(const QString& table) {
        QStringList result;
        // PostgreSQL branch: indkey is unnested with its ordinality, so string_agg keeps the
        // index's column order, and GROUP BY indexrelid gives one row per index. The table is
        // matched against lower(:T) because PostgreSQL stores unquoted names folded to lower case.
        if (!sqlite()) {
            for (const QSqlRecord& r :
                 db.rows(s("SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM pg_index x "
                           "JOIN pg_class t ON t.oid = x.indrelid "
                           "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, n) "
                           "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                           "WHERE t.relname = lower(:T) GROUP BY x.indexrelid"),
                         {{s("T"), table}}))
                result << r.value(0).toString();
            return result;
        }
        // SQLite branch: each index of the table is listed from sqlite_master, then its columns
        // are read in seqno order and lower-cased to match the PostgreSQL form.
        for (const QSqlRecord& index :
             db.rows(s("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = :T"),
                     {{s("T"), table}})) {
            QStringList columns;
            for (const QSqlRecord& c :
                 db.rows(s("SELECT name FROM pragma_index_info(:I) ORDER BY seqno"),
                         {{s("I"), index.value(0)}}))
                columns << c.value(0).toString();
            result << columns.join(QLatin1Char(',')).toLower();
        }
        return result;
    }
};

// Instantiates each TEST_P of DatabaseTest for the engines the macro supplies.
LANORA_ON_BOTH_ENGINES(DatabaseTest);

TEST_P(DatabaseTest, FreshHomeGetsEveryTableFieldAndIndexInDbFolder) {
    if (sqlite()) {
        // Only SQLite has a file, and it must land in the home's Db folder.
        EXPECT_TRUE(QFileInfo::exists(home.file(s("Db/lanora.db"))));
    }

    const QMap<QString, QStringList> expected{
        {s("Customers"),
         {s("DUserName"),      s("DPassword"),    s("DFirstName"),     s("DLastName"),
          s("DAddress"),       s("DPhone"),       s("DEmail"),         s("DWeb"),
          s("DMemo"),          s("DPicture"),     s("DActive"),        s("DAccountType"),
          s("DPriceType"),     s("DMemberPrice"), s("DDiscount"),      s("DRemainTime"),
          s("DUsedTime"),      s("DExpireDate"),  s("DDebt"),          s("DCreateDate"),
          s("DMemberType"),    s("DTicketId"),    s("DBytesReceived"), s("DBytesSent"),
          s("DLastUsed"),      s("DLastRecv"),    s("DLastSent"),      s("DNameKey"),
          s("DSessionBranch"), s("DSessionHost"), s("DSessionStart")}},
        {s("Transactions"),
         {s("DID"), s("DCashier"), s("DUserName"), s("DHostName"), s("DIp"), s("DUsedTime"),
          s("DDate"), s("DTime"), s("DStartTime"), s("DEndTime"), s("DDesc"), s("DCost"),
          s("DCollected"), s("DOP"), s("DBranch")}},
        {s("Logging"), {s("DDate"), s("DTime"), s("DType"), s("DDesc"), s("DBranch")}},
        {s("Orders"),
         {s("DID"), s("DUser"), s("DItem"), s("DQty"), s("DCost"), s("DPayed"), s("DDate"),
          s("DTime"), s("DType"), s("DCashier"), s("DDesc"), s("DBranch")}},
        {s("Cafe"), {s("DItemName"), s("DItemId"), s("DPrice"), s("DQty")}},
        {s("Levels"), {s("DLevelName"), s("DRestrictions"), s("DWindows")}},
        {s("Cashier"),
         {s("DUserName"), s("DPassword"), s("DFirstName"), s("DLastName"), s("DLevelName"),
          s("DQuestion"), s("DAnswer"), s("DEmail")}},
        {s("Banners"),
         {s("DID"), s("DName"), s("DUrl"), s("DDesc"), s("DPeriod"), s("DSum"), s("DTotal"),
          s("DGetDate"), s("DExpireDate"), s("DStartTime"), s("DEndTime"), s("DImage"),
          s("DActive"), s("DType")}},
        {s("TransactionHours"),
         {s("DBranch"), s("DHour"), s("DOP"), s("DCashier"), s("DStarted"), s("DCount"),
          s("DCollected"), s("DUsedTime")}},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Names are lower-cased and sorted on both sides, so the check ignores field order and the
        // case an engine reports. The joined strings are compared so that a failure prints the
        // whole list.
        QStringList actual =
            db.fieldNames(it.key()).join(QLatin1Char(' ')).toLower().split(QLatin1Char(' '));
        QStringList wanted = it.value().join(QLatin1Char(' ')).toLower().split(QLatin1Char(' '));
        actual.sort();
        wanted.sort();
        EXPECT_EQ(actual.join(QLatin1Char(' ')).toStdString(),
                  wanted.join(QLatin1Char(' ')).toStdString())
            << it.key().toStdString();
    }

    // The lookups the program makes each have an index whose leading fields are the lookup's.
    const QList<std::pair<QString, QString>> lookups{
        {s("Customers"), s("DUserName")},
        {s("Customers"), s("DNameKey")},
        {s("Cashier"), s("DUserName")},
        {s("Levels"), s("DLevelName")},
        {s("Cafe"), s("DItemName")},
        {s("Cafe"), s("DItemId")},
        {s("Orders"), s("DBranch,DUser,DPayed")},
        {s("Logging"), s("DDate")},
        {s("Transactions"), s("DBranch,DTime")},
        {s("Transactions"), s("DBranch,DOP,DTime")},
        {s("Transactions"), s("DBranch,DCashier,DTime")},
        {s("Orders"), s("DBranch,DPayed,DTime")},
        {s("TransactionHours"), s("DBranch,DHour,DOP,DCashier,DStarted")},
    };
    // A lookup is covered when its fields are the leading columns of some index. The trailing
    // comma on both sides keeps a prefix from matching inside a column name: index "dbranch,dtime"
    // gives "dbranch,dtime,", which starts with "dbranch,dtime," but not with "dbranch,dt,".
    for (const auto& [table, fields] : lookups) {
        bool found = false;
        for (const QString& columns : indexColumns(table))
            found = found ||
                    (columns + QLatin1Char(',')).startsWith(fields.toLower() + QLatin1Char(','));
        EXPECT_TRUE(found) << table.toStdString() << " " << fields.toStdString();
    }
    if (sqlite()) {
        // SQLite must report wal as its journal mode, which lets readers go on while another
        // connection writes.
        EXPECT_EQ(db.scalar(s("PRAGMA journal_mode"))->toString(), s("wal"));
    }
}

TEST_P(DatabaseTest, MoneyIsStoredAsExactTenThousandths) {
    // Each amount is paired with its stored count of ten-thousandths. 0.1 + 0.2 is
    // 0.30000000000000004 as a double, yet must store 3000. 0.0001 is the smallest unit, and -7.5
    // checks the sign. The last amount has 15 significant digits, near the limit a double keeps.
    const QList<std::pair<double, qint64>> cases{{12.345, 123450},
                                                 {0.0001, 1},
                                                 {-7.5, -75000},
                                                 {0.1 + 0.2, 3000},
                                                 {92233720368.5477, 922337203685477}};
    for (const auto& [amount, stored] : cases) {
        // Emptying Cafe each time leaves exactly one row for the scalar reads.
        db.exec(s("DELETE FROM Cafe"));
        db.exec(s("INSERT INTO Cafe (DItemName, DPrice) VALUES (:N, :P)"),
                {{s("N"), s("Tea")}, {s("P"), toCurrency(amount)}});
        if (sqlite()) {
            // On SQLite the column could also hold a real; typeof proves an integer was stored.
            EXPECT_EQ(db.scalar(s("SELECT typeof(DPrice) FROM Cafe"))->toString(), s("integer"));
        }
        EXPECT_EQ(db.scalar(s("SELECT DPrice FROM Cafe"))->toLongLong(), stored) << amount;
    }
    // Sums of many small amounts stay exact.
    db.exec(s("DELETE FROM Cafe"));
    for (int i = 0; i < 10; ++i)
        db.exec(s("INSERT INTO Cafe (DItemName, DPrice) VALUES (:N, :P)"),
                {{s("N"), s("Item")}, {s("P"), toCurrency(0.1)}});
    // Ten 0.1s summed as doubles give 0.9999999999999999. Ten stored 1000s sum to 10000, which
    // fromCurrency turns back into exactly 1.0.
    EXPECT_EQ(fromCurrency(db.scalar(s("SELECT SUM(DPrice) FROM Cafe"))->toLongLong()), 1.0);
}

TEST_P(DatabaseTest, ParametersAreValuesNeverSql) {
    // Pasted into the SQL text, this value would end the statement and delete every customer.
    const QString hostile = s("x'); DELETE FROM Customers; --");
    db.exec(s("INSERT INTO Customers (DUserName) VALUES (:U)"), {{s("U"), s("alice")}});
    // This binding spells the name with its colon, ":U", so exec must accept both spellings. The
    // lookup below proves the value really was bound.
    db.exec(s("INSERT INTO Customers (DUserName) VALUES (:U)"), {{s(":U"), hostile}});
    // Two rows means the DELETE inside the value never ran.
    EXPECT_EQ(db.scalar(s("SELECT COUNT(*) FROM Customers"))->toInt(), 2);
    EXPECT_EQ(
        db.scalar(s("SELECT DUserName FROM Customers WHERE DUserName = :U"), {{s("U"), hostile}})
            ->toString(),
        hostile);
}

TEST_P(DatabaseTest, HelpersReportRowsIdsAndAbsence) {
    // insert returns the new row's generated key, used as DID below.
    const QVariant first =
        db.insert(s("INSERT INTO Orders (DUser, DItem, DQty, DPayed) VALUES (:U, :I, :Q, :P)"),
                  {{s("U"), s("PC01")}, {s("I"), s("Cola")}, {s("Q"), 2}, {s("P"), false}});
    const QVariant second =
        db.insert(s("INSERT INTO Orders (DUser, DItem, DQty, DPayed) VALUES (:U, :I, :Q, :P)"),
                  {{s("U"), s("PC01")}, {s("I"), s("Chips")}, {s("Q"), 1}, {s("P"), true}});
    EXPECT_NE(first, second);
    EXPECT_EQ(
        db.scalar(s("SELECT DItem FROM Orders WHERE DID = :ID"), {{s("ID"), second}})->toString(),
        s("Chips"));

    const auto unpaid =
        db.rows(s("SELECT DItem, DQty FROM Orders WHERE DUser = :U AND DPayed = :P"),
                {{s("U"), s("PC01")}, {s("P"), false}});
    ASSERT_EQ(unpaid.size(), 1);
    EXPECT_EQ(unpaid[0].value(s("DItem")).toString(), s("Cola"));
    EXPECT_EQ(unpaid[0].value(s("DQty")).toInt(), 2);

    // exec returns the number of rows changed: both PC01 orders.
    EXPECT_EQ(db.exec(s("UPDATE Orders SET DPayed = :P WHERE DUser = :U"),
                      {{s("P"), true}, {s("U"), s("PC01")}}),
              2);
    // A query that finds no row gives an empty result, which tests false.
    EXPECT_FALSE(db.scalar(s("SELECT DItem FROM Orders WHERE DUser = :U"), {{s("U"), s("none")}}));
    // A stored NULL is a row with an empty value, not "no row".
    db.exec(s("INSERT INTO Customers (DUserName, DRemainTime) VALUES (:U, :R)"),
            {{s("U"), s("bob")}, {s("R"), QVariant(QMetaType::fromType<int>())}});
    // scalar finds the row, so the result is engaged though its value is null. NULL went in
    // through a QVariant of type int holding no value.
    const auto remain = db.scalar(s("SELECT DRemainTime FROM Customers"));
    ASSERT_TRUE(remain);
    EXPECT_TRUE(remain->isNull());
}

TEST_P(DatabaseTest, FailuresThrowAndTransactionsRollBack) {
    // Engine errors, such as unknown tables or fields, surface as DbError rather than as a return
    // value.
    EXPECT_THROW(db.exec(s("SELECT * FROM NoSuchTable")), DbError);
    EXPECT_THROW(db.exec(s("INSERT INTO Cafe (NoSuchField) VALUES (:V)"), {{s("V"), 1}}), DbError);
    // Levels and operators are keyed by their names.
    db.exec(s("INSERT INTO Levels (DLevelName) VALUES (:L)"), {{s("L"), s("ADMIN")}});
    // A second level with the same name breaks its key and throws.
    EXPECT_THROW(db.exec(s("INSERT INTO Levels (DLevelName) VALUES (:L)"), {{s("L"), s("ADMIN")}}),
                 DbError);

    {
        // Leaving the scope without commit rolls the insert back.
        Database::Transaction t(db);
        db.exec(s("INSERT INTO Logging (DType) VALUES (:T)"), {{s("T"), s("Login")}});
    } // not committed
    EXPECT_EQ(db.scalar(s("SELECT COUNT(*) FROM Logging"))->toInt(), 0);
    {
        Database::Transaction t(db);
        db.exec(s("INSERT INTO Logging (DType) VALUES (:T)"), {{s("T"), s("Login")}});
        t.commit();
    }
    EXPECT_EQ(db.scalar(s("SELECT COUNT(*) FROM Logging"))->toInt(), 1);

    db.close();
    // A closed connection refuses statements with DbError too.
    EXPECT_THROW(db.exec(s("SELECT COUNT(*) FROM Logging")), DbError);
}

// A money operation is one transaction, and may run inside a larger one: the inner one is a
// savepoint, undone alone or with everything around it; effects outside the database wait
// for the outermost commit.
TEST_P(DatabaseTest, TransactionsNestAndEffectsWaitForTheOutermostCommit) {
    QStringList effects;
    int written = 0;
    // Inserts one Logging row and registers an effect naming it. DTime takes ++written, so ORDER
    // BY DTime gives insertion order across all cases. type is a string literal, so the lambda may
    // keep the pointer.
    auto row = [&](const char* type) {
        db.exec(s("INSERT INTO Logging (DType, DTime) VALUES (:T, :N)"),
                {{s("T"), s(type)}, {s("N"), double(++written)}});
        db.afterCommit([&effects, type] { effects << s(type); });
    };
    auto rows = [&] {
        QStringList all;
        for (const QSqlRecord& r : db.rows(s("SELECT DType FROM Logging ORDER BY DTime")))
            all << r.value(0).toString();
        return all;
    };
    struct Case {
        const char* what;
        bool innerCommits, outerCommits;
        QStringList stored;
    };
    // stored is both the rows expected to remain and the effects expected to run, in the same
    // order.
    const Case cases[] = {
        {"both commit", true, true, {s("outer"), s("inner"), s("after")}},
        {"the inner one rolls back alone", false, true, {s("outer"), s("after")}},
        {"the outer one takes the committed inner one with it", true, false, {}},
        {"neither commits", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec(s("DELETE FROM Logging"));
        effects.clear();
        {
            Database::Transaction outer(db);
            row("outer");
            {
                Database::Transaction inner(db);
                row("inner");
                // Without this commit, leaving the inner scope undoes only its own savepoint, and
                // outer's row stays.
                if (c.innerCommits)
                    inner.commit();
            }
            row("after");
            // Even after inner commits, its effect waits: only the outermost commit runs effects.
            EXPECT_TRUE(effects.isEmpty()) << "nothing happens before the outermost commit";
            if (c.outerCommits)
                outer.commit();
        }
        EXPECT_EQ(rows(), c.stored);
        // Effects of a rolled-back savepoint are dropped. All of them are dropped when the outer
        // scope rolls back.
        EXPECT_EQ(effects, c.stored) << "an effect follows exactly what was committed";
    }
    // Outside a transaction the effect follows at once.
    effects.clear();
    // With no transaction open, afterCommit runs the callback before returning.
    db.afterCommit([&] { effects << s("now"); });
    EXPECT_EQ(effects, QStringList{s("now")});

    // An error that makes the engine undo everything (as a full disk does) ends the whole
    // transaction: what follows is refused instead of landing on its own. Only SQLite has
    // such errors; a server undoes no more than the failed savepoint.
    if (!sqlite())
        return;
    db.exec(s("DELETE FROM Logging"));
    // On a 'fatal' row, the trigger makes SQLite roll back the whole transaction rather than one
    // statement.
    db.exec(s("CREATE TRIGGER undo BEFORE INSERT ON Logging WHEN NEW.DType = 'fatal' "
              "BEGIN SELECT RAISE(ROLLBACK, 'disk I/O error'); END"));
    {
        Database::Transaction outer(db);
        row("first");
        // The inner failure is caught, as calling code might, to show that the outer scope still
        // cannot go on.
        try {
            Database::Transaction inner(db);
            row("fatal");
            inner.commit();
        } catch (const DbError&) {
        }
        // The Database knows the transaction is gone, so the next statement throws instead of
        // running outside it. It throws before afterCommit, so no effect is queued.
        EXPECT_THROW(row("second"), DbError);
        EXPECT_THROW(outer.commit(), DbError);
    }
    // "first" was undone with the rest.
    EXPECT_EQ(rows(), QStringList());
    row("later"); // the connection is usable again once the transaction is over
    EXPECT_EQ(rows(), QStringList{s("later")});
}

TEST_P(DatabaseTest, ReopeningKeepsRowsAndTwoConnectionsCoexist) {
    db.exec(s("INSERT INTO Cashier (DUserName, DLevelName) VALUES (:U, :L)"),
            {{s("U"), s("admin")}, {s("L"), s("ADMIN")}});
    // A second connection to the same target needs a name of its own, since Qt keeps connections
    // by name.
    Database other(db.target());
    other.open();
    EXPECT_NE(other.connectionName(), db.connectionName());
    EXPECT_EQ(other.scalar(s("SELECT DLevelName FROM Cashier"))->toString(), s("ADMIN"));
    // Closing and reopening the first connection keeps the committed row.
    db.close();
    db.open();
    EXPECT_EQ(db.scalar(s("SELECT COUNT(*) FROM Cashier"))->toInt(), 1);
}

TEST(DatabaseOpen, UnusableFileThrows) {
    lanora::test::TempHome home;
    // The database's folder cannot be made where a plain file stands.
    QFile blocker(home.file(s("Db")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Database db(Database::defaultFile(home.home()));
    EXPECT_THROW(db.open(), DbError);
    // A failed open leaves the connection closed.
    EXPECT_FALSE(db.isOpen());
}

} // namespace
