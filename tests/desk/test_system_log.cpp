/*
 * Tests SystemLog, which writes Logging rows through Logyaz, and SystemLogPage, which reads them
 * back by date range or all at once, on both database engines. The log is built on a manual clock,
 * a switch read at each call, and a pause callback that records every wait. That lets a test fix
 * the moment, turn logging off, and act between a failed write and its retry. Failures come from
 * renaming or dropping the Logging table.
 */
#include "db/database.h"
#include "desk/journal.h"
#include "desk/system_log.h"
#include "platform/datetime.h"

#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

using namespace lanora::desk;
using lanora::db::Database;
using lanora::platform::encodeDate;
using lanora::platform::encodeTime;

namespace {

using lanora::test::s;

// Middle day for the range tests, with entries logged on it and the days around it.
const QDate Day(2026, 5, 9);

// Members are made in order: the home, the database in it, the clock, then the log that uses them;
// the database is opened in SetUp.
class SystemLogTest : public ::testing::TestWithParam<lanora::test::TestEngine> {
protected:
    lanora::test::TempHome home;
    Database db{lanora::test::testDatabase(GetParam(), home)};
    lanora::test::ManualClock clock;
    bool autoLog = true;
    QList<int> waits;
    // Runs inside each pause; a test replaces it to change the database between tries.
    std::function<void(int)> onWait = [](int) {};
    SystemLog log{db, clock, [this] { return autoLog; },
                  [this](int ms) {
                      waits << ms;
                      onWait(ms);
                  }};

    void SetUp() override { db.open(); }

