#include "db/database.h"
#include "db/schema.h"

#include "platform/money.h"
#include "support/temp_home.h"

#include <QFileInfo>
#include <QSqlField>

#include <gtest/gtest.h>

using namespace lanora::db;
using lanora::platform::fromCurrency;
using lanora::platform::toCurrency;

namespace {

QString q(const char* s) {
    return QString::fromUtf8(s);
}

class DatabaseTest : public ::testing::Test {
protected:
    lanora::test::TempHome home;
    Database db{Database::defaultFile(home.home())};
    void SetUp() override { db.open(); }
};

TEST_F(DatabaseTest, FreshHomeGetsEveryTableFieldAndIndexInDbFolder) {
    EXPECT_TRUE(QFileInfo::exists(home.file(q("Db/lanora.db"))));

    const QMap<QString, QStringList> expected{
        {q("Customers"),
         {q("DUserName"),   q("DPassword"),    q("DFirstName"),     q("DLastName"),
          q("DAddress"),    q("DPhone"),       q("DEmail"),         q("DWeb"),
          q("DMemo"),       q("DPicture"),     q("DActive"),        q("DAccountType"),
          q("DPriceType"),  q("DMemberPrice"), q("DDiscount"),      q("DRemainTime"),
          q("DUsedTime"),   q("DExpireDate"),  q("DDebt"),          q("DCreateDate"),
          q("DMemberType"), q("DTicketId"),    q("DBytesReceived"), q("DBytesSent"),
          q("DLastUsed"),   q("DLastRecv"),    q("DLastSent"),      q("DNameKey")}},
        {q("Transactions"),
         {q("DID"), q("DCashier"), q("DUserName"), q("DHostName"), q("DIp"), q("DUsedTime"),
          q("DDate"), q("DTime"), q("DStartTime"), q("DEndTime"), q("DDesc"), q("DCost"),
          q("DCollected"), q("DOP")}},
        {q("Logging"), {q("DDate"), q("DTime"), q("DType"), q("DDesc")}},
        {q("Orders"),
         {q("DID"), q("DUser"), q("DItem"), q("DQty"), q("DCost"), q("DPayed"), q("DDate"),
          q("DTime"), q("DType"), q("DCashier"), q("DDesc")}},
        {q("Cafe"), {q("DItemName"), q("DItemId"), q("DPrice"), q("DQty")}},
        {q("Levels"), {q("DLevelName"), q("DRestrictions"), q("DWindows")}},
        {q("Cashier"),
         {q("DUserName"), q("DPassword"), q("DFirstName"), q("DLastName"), q("DLevelName"),
          q("DQuestion"), q("DAnswer"), q("DEmail")}},
        {q("Banners"),
         {q("DID"), q("DName"), q("DUrl"), q("DDesc"), q("DPeriod"), q("DSum"), q("DTotal"),
          q("DGetDate"), q("DExpireDate"), q("DStartTime"), q("DEndTime"), q("DImage"),
          q("DActive"), q("DType")}},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QStringList actual = db.fieldNames(it.key());
        QStringList wanted = it.value();
        actual.sort();
        wanted.sort();
        EXPECT_EQ(actual, wanted) << it.key().toStdString();
    }

    // The lookups the program makes each have an index whose leading fields are the lookup's.
    const QList<std::pair<QString, QString>> lookups{
        {q("Customers"), q("DUserName")},   {q("Customers"), q("DNameKey")},
        {q("Cashier"), q("DUserName")},     {q("Levels"), q("DLevelName")},
        {q("Cafe"), q("DItemName")},        {q("Cafe"), q("DItemId")},
        {q("Orders"), q("DUser,DPayed")},   {q("Logging"), q("DDate")},
        {q("Transactions"), q("DTime")},    {q("Transactions"), q("DOP")},
        {q("Transactions"), q("DCashier")},
    };
    for (const auto& [table, fields] : lookups) {
        bool found = false;
        for (const QSqlRecord& index :
             db.rows(q("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = :T"),
                     {{q("T"), table}})) {
            QStringList columns;
            for (const QSqlRecord& c :
                 db.rows(q("SELECT name FROM pragma_index_info(:I) ORDER BY seqno"),
                         {{q("I"), index.value(0)}}))
                columns << c.value(0).toString();
            found = found || columns.join(QLatin1Char(',')) == fields;
        }
        EXPECT_TRUE(found) << table.toStdString() << " " << fields.toStdString();
    }
    EXPECT_EQ(db.scalar(q("PRAGMA journal_mode"))->toString(), q("wal"));
}

TEST_F(DatabaseTest, MoneyIsStoredAsExactTenThousandths) {
    const QList<std::pair<double, qint64>> cases{{12.345, 123450},
                                                 {0.0001, 1},
                                                 {-7.5, -75000},
                                                 {0.1 + 0.2, 3000},
                                                 {92233720368.5477, 922337203685477}};
    for (const auto& [amount, stored] : cases) {
        db.exec(q("DELETE FROM Cafe"));
        db.exec(q("INSERT INTO Cafe (DItemName, DPrice) VALUES (:N, :P)"),
                {{q("N"), q("Tea")}, {q("P"), toCurrency(amount)}});
        EXPECT_EQ(db.scalar(q("SELECT typeof(DPrice) FROM Cafe"))->toString(), q("integer"));
        EXPECT_EQ(db.scalar(q("SELECT DPrice FROM Cafe"))->toLongLong(), stored) << amount;
    }
    // Sums of many small amounts stay exact.
    db.exec(q("DELETE FROM Cafe"));
    for (int i = 0; i < 10; ++i)
        db.exec(q("INSERT INTO Cafe (DItemName, DPrice) VALUES (:N, :P)"),
                {{q("N"), q("Item")}, {q("P"), toCurrency(0.1)}});
    EXPECT_EQ(fromCurrency(db.scalar(q("SELECT SUM(DPrice) FROM Cafe"))->toLongLong()), 1.0);
}

TEST_F(DatabaseTest, ParametersAreValuesNeverSql) {
    const QString hostile = q("x'); DELETE FROM Customers; --");
    db.exec(q("INSERT INTO Customers (DUserName) VALUES (:U)"), {{q("U"), q("alice")}});
    db.exec(q("INSERT INTO Customers (DUserName) VALUES (:U)"), {{q(":U"), hostile}});
    EXPECT_EQ(db.scalar(q("SELECT COUNT(*) FROM Customers"))->toInt(), 2);
    EXPECT_EQ(
        db.scalar(q("SELECT DUserName FROM Customers WHERE DUserName = :U"), {{q("U"), hostile}})
            ->toString(),
        hostile);
}

TEST_F(DatabaseTest, HelpersReportRowsIdsAndAbsence) {
    const QVariant first =
        db.insert(q("INSERT INTO Orders (DUser, DItem, DQty, DPayed) VALUES (:U, :I, :Q, :P)"),
                  {{q("U"), q("PC01")}, {q("I"), q("Cola")}, {q("Q"), 2}, {q("P"), false}});
    const QVariant second =
        db.insert(q("INSERT INTO Orders (DUser, DItem, DQty, DPayed) VALUES (:U, :I, :Q, :P)"),
                  {{q("U"), q("PC01")}, {q("I"), q("Chips")}, {q("Q"), 1}, {q("P"), true}});
    EXPECT_NE(first, second);
    EXPECT_EQ(
        db.scalar(q("SELECT DItem FROM Orders WHERE DID = :ID"), {{q("ID"), second}})->toString(),
        q("Chips"));

    const auto unpaid =
        db.rows(q("SELECT DItem, DQty FROM Orders WHERE DUser = :U AND DPayed = :P"),
                {{q("U"), q("PC01")}, {q("P"), false}});
    ASSERT_EQ(unpaid.size(), 1);
    EXPECT_EQ(unpaid[0].value(q("DItem")).toString(), q("Cola"));
    EXPECT_EQ(unpaid[0].value(q("DQty")).toInt(), 2);

    EXPECT_EQ(db.exec(q("UPDATE Orders SET DPayed = :P WHERE DUser = :U"),
                      {{q("P"), true}, {q("U"), q("PC01")}}),
              2);
    EXPECT_FALSE(db.scalar(q("SELECT DItem FROM Orders WHERE DUser = :U"), {{q("U"), q("none")}}));
    // A stored NULL is a row with an empty value, not "no row".
    db.exec(q("INSERT INTO Customers (DUserName, DRemainTime) VALUES (:U, :R)"),
            {{q("U"), q("bob")}, {q("R"), QVariant(QMetaType::fromType<int>())}});
    const auto remain = db.scalar(q("SELECT DRemainTime FROM Customers"));
    ASSERT_TRUE(remain);
    EXPECT_TRUE(remain->isNull());
}

TEST_F(DatabaseTest, FailuresThrowAndTransactionsRollBack) {
    EXPECT_THROW(db.exec(q("SELECT * FROM NoSuchTable")), DbError);
    EXPECT_THROW(db.exec(q("INSERT INTO Cafe (NoSuchField) VALUES (:V)"), {{q("V"), 1}}), DbError);
    // Levels and operators are keyed by their names.
    db.exec(q("INSERT INTO Levels (DLevelName) VALUES (:L)"), {{q("L"), q("ADMIN")}});
    EXPECT_THROW(db.exec(q("INSERT INTO Levels (DLevelName) VALUES (:L)"), {{q("L"), q("ADMIN")}}),
                 DbError);

    {
        Database::Transaction t(db);
        db.exec(q("INSERT INTO Logging (DType) VALUES (:T)"), {{q("T"), q("Login")}});
    } // not committed
    EXPECT_EQ(db.scalar(q("SELECT COUNT(*) FROM Logging"))->toInt(), 0);
    {
        Database::Transaction t(db);
        db.exec(q("INSERT INTO Logging (DType) VALUES (:T)"), {{q("T"), q("Login")}});
        t.commit();
    }
    EXPECT_EQ(db.scalar(q("SELECT COUNT(*) FROM Logging"))->toInt(), 1);

    db.close();
    EXPECT_THROW(db.exec(q("SELECT COUNT(*) FROM Logging")), DbError);
}

// A money operation is one transaction, and may run inside a larger one: the inner one is a
// savepoint, undone alone or with everything around it; effects outside the database wait
// for the outermost commit.
TEST_F(DatabaseTest, TransactionsNestAndEffectsWaitForTheOutermostCommit) {
    QStringList effects;
    auto row = [&](const char* type) {
        db.exec(q("INSERT INTO Logging (DType) VALUES (:T)"), {{q("T"), q(type)}});
        db.afterCommit([&effects, type] { effects << q(type); });
    };
    auto rows = [&] {
        QStringList all;
        for (const QSqlRecord& r : db.rows(q("SELECT DType FROM Logging ORDER BY rowid")))
            all << r.value(0).toString();
        return all;
    };
    struct Case {
        const char* what;
        bool innerCommits, outerCommits;
        QStringList stored;
    };
    const Case cases[] = {
        {"both commit", true, true, {q("outer"), q("inner"), q("after")}},
        {"the inner one rolls back alone", false, true, {q("outer"), q("after")}},
        {"the outer one takes the committed inner one with it", true, false, {}},
        {"neither commits", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec(q("DELETE FROM Logging"));
        effects.clear();
        {
            Database::Transaction outer(db);
            row("outer");
            {
                Database::Transaction inner(db);
                row("inner");
                if (c.innerCommits)
                    inner.commit();
            }
            row("after");
            EXPECT_TRUE(effects.isEmpty()) << "nothing happens before the outermost commit";
            if (c.outerCommits)
                outer.commit();
        }
        EXPECT_EQ(rows(), c.stored);
        EXPECT_EQ(effects, c.stored) << "an effect follows exactly what was committed";
    }
    // Outside a transaction the effect follows at once.
    effects.clear();
    db.afterCommit([&] { effects << q("now"); });
    EXPECT_EQ(effects, QStringList{q("now")});

    // An error that makes the engine undo everything (as a full disk does) ends the whole
    // transaction: what follows is refused instead of landing on its own.
    db.exec(q("DELETE FROM Logging"));
    db.exec(q("CREATE TRIGGER undo BEFORE INSERT ON Logging WHEN NEW.DType = 'fatal' "
              "BEGIN SELECT RAISE(ROLLBACK, 'disk I/O error'); END"));
    {
        Database::Transaction outer(db);
        row("first");
        try {
            Database::Transaction inner(db);
            row("fatal");
            inner.commit();
        } catch (const DbError&) {
        }
        EXPECT_THROW(row("second"), DbError);
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_EQ(rows(), QStringList());
    row("later"); // the connection is usable again once the transaction is over
    EXPECT_EQ(rows(), QStringList{q("later")});
}

TEST_F(DatabaseTest, ReopeningKeepsRowsAndTwoConnectionsCoexist) {
    db.exec(q("INSERT INTO Cashier (DUserName, DLevelName) VALUES (:U, :L)"),
            {{q("U"), q("admin")}, {q("L"), q("ADMIN")}});
    Database other(db.file());
    other.open();
    EXPECT_NE(other.connectionName(), db.connectionName());
    EXPECT_EQ(other.scalar(q("SELECT DLevelName FROM Cashier"))->toString(), q("ADMIN"));
    db.close();
    db.open();
    EXPECT_EQ(db.scalar(q("SELECT COUNT(*) FROM Cashier"))->toInt(), 1);
}

TEST(DatabaseOpen, UnusableFileThrows) {
    lanora::test::TempHome home;
    // The database's folder cannot be made where a plain file stands.
    QFile blocker(home.file(q("Db")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Database db(Database::defaultFile(home.home()));
    EXPECT_THROW(db.open(), DbError);
    EXPECT_FALSE(db.isOpen());
}

} // namespace
