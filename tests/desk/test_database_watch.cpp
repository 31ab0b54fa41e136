#include "desk/database_watch.h"

#include "db/database.h"
#include "desk/journal.h"
#include "platform/datetime.h"
#include "support/files.h"
#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/postgres_outage.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lanora::desk;
using lanora::db::Database;
using lanora::db::DbError;
using lanora::db::UnreachableMessage;

namespace {

using lanora::test::PostgresOutage;
using lanora::test::readAll;
using lanora::test::s;
using lanora::test::TestEngine;

class DatabaseWatchTest : public ::testing::Test {
protected:
    lanora::test::TempHome home;
    Database db{lanora::test::testDatabase(TestEngine::Postgres, home)};
    lanora::test::ManualClock clock{lanora::platform::encodeDate(2026, 12, 14) +
                                    lanora::platform::encodeTime(1, 30, 0)};
    TransactionJournal journal{db, clock, [] { return s("ann"); }};
    QString errorLog = home.file(s("Error.log"));
    std::optional<DatabaseWatch> watch;

    void SetUp() override {
        db.open();
        watch.emplace(db, clock, errorLog);
    }

    // One settled session of a guest, as the payment form and the PCs' logouts book it.
    void book(const char* host) {
        TClientRecord r;
        r.Hostname = s(host);
        r.Cost = 2.5;
        r.Collected = 2.5;
        journal.SetTransaction(r, op::Usage);
    }
    QStringList booked() {
        QStringList hosts;
        for (const QSqlRecord& r : db.rows(s("SELECT DHostName FROM Transactions ORDER BY DID")))
            hosts << r.value(0).toString();
        return hosts;
    }
    int logged(const char* text) { return QString::fromUtf8(readAll(errorLog)).count(s(text)); }
};

// The outage is noticed without any work failing, said while it lasts and once at each
// change, and ends by itself when the server is back.
TEST_F(DatabaseWatchTest, OutageIsNoticedShownAndEndsByItself) {
    std::vector<bool> changed;
    QObject::connect(&*watch, &DatabaseWatch::changed,
                     [&changed](bool reachable) { changed.push_back(reachable); });
    watch->tick();
    EXPECT_TRUE(watch->reachable());
    EXPECT_EQ(watch->statusText(), QString());
    EXPECT_EQ(watch->status().value(s("engine")).toString(), s("PostgreSQL"));
    EXPECT_EQ(watch->status().value(s("target")).toString(), db.target().describe());
    {
        PostgresOutage outage;
        watch->tick();
        clock.advanceSeconds(5);
        watch->tick(); // still away: no second block
        EXPECT_FALSE(watch->reachable());
        EXPECT_TRUE(watch->statusText().contains(s("01:30:00")))
            << watch->statusText().toStdString();
        const QJsonObject status = watch->status();
        EXPECT_FALSE(status.value(s("reachable")).toBool(true));
        EXPECT_EQ(status.value(s("unreachableSince")).toString(), s("2026-12-14T01:30:00"));
        EXPECT_EQ(logged("The database cannot be reached"), 1);
        EXPECT_EQ(logged("The database is back"), 0);
    }
    watch->tick();
    EXPECT_TRUE(watch->reachable());
    EXPECT_EQ(watch->statusText(), QString());
    EXPECT_FALSE(watch->status().contains(s("unreachableSince")));
    EXPECT_EQ(logged("The database is back"), 1);
    EXPECT_EQ(changed, (std::vector<bool>{false, true}));
    EXPECT_FALSE(QString::fromUtf8(readAll(errorLog))
                     .contains(QString::fromUtf8(readAll(db.target().passwordFile).trimmed())));
}

// An operator's money operation during the outage is refused with the clear text and books
// nothing; done again afterwards it books once. Automatic bookings wait and are booked once,
// in their order, when the database is back.
TEST_F(DatabaseWatchTest, MoneyDuringTheOutageBooksNothingAndAfterwardsOnce) {
    book("PC00");
    {
        PostgresOutage outage;
        try {
            book("PC01");
            ADD_FAILURE() << "booked while the database is away";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.lostConnection);
            EXPECT_EQ(e.message, UnreachableMessage);
        }
        watch->book(s("PC02 logout"), [this] { book("PC02"); });
        watch->book(s("PC03 print"), [this] { book("PC03"); });
        watch->tick();
        EXPECT_EQ(watch->waiting(), (QStringList{s("PC02 logout"), s("PC03 print")}));
        EXPECT_EQ(watch->status().value(s("waitingBookings")).toInt(), 2);
    }
    watch->tick();
    watch->tick();
    EXPECT_TRUE(watch->waiting().isEmpty());
    book("PC01");
    EXPECT_EQ(booked(), (QStringList{s("PC00"), s("PC02"), s("PC03"), s("PC01")}));

    // While the database is there a booking lands at once; one it refuses for what it asks is
    // passed on, not kept.
    watch->book(s("PC04 logout"), [this] { book("PC04"); });
    EXPECT_THROW(watch->book(s("bad"), [this] { db.exec(s("SELECT * FROM NoSuchTable")); }),
                 DbError);
    EXPECT_TRUE(watch->waiting().isEmpty());
    EXPECT_EQ(booked().size(), 5);
}

// A kept booking the database refuses once it is back is logged and dropped, and does not
// hold up the ones behind it; one that meets the next outage stays first in line and is
// booked once after it.
TEST_F(DatabaseWatchTest, KeptBookingsAreDoneOnceAcrossOutages) {
    bool cutOff = false;
    {
        PostgresOutage outage;
        watch->tick();
        watch->book(s("refused"), [this] { db.exec(s("SELECT * FROM NoSuchTable")); });
        watch->book(s("PC05 logout"), [this, &cutOff] {
            if (!cutOff) { // the server goes away again just as this one is booked
                cutOff = true;
                lanora::test::PostgresServer::shared().stop();
            }
            book("PC05");
        });
        watch->book(s("PC06 print"), [this] { book("PC06"); });
    }
    watch->tick();
    EXPECT_TRUE(cutOff);
    EXPECT_FALSE(watch->reachable());
    EXPECT_EQ(watch->waiting(), (QStringList{s("PC05 logout"), s("PC06 print")}));
    EXPECT_EQ(logged("Not booked: refused"), 1);
    ASSERT_TRUE(lanora::test::PostgresServer::shared().start());
    watch->tick();
    watch->tick();
    EXPECT_TRUE(watch->waiting().isEmpty());
    EXPECT_EQ(booked(), (QStringList{s("PC05"), s("PC06")}));
}

} // namespace
