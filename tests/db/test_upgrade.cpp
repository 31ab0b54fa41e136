/*
 * Tests the schema upgrade that UpgradeDatabase applies to a database file laid out by an older
 * version, together with the DbUpIni marker that records the version and status of the last run.
 * Most tests write the older tables through a raw SQLite connection, open the file through
 * Database, call UpgradeDatabase with the home folder that holds the marker, and then check the
 * columns, values, indexes and marker status left behind. The marker decides whether the main
 * steps run, while the folded name key is checked with and without a finished marker.
 * BranchClaimTest is instantiated through LANORA_ON_BOTH_ENGINES; the other tests work on the
 * SQLite file at Database::defaultFile.
 */
#include "db/database.h"
#include "db/scoped_connection.h"
#include "db/transaction_hours.h"
#include "db/upgrade.h"

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "support/fixtures/database_engines.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora::db;
using lanora::platform::IniFile;

namespace {

using lanora::test::s;

// A database written by an older version: Customers without the member type and ticket
// fields, Orders without their merge key, byte counters left empty.
void createOlderDatabase(const QString& file, const QString& customersCounters) {
    // The folder may not exist yet inside a fresh home, so it is created before SQLite opens the
    // file there.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The raw connection writes the older layout directly, so the file holds only the tables
    // created here and nothing that Database itself would add.
    ScopedConnection connection(s("QSQLITE"));
    QSqlDatabase raw = connection.database();
    raw.setDatabaseName(file);
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on and
    // shows further failures after it.
    ASSERT_TRUE(raw.open());
    QSqlQuery sql(raw);
    // customersCounters is spliced in right after DUsedTime, so it must be empty or begin with a
    // comma; callers use it to choose which byte counters exist.
    ASSERT_TRUE(sql.exec(s("CREATE TABLE Customers (DUserName VARCHAR(64), DUsedTime INTEGER") +
                         customersCounters + s(")")));
    ASSERT_TRUE(sql.exec(s("CREATE TABLE Orders (DID INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "DUser VARCHAR(64), DItem VARCHAR(64), DPayed BOOLEAN)")));
    // Neither ann nor ben sets a counter, so every counter present starts out NULL for both rows.
    ASSERT_TRUE(sql.exec(s("INSERT INTO Customers (DUserName, DUsedTime) VALUES ('ann', 5)")));
    ASSERT_TRUE(sql.exec(s("INSERT INTO Customers (DUserName, DUsedTime) VALUES ('ben', 7)")));
    // One Orders row without any DDesc, so the upgrade has to add that column to a table that
    // already holds data.
    ASSERT_TRUE(sql.exec(s("INSERT INTO Orders (DUser, DItem, DPayed) VALUES ('ann', 'Tea', 0)")));
}

// All four byte counters; the failure test passes the same list without DBytesSent.
const QString AllCounters = s(", DBytesReceived DOUBLE PRECISION, DBytesSent DOUBLE PRECISION, "
                              "DLastRecv DOUBLE PRECISION, DLastSent DOUBLE PRECISION");

// Each test gets its own TempHome, so neither the database nor the marker carries over from one
// test to the next.
class UpgradeTest : public ::testing::Test {
protected:
    lanora::test::TempHome home;
    // home is declared before file and markerFile, so it is constructed first and both paths can
    // be derived from it.
    QString file = Database::defaultFile(home.home());
    QString markerFile = home.file(lanora::platform::files::DbUpIni);

    // Writes Version and Status into the Updates section and saves it, creating the folder first,
    // just as is done for the database file.
    void writeMarker(const QString& version, int status) {
        QDir().mkpath(QFileInfo(markerFile).absolutePath());
        IniFile marker(markerFile);
        marker.writeString(s("Updates"), s("Version"), version);
        marker.writeInteger(s("Updates"), s("Status"), status);
        ASSERT_TRUE(marker.save());
    }
    qint64 markerStatus() const {
        // A missing file or key reads as -1, which can never be mistaken for the status 1 or 2
        // that the tests expect.
        return IniFile(markerFile).readInteger(s("Updates"), s("Status"), -1);
    }
    bool upgraded(Database& db) const {
        // True only when all three added fields exist, so an upgrade that stopped partway reads as
        // false.
        return db.hasField(s("Customers"), s("DMemberType")) &&
               db.hasField(s("Customers"), s("DTicketId")) && db.hasField(s("Orders"), s("DDesc"));
    }
};

// A marker for this version with status 2 skips the upgrade, even with spaces around the version.
// Any other version, a status of 1 or a missing marker makes it run.
TEST_F(UpgradeTest, MarkerDecidesWhetherItRuns) {
    struct Case {
        const char* what;
        std::optional<std::pair<QString, int>> marker;
        bool runs;
    };
    // A nullopt marker means that no ini file is written at all.
    const QList<Case> cases{
        {"no marker yet", std::nullopt, true},
        {"this version done", std::pair{s("4.1.16"), 2}, false},
        {"this version done, spaces around", std::pair{s(" 4.1.16 "), 2}, false},
        {"this version interrupted", std::pair{s("4.1.16"), 1}, true},
        {"an older version done", std::pair{s("4.1.15"), 2}, true},
        {"a newer version done", std::pair{s("4.1.17"), 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh home in every case keeps one case's marker and database away from the next.
        lanora::test::TempHome fresh;
        const QString dbFile = Database::defaultFile(fresh.home());
        createOlderDatabase(dbFile, AllCounters);
        const QString marker = fresh.file(lanora::platform::files::DbUpIni);
        if (c.marker) {
            QDir().mkpath(QFileInfo(marker).absolutePath());
            IniFile ini(marker);
            ini.writeString(s("Updates"), s("Version"), c.marker->first);
            ini.writeInteger(s("Updates"), s("Status"), c.marker->second);
            ASSERT_TRUE(ini.save());
        }
        Database db(dbFile);
        db.open();
        const UpgradeResult result = UpgradeDatabase(db, fresh.home());
        EXPECT_TRUE(result.ok()) << result.error.toStdString();
        // ran reports whether the upgrade steps were carried out, separately from ok, which
        // reports whether they succeeded.
        EXPECT_EQ(result.ran, c.runs);
        // A skipped upgrade leaves the older tables exactly as they were.
        EXPECT_EQ(upgraded(db), c.runs);
        // Both rows start with a NULL DBytesSent: a run fills it, which gives 0, while a skip
        // leaves it, which gives 2.
        EXPECT_EQ(db.scalar(s("SELECT COUNT(*) FROM Customers WHERE DBytesSent IS NULL"))->toInt(),
                  c.runs ? 0 : 2);
        const IniFile after(marker);
        // Every case ends at status 2. The version is checked only after a run, which writes it
        // without the spaces; after a skip the marker is left as it was.
        EXPECT_EQ(after.readInteger(s("Updates"), s("Status")), 2);
        if (c.runs) {
            EXPECT_EQ(after.readString(s("Updates"), s("Version")), s("4.1.16"));
        }
    }
}

TEST_F(UpgradeTest, AddsMissingFieldsFilledWithZeroAndFixesNullCounters) {
    createOlderDatabase(file, AllCounters);
    Database db(file);
    db.open();
    // Only ben gets values before the upgrade, so the test can tell the NULLs it filled apart from
    // the values it kept.
    db.exec(s("UPDATE Customers SET DBytesSent = :S, DLastRecv = :R WHERE DUserName = :U"),
            {{s("S"), 1234.0}, {s("R"), 55.0}, {s("U"), s("ben")}});

    const UpgradeResult result = UpgradeDatabase(db, home.home());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_TRUE(result.ran);
    EXPECT_TRUE(upgraded(db));

    const auto rows = db.rows(s("SELECT DUserName, DUsedTime, DMemberType, DTicketId, "
                                "DBytesReceived, DBytesSent, DLastRecv, DLastSent "
                                "FROM Customers ORDER BY DUserName"));
    // The rows are ordered by name, so rows[0] is ann and rows[1] is ben.
    ASSERT_EQ(rows.size(), 2);
    for (const QSqlRecord& row : rows)
        for (const char* field : {"DMemberType", "DTicketId", "DBytesReceived", "DLastSent"}) {
            EXPECT_FALSE(row.value(s(field)).isNull()) << field;
            EXPECT_EQ(row.value(s(field)).toDouble(), 0.0) << field;
        }
    // Counters that held a value keep it, as do the other fields.
    EXPECT_EQ(rows[0].value(s("DUsedTime")).toInt(), 5);
    EXPECT_EQ(rows[1].value(s("DBytesSent")).toDouble(), 1234.0);
    EXPECT_EQ(rows[1].value(s("DLastRecv")).toDouble(), 55.0);
    // ann's DBytesSent was NULL and now reads 0, beside ben's 1234.
    EXPECT_EQ(rows[0].value(s("DBytesSent")).toDouble(), 0.0);

    // The new merge key of Orders takes text; the old row is there with it empty.
    db.exec(s("UPDATE Orders SET DDesc = :D"), {{s("D"), s("PC01-Tea")}});
    EXPECT_EQ(
        db.scalar(s("SELECT DDesc FROM Orders WHERE DItem = :I"), {{s("I"), s("Tea")}})->toString(),
        s("PC01-Tea"));
}

TEST_F(UpgradeTest, InterruptedUpgradeRunsAgainAndSkipsWhatIsDone) {
    createOlderDatabase(file, AllCounters);
    Database db(file);
    db.open();
    // The first run got as far as the member type before it stopped; a member type set since
    // must survive the second run.
    db.exec(s("ALTER TABLE Customers ADD COLUMN DMemberType INTEGER"));
    db.exec(s("UPDATE Customers SET DMemberType = :T WHERE DUserName = :U"),
            {{s("T"), 1}, {s("U"), s("ben")}});
    // Status 1 for this same version makes the upgrade run again. It must succeed even though
    // DMemberType already exists, and it must leave ben's 1 in place rather than resetting it to
    // 0.
    writeMarker(s("4.1.16"), 1);

    const UpgradeResult result = UpgradeDatabase(db, home.home());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_TRUE(result.ran);
    EXPECT_TRUE(upgraded(db));
    EXPECT_EQ(
        db.scalar(s("SELECT DMemberType FROM Customers WHERE DUserName = :U"), {{s("U"), s("ben")}})
            ->toInt(),
        1);
    // The run that completes moves the marker from 1 to 2.
    EXPECT_EQ(markerStatus(), 2);

    // A database this version created needs nothing, and the upgrade succeeds on it too.
    lanora::test::TempHome fresh;
    // This database is created in a separate home, so it has no marker; the upgrade then runs
    // against the current layout and must still report ok.
    Database current(Database::defaultFile(fresh.home()));
    current.open();
    EXPECT_TRUE(UpgradeDatabase(current, fresh.home()).ok());
}

// Member names are compared by a key the program folds; a database from before the key gets
// it at the next start, whatever the marker says, and keeps it.
TEST_F(UpgradeTest, FoldedNameKeysAreAddedToEveryDatabaseThatLacksThem) {
    // Both passes must add the key, because this step does not depend on what the marker says.
    for (const bool markerDone : {false, true}) {
        SCOPED_TRACE(markerDone ? "marker says done" : "no marker");
        lanora::test::TempHome fresh;
        const QString dbFile = Database::defaultFile(fresh.home());
        createOlderDatabase(dbFile, AllCounters);
        if (markerDone) {
            const QString marker = fresh.file(lanora::platform::files::DbUpIni);
            QDir().mkpath(QFileInfo(marker).absolutePath());
            IniFile ini(marker);
            ini.writeString(s("Updates"), s("Version"), s("4.1.16"));
            ini.writeInteger(s("Updates"), s("Status"), 2);
            ASSERT_TRUE(ini.save());
        }
        Database db(dbFile);
        db.open();
        // A third, non-ASCII name is inserted before the key exists, so the backfill must fold it
        // as well.
        db.exec(s("INSERT INTO Customers (DUserName, DUsedTime) VALUES (:U, 0)"),
                {{s("U"), s("çağla")}});
        EXPECT_FALSE(db.hasField(s("Customers"), s("DNameKey")));

        // Two calls stand for two program starts. The second must keep the keys and still leave
        // exactly one index with that name.
        for (int start = 0; start < 2; ++start) {
            const UpgradeResult result = UpgradeDatabase(db, fresh.home());
            ASSERT_TRUE(result.ok()) << result.error.toStdString();
            const auto rows = db.rows(s("SELECT DNameKey FROM Customers ORDER BY rowid"));
            ASSERT_EQ(rows.size(), 3);
            // ORDER BY rowid gives the order of insertion: ann, ben, then çağla. Each folds to the
            // upper-case form that the expectations show.
            EXPECT_EQ(rows[0].value(0).toString(), s("ANN"));
            EXPECT_EQ(rows[1].value(0).toString(), s("BEN"));
            EXPECT_EQ(rows[2].value(0).toString(), s("ÇAĞLA"));
            EXPECT_EQ(db.scalar(s("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                  "AND name = 'IX_Customers_DNameKey'"))
                          ->toInt(),
                      1);
        }
    }
}

// An older Transactions table with three single-field indexes must end up with exactly the three
// branch-led indexes, which shows the old ones were dropped.
TEST_F(UpgradeTest, ReportIndexesReplaceTheSingleFieldOnes) {
    {
        // The block releases the raw connection and its query before Database opens the same file.
        ScopedConnection connection(s("QSQLITE"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QSqlDatabase raw = connection.database();
        raw.setDatabaseName(file);
        ASSERT_TRUE(raw.open());
        QSqlQuery sql(raw);
        ASSERT_TRUE(
            sql.exec(s("CREATE TABLE Transactions (DID INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "DCashier VARCHAR(64), DTime DOUBLE PRECISION, DOP INTEGER, "
                       "DCollected BIGINT, DUsedTime INTEGER, DStartTime DOUBLE PRECISION)")));
        ASSERT_TRUE(sql.exec(s("CREATE INDEX IX_Transactions_DTime ON Transactions (DTime)")));
        ASSERT_TRUE(sql.exec(s("CREATE INDEX IX_Transactions_DOP ON Transactions (DOP)")));
        ASSERT_TRUE(
            sql.exec(s("CREATE INDEX IX_Transactions_DCashier ON Transactions (DCashier)")));
    }
    Database db(file);
    db.open();
    ASSERT_TRUE(UpgradeDatabase(db, home.home()).ok());
    QStringList names;
    for (const QSqlRecord& row :
         db.rows(s("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                   "'Transactions' ORDER BY name")))
        names << row.value(0).toString();
    // Sorting the names and joining them with spaces lets one comparison catch both a leftover old
    // index and a missing new one.
    EXPECT_EQ(names.join(s(" ")).toStdString(),
              "IX_Transactions_Branch_DCashier_DTime_Money IX_Transactions_Branch_DOP_DTime_Money "
              "IX_Transactions_Branch_DTime_Money");
}

TEST_F(UpgradeTest, FailureLeavesStatusRunningAndChangesNothing) {
    // Without the byte-sent counter the null fix cannot run.
    createOlderDatabase(file, s(", DBytesReceived DOUBLE PRECISION, DLastRecv DOUBLE PRECISION, "
                                "DLastSent DOUBLE PRECISION"));
    Database db(file);
    db.open();

    // The run starts but fails partway, so ran is true while ok is false.
    const UpgradeResult failed = UpgradeDatabase(db, home.home());
    EXPECT_TRUE(failed.ran);
    EXPECT_FALSE(failed.ok());
    // A failed run leaves the marker at 1, so the next start tries again.
    EXPECT_EQ(markerStatus(), 1);
    // DMemberType is added before the null fix fails, yet it is absent here, so no part of the
    // failed run remains.
    EXPECT_FALSE(db.hasField(s("Customers"), s("DMemberType")));
    EXPECT_EQ(db.scalar(s("SELECT COUNT(*) FROM Customers WHERE DBytesReceived IS NULL"))->toInt(),
              2);

    // Once the cause is gone, the next start completes it.
    db.exec(s("ALTER TABLE Customers ADD COLUMN DBytesSent DOUBLE PRECISION"));
    // After DBytesSent has been added, the same call completes all the steps and moves the marker
    // to 2.
    const UpgradeResult again = UpgradeDatabase(db, home.home());
    EXPECT_TRUE(again.ok()) << again.error.toStdString();
    EXPECT_TRUE(upgraded(db));
    EXPECT_EQ(markerStatus(), 2);
}

// Rows written before rows carried a branch, on a database of this version.
class BranchClaimTest : public ::testing::TestWithParam<lanora::test::TestEngine> {
protected:
    // testDatabase selects the engine from the test parameter and keeps any files it needs under
    // home.
    lanora::test::TempHome home;
    Database db{lanora::test::testDatabase(GetParam(), home)};

    void SetUp() override { db.open(); }

    // Writes one row to each of Transactions, Orders and Logging with the given branch; a null
    // QVariant binds as a NULL DBranch. The same bound parameters serve all three statements.
    void oldRows(const QVariant& branch) {
        const Params p{{s("B"), branch}};
        db.exec(s("INSERT INTO Transactions (DTime, DOP, DCashier, DStartTime, DCollected, "
                  "DUsedTime, DBranch) VALUES (46000.5, 3, 'ann', 0, 20000, 30, :B)"),
                p);
        db.exec(s("INSERT INTO Orders (DUser, DItem, DPayed, DBranch) VALUES ('PC01', 'Tea', "
                  "false, :B)"),
                p);
        db.exec(s("INSERT INTO Logging (DType, DDesc, DBranch) VALUES ('Start', 'x', :B)"), p);
    }
    // Each table's rows as "branch:count", in branch order.
    std::string branches() {
        QStringList out;
        for (const char* table : {"Transactions", "Orders", "Logging"}) {
            QStringList counts;
            for (const QSqlRecord& r :
                 db.rows(s("SELECT COALESCE(DBranch, 'NULL'), COUNT(*) FROM %1 GROUP BY DBranch "
                           "ORDER BY 1")
                             .arg(s(table))))
                counts << r.value(0).toString() + s(":") + r.value(1).toString();
            // Gives one entry per table, such as Transactions=North:2,South:1, joined by spaces.
            out << s(table) + s("=") + counts.join(s(","));
        }
        return out.join(s(" ")).toStdString();
    }
};

LANORA_ON_BOTH_ENGINES(BranchClaimTest);

// Two rows in each table have no branch and one belongs to South. The North claim takes only the
// two NULL rows, so South keeps its 1.
TEST_P(BranchClaimTest, TheFirstServerAfterTheUpgradeTakesTheRowsWithoutABranch) {
    oldRows(QVariant());
    oldRows(QVariant());
    oldRows(s("South"));
    ASSERT_TRUE(UpgradeDatabase(db, home.home()).ok());

    claimRowsWithoutBranch(db, s("North"));
    const std::string claimed = "Transactions=North:2,South:1 Orders=North:2,South:1 "
                                "Logging=North:2,South:1";
    EXPECT_EQ(branches(), claimed);
    // The next server to start finds nothing left to take.
    claimRowsWithoutBranch(db, s("East"));
    EXPECT_EQ(branches(), claimed);

    // Hourly sums are checked only where keepsTransactionHours reports that they are kept. Two
    // North rows of 20000 each give a count of 2 and a total of 40000.
    if (keepsTransactionHours(db)) {
        // The hourly sums follow the rows to their branch.
        const auto north = db.rows(
            s("SELECT SUM(DCount), SUM(DCollected) FROM TransactionHours WHERE DBranch = 'North'"));
        EXPECT_EQ(north.first().value(0).toInt(), 2);
        EXPECT_EQ(north.first().value(1).toLongLong(), 40000);
        EXPECT_EQ(db.scalar(s("SELECT COUNT(*) FROM TransactionHours WHERE DBranch = '' AND "
                              "DCount <> 0"))
                      ->toInt(),
                  0);
    }
}

// Hourly sums from before the branch are rebuilt by branch when the database opens.
TEST(TransactionHoursUpgrade, SumsWithoutTheBranchAreRebuiltByBranch) {
    // Three transactions of 10000 each are written: one for North and two for South.
    lanora::test::TempHome home;
    const QString file = Database::defaultFile(home.home());
    {
        // The inner block closes the first Database before the second one opens the same file.
        Database db(file);
        db.open();
        for (const char* branch : {"North", "South", "South"})
            db.exec(s("INSERT INTO Transactions (DTime, DOP, DCashier, DStartTime, DCollected, "
                      "DUsedTime, DBranch) VALUES (46000.5, 3, 'ann', 0, 10000, 15, :B)"),
                    {{s("B"), s(branch)}});
        // The three triggers and the table are dropped, and the table is created again without
        // DBranch, so the file holds hourly sums in the older layout.
        for (const char* trigger : {"Insert", "Delete", "Update"})
            db.exec(s("DROP TRIGGER TR_TransactionHours_%1").arg(s(trigger)));
        db.exec(s("DROP TABLE TransactionHours"));
        db.exec(s("CREATE TABLE TransactionHours (DHour INTEGER, DOP INTEGER, DCashier "
                  "VARCHAR(64), DStarted SMALLINT, DCount INTEGER, DCollected BIGINT, "
                  "DUsedTime INTEGER)"));
        db.exec(s("CREATE UNIQUE INDEX UX_TransactionHours ON TransactionHours "
                  "(DHour, DOP, DCashier, DStarted)"));
        // A single row without a branch holds the combined count of 3 and total of 30000. Opening
        // the file must replace it with sums computed by branch.
        db.exec(s("INSERT INTO TransactionHours VALUES (1104012, 3, 'ann', 0, 3, 30000, 45)"));
    }
    Database db(file);
    db.open();
    ASSERT_TRUE(keepsTransactionHours(db));
    QStringList sums;
    for (const QSqlRecord& r : db.rows(s("SELECT DBranch, DCount, DCollected FROM "
                                         "TransactionHours ORDER BY DBranch")))
        sums << QStringLiteral("%1:%2:%3")
                    .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
    // The rebuild splits the totals from the transactions themselves: North gets 1 and 10000,
    // South gets 2 and 20000.
    EXPECT_EQ(sums.join(s(" ")).toStdString(), "North:1:10000 South:2:20000");
}

} // namespace