    void logOn(const QDate& day, const char* type) {
        // The last second of the day, so a range ending on that day must take in the whole day.
        clock.set(encodeDate(day.year(), day.month(), day.day()) + encodeTime(23, 59, 59));
        log.Logyaz(s(type), s(type) + s(": ann"));
    }
    QStringList types(const QList<QSqlRecord>& rows) {
        QStringList result;
        for (const QSqlRecord& r : rows)
            result << r.value(s("DType")).toString();
        return result;
    }
    int logCount() { return db.scalar(s("select count(*) from Logging"))->toInt(); }
};

LANORA_ON_BOTH_ENGINES(SystemLogTest);

TEST_P(SystemLogTest, EntryHoldsDayMomentTypeAndDescription) {
    clock.set(encodeDate(2026, 5, 9) + encodeTime(8, 30, 15));
    log.Logyaz(s("Cashier Login"), s("Cashier login: ann"));
    const auto rows = db.rows(s("select * from Logging"));
    ASSERT_EQ(rows.size(), 1);
    // DDate holds only the day, while DTime holds the full moment.
    EXPECT_DOUBLE_EQ(rows[0].value(s("DDate")).toDouble(), encodeDate(2026, 5, 9));
    EXPECT_DOUBLE_EQ(rows[0].value(s("DTime")).toDouble(), clock.now());
    EXPECT_EQ(rows[0].value(s("DType")).toString(), s("Cashier Login"));
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Cashier login: ann"));
    // Even a write that succeeds pauses 1 ms first.
    EXPECT_EQ(waits, QList<int>{1});
}

TEST_P(SystemLogTest, LoggingOffWritesNothingButTransactionsAreStillRecorded) {
    autoLog = false;
    log.Logyaz(s("Payment"), s("Payment: PC1 [User: joe]"));
    EXPECT_EQ(logCount(), 0);

    // TransactionJournal is given no logging switch, and its transaction is written while logging
    // is off.
    TransactionJournal journal(db, clock, [] { return s("ann"); });
    journal.SetTransaction({}, op::Usage);
    EXPECT_EQ(db.scalar(s("select count(*) from Transactions"))->toInt(), 1);

    autoLog = true; // the setting is read at each call
    log.Logyaz(s("Payment"), s("Payment: PC1 [User: joe]"));
    EXPECT_EQ(logCount(), 1);
}

TEST_P(SystemLogTest, FailedWriteIsTriedOnceMoreAfterAPause) {
    db.exec(s("alter table Logging rename to LoggingAway"));
    // The table comes back while the writer waits before its second try.
    onWait = [this](int ms) {
        // The 5 ms pause comes before the second try, so that try finds the table back and writes
        // the row.
        if (ms == 5)
            db.exec(s("alter table LoggingAway rename to Logging"));
    };
    log.Logyaz(s("Reboot"), s("Reboot: ann"));
    EXPECT_EQ(waits, (QList<int>{1, 5}));
    EXPECT_EQ(types(db.rows(s("select * from Logging"))), QStringList{s("Reboot")});
}

TEST_P(SystemLogTest, SecondFailureIsDroppedQuietly) {
    db.exec(s("drop table Logging"));
    EXPECT_NO_THROW(log.Logyaz(s("Reboot"), s("Reboot: ann")));
    // Two tries are made, and the second failure raises nothing.
    EXPECT_EQ(waits, (QList<int>{1, 5}));
}

TEST_P(SystemLogTest, DateRangeIncludesBothDays) {
    logOn(Day.addDays(-1), "before");
    logOn(Day, "on");
    logOn(Day.addDays(1), "after");
    struct Case {
        QDate from;
        QDate to;
        QStringList expected;
    };
    // Both ends are included: Day to Day + 5 takes the entries on Day and Day + 1; a reversed
    // range or one without entries finds nothing.
    const Case cases[] = {
        {Day, Day, {s("on")}},
        {Day.addDays(-1), Day.addDays(1), {s("before"), s("on"), s("after")}},
        {Day, Day.addDays(5), {s("on"), s("after")}},
        {Day.addDays(1), Day.addDays(-1), {}},
        {Day.addDays(3), Day.addDays(4), {}},
    };
    for (const Case& c : cases) {
        const LogStatement st = logRangeStatement(c.from, c.to);
        EXPECT_EQ(types(db.rows(st.sql, st.params)), c.expected)
            << c.from.toString().toStdString() << ".." << c.to.toString().toStdString();
    }
    const LogStatement all = logAllStatement();
    EXPECT_EQ(types(db.rows(all.sql, all.params)).size(), 3);
}

TEST_P(SystemLogTest, PageFollowsPickersShowAllAndItsLastView) {
    logOn(Day.addDays(-1), "before");
    logOn(Day, "on");
    SystemLogPage page(db, [this] { return autoLog; });

    // Shown reads the range given by the pickers.
    page.Shown(Day, Day);
    EXPECT_TRUE(page.isOpen());
    EXPECT_EQ(types(page.rows()), QStringList{s("on")});

    page.CheckBox2Click(true, Day, Day);
    EXPECT_EQ(types(page.rows()), (QStringList{s("before"), s("on")}));

    // A date change while "Show All" is checked goes back to the range.
    page.dp1Change(Day.addDays(-1), Day.addDays(-1));
    EXPECT_EQ(types(page.rows()), QStringList{s("before")});

    // Hidden and shown again: the same view, read afresh.
    page.Hidden();
    EXPECT_FALSE(page.isOpen());
    EXPECT_TRUE(page.rows().isEmpty());
    logOn(Day.addDays(-1), "later");
    // Shown again ignores the dates passed and reopens the last view, Day - 1 to Day - 1, read
    // anew, so the entry logged while hidden appears.
    page.Shown(Day, Day);
    EXPECT_EQ(types(page.rows()), (QStringList{s("before"), s("later")}));

    page.CheckBox2Click(false, Day, Day);
    // Unchecking goes back to the range passed.
    EXPECT_EQ(types(page.rows()), QStringList{s("on")});
}

TEST_P(SystemLogTest, PageWithLoggingOffStaysEmptyUntilShowAll) {
    logOn(Day, "on");
    autoLog = false;
    SystemLogPage page(db, [this] { return autoLog; });

    page.Shown(Day, Day);
    // With logging off a range shows nothing, while "Show All" still does.
    EXPECT_TRUE(page.rows().isEmpty());
    page.dp1Change(Day, Day);
    EXPECT_TRUE(page.rows().isEmpty());

    page.CheckBox2Click(true, Day, Day);
    EXPECT_EQ(types(page.rows()), QStringList{s("on")});
    // With logging off a date change leaves the list as it is.
    page.dp1Change(Day.addDays(1), Day.addDays(1));
    EXPECT_EQ(types(page.rows()), QStringList{s("on")});

    page.CheckBox2Click(false, Day, Day);
    EXPECT_TRUE(page.rows().isEmpty());
}

TEST_P(SystemLogTest, PageErrorsLeaveItEmpty) {
    SystemLogPage page(db, [] { return true; });
    db.exec(s("drop table Logging"));
    // A failed read raises nothing; the page stays closed and empty.
    EXPECT_NO_THROW(page.Shown(Day, Day));
    EXPECT_TRUE(page.rows().isEmpty());
    EXPECT_FALSE(page.isOpen());
    EXPECT_NO_THROW(page.CheckBox2Click(true, Day, Day));
    EXPECT_TRUE(page.rows().isEmpty());
}

} // namespace
