#include "db/database.h"

#include "support/fixtures/database_engines.h"
#include "support/postgres_outage.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lanora::db;

namespace {

using lanora::test::PostgresOutage;
using lanora::test::s;
using lanora::test::TestEngine;

class ReachabilityTest : public ::testing::TestWithParam<TestEngine> {
protected:
    lanora::test::TempHome home;
    Database db{lanora::test::testDatabase(GetParam(), home)};
    std::vector<bool> changes;

    void SetUp() override {
        db.open();
        db.setReachabilityListener([this](bool reachable) { changes.push_back(reachable); });
    }

    void log(const char* type) {
        db.exec(s("INSERT INTO Logging (DType) VALUES (:T)"), {{s("T"), s(type)}});
    }
    QStringList logged() {
        QStringList all;
        for (const QSqlRecord& r : db.rows(s("SELECT DType FROM Logging ORDER BY DType")))
            all << r.value(0).toString();
        return all;
    }

    // Runs one piece of work and gives the DbError it threw.
    template <typename Work> static std::optional<DbError> failure(Work work) {
        try {
            work();
        } catch (const DbError& e) {
            return e;
        }
        return std::nullopt;
    }
};

LANORA_ON_BOTH_ENGINES(ReachabilityTest);

// A statement the database refuses says so, and the database stays in use: only a connection
// that is gone makes it unreachable.
TEST_P(ReachabilityTest, RefusedStatementsLeaveTheDatabaseReachable) {
    const struct {
        const char* what;
        std::function<void()> work;
    } cases[] = {
        {"unknown table", [&] { db.exec(s("SELECT * FROM NoSuchTable")); }},
        {"duplicate key",
         [&] {
             db.exec(s("INSERT INTO Levels (DLevelName) VALUES ('ADMIN')"));
             db.exec(s("INSERT INTO Levels (DLevelName) VALUES ('ADMIN')"));
         }},
        // On a server the statement after a failed one inside a transaction is refused too,
        // with a connection that is still alive.
        {"after a failure in a transaction",
         [&] {
             Database::Transaction t(db);
             try {
                 db.exec(s("SELECT * FROM NoSuchTable"));
             } catch (const DbError&) {
             }
             log("after");
             t.commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<DbError> e = failure(c.work);
        if (!e)
            continue; // the embedded engine takes the statement after a failure
        EXPECT_FALSE(e->lostConnection);
        EXPECT_NE(e->message, UnreachableMessage);
        EXPECT_TRUE(db.reachable());
    }
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(db.ping());
    log("still");
    EXPECT_TRUE(logged().contains(s("still")));
}

class OutageTest : public ReachabilityTest {};
INSTANTIATE_TEST_SUITE_P(Engines, OutageTest, ::testing::Values(TestEngine::Postgres),
                         lanora::test::engineName);

// While the server is away every statement and transaction fails at once with the clear
// text; a reconnect brings the same database back, with what was committed before and
// nothing of the transaction it cut off.
TEST_P(OutageTest, StatementsFailClearlyUntilTheDatabaseIsBack) {
    log("before");
    {
        Database::Transaction cutOff(db);
        log("cut off");
        PostgresOutage outage;
        const std::optional<DbError> first = failure([&] { log("during"); });
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->lostConnection);
        EXPECT_EQ(first->message, UnreachableMessage);
        EXPECT_FALSE(db.reachable());
        EXPECT_EQ(changes, std::vector<bool>{false});
        EXPECT_THROW(cutOff.commit(), DbError);
    }
    {
        PostgresOutage outage; // the server is still away
        const struct {
            const char* what;
            std::function<void()> work;
        } refused[] = {
            {"statement", [&] { log("during"); }},
            {"query", [&] { db.rows(s("SELECT * FROM Logging")); }},
            {"transaction", [&] { Database::Transaction t(db); }},
        };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.what);
            const std::optional<DbError> e = failure(r.work);
            ASSERT_TRUE(e);
            EXPECT_TRUE(e->lostConnection);
            EXPECT_EQ(e->message, UnreachableMessage);
        }
        EXPECT_FALSE(db.ping());
        EXPECT_FALSE(db.reconnect()) << "nothing answers yet";
        EXPECT_FALSE(db.reachable());
        outage.end();
        EXPECT_TRUE(db.reconnect());
    }
    EXPECT_TRUE(db.reachable());
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    log("after");
    EXPECT_EQ(logged(), (QStringList{s("after"), s("before")}));
}

// A server that goes away between statements is noticed by a ping, before any work fails.
TEST_P(OutageTest, PingNoticesAServerThatWentAway) {
    EXPECT_TRUE(db.ping());
    PostgresOutage outage;
    EXPECT_FALSE(db.ping());
    EXPECT_FALSE(db.reachable());
    EXPECT_EQ(changes, std::vector<bool>{false});
}

} // namespace
