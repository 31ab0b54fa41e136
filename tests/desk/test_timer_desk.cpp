/*
 * Tests the timer desk against a real database in a throw-away home: starting open and prepaid
 * timers, booking orders to a timer, finishing it, and the Transactions and Logging rows each step
 * writes. The fixture wires one manual clock, journal, system log, timer list and order book into
 * a single TimerDesk. SetUp opens the database, sets money rounding and writes the timer
 * definitions before every test. Money is compared through toCurrency, since the stored money
 * columns are read back as qint64.
 */
#include "db/database.h"
#include "desk/journal.h"
#include "desk/orders.h"
#include "desk/system_log.h"
#include "desk/timer_desk.h"
#include "platform/money.h"
#include "settings/timer_definitions.h"
#include "timers/orvel_timers.h"
#include "timers/timers_file.h"

#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using lanora::test::s;
using platform::toCurrency;
using timers::TOrvelTimer;

namespace {

// The timer desk on a real database: definitions "Pool" (6.00 an hour, at least 2.00) and
// "Xbox" (6.00), money rounded up to 0.50.
class TimerDeskTest : public ::testing::Test {
protected:
    test::ManualClock clock; // 2026-12-12 14:20:00
    test::TempHome home;
    // Members are built in declaration order, so home exists before the database file is named
    // from it.
    db::Database db{db::Database::defaultFile(home.home())};
    TransactionJournal journal{db, clock, [] { return s("ann"); }};
    SystemLog log{db, clock, [] { return true; }, [](int) {}};
    // The timer list keeps its timers in Data/Timers.ini of the home; one test reads that file
    // back to see it emptied.
    timers::TOrvelTimers timers{home.file(s("Data/Timers.ini")), clock};
    TimerDesk desk{
        timers, journal, log, OrderBook{db, clock, s("ann")}, clock, home.file(s("Data/Data.ini"))};

    void SetUp() override {
        db.open();
        // Rounding up to 0.50 is what turns a price such as 3.10 into 3.50 in the tests below.
        timers.setRoundBy(0.50);
        ASSERT_TRUE(settings::writeTimerDefinitions(
            desk.dataIni, {{s("Pool"), 6.00, 2.00}, {s("Xbox"), 6.00, 0}}));
    }

    // Records a failure for an unknown name but returns a default definition, so the test goes on
    // to its other checks.
    settings::TimerDefinition definition(const char* name) {
        const auto d = timerDefinition(desk, s(name));
        EXPECT_TRUE(d.has_value()) << name;
        return d.value_or(settings::TimerDefinition{});
    }
    // Starts at the price startHourPrice gives, which already holds the day discount; the
    // reference points into the timer list, and a finished timer leaves that list.
    const TOrvelTimer& startOpen(const char* name) {
        const settings::TimerDefinition d = definition(name);
        return startOpenTimer(desk, d, startHourPrice(desk, d));
    }
    // Ordering by DID makes index 0 the first row written.
    QList<QSqlRecord> rows() { return db.rows(s("select * from Transactions order by DID")); }
    static qint64 money(const QSqlRecord& row, const char* field) {
        return row.value(s(field)).toLongLong();
    }
    // The journal balances when what the rows charge is what they collected.
    void expectBalanced() {
        qint64 cost = 0, collected = 0;
        for (const QSqlRecord& r : rows()) {
            cost += money(r, "DCost");
            collected += money(r, "DCollected");
        }
        EXPECT_EQ(cost, collected);
    }
};

TEST_F(TimerDeskTest, TheWeekdayDiscountComesOffOnce) {
    // With 50 percent off, the 6.00 hour becomes 3.00.
    desk.dayPercent = 50;
    const settings::TimerDefinition xbox = definition("xbox"); // names match without case
    EXPECT_EQ(xbox.Name, s("Xbox"));
    const double hourPrice = startHourPrice(desk, xbox);
    EXPECT_EQ(toCurrency(hourPrice), toCurrency(3.00));

    // No amount handed over, so the row collects exactly what it charges.
    const PrepaidStart started = startPrepaidTimer(desk, xbox, hourPrice, 60, std::nullopt);
    // An hour at half price is 3.00, not half of that again.
    EXPECT_EQ(toCurrency(started.due.price), toCurrency(3.00));
    EXPECT_EQ(toCurrency(started.due.total()), toCurrency(3.00));
    EXPECT_EQ(started.timer.HourPrice, 3.00);
    const auto all = rows();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].value(s("DOP")).toInt(), op::Timer);
    EXPECT_EQ(money(all[0], "DCost"), toCurrency(3.00));
    EXPECT_EQ(money(all[0], "DCollected"), toCurrency(3.00));
}

TEST_F(TimerDeskTest, APrepaidTimerIsPaidAtItsStartAndLogged) {
    // 31 minutes at 6.00 is 3.10, rounded to 3.50; 18 percent of that is 0.63, rounded to 1.00.
    desk.vatPercent = 18;
    const PrepaidStart started =
        startPrepaidTimer(desk, definition("Pool"), 6.00, 31, std::optional<double>(5.00));
    EXPECT_EQ(toCurrency(started.due.price), toCurrency(3.50)); // 3.10 rounded up
    EXPECT_EQ(toCurrency(started.due.vat), toCurrency(1.00));   // 0.63 rounded up
    EXPECT_EQ(started.due.minutes, 31);
    const TOrvelTimer& t = started.timer;
    EXPECT_TRUE(t.Prepaid);
    EXPECT_EQ(t.RemainSeconds(), 31 * 60 + 1);

    const auto all = rows();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].value(s("DOP")).toInt(), op::Timer);
    EXPECT_EQ(all[0].value(s("DDesc")).toString(), s("Usage Cost"));
    EXPECT_EQ(all[0].value(s("DHostName")).toString(), s("Pool"));
    EXPECT_EQ(all[0].value(s("DUserName")).toString(), t.OrderOwner());
    EXPECT_EQ(all[0].value(s("DUsedTime")).toInt(), 31);
    // The cost is price plus VAT, 3.50 + 1.00; the collected column keeps the 5.00 handed over, so
    // a prepaid row may collect more than it charges.
    EXPECT_EQ(money(all[0], "DCost"), toCurrency(4.50));
    EXPECT_EQ(money(all[0], "DCollected"), toCurrency(5.00));
    EXPECT_EQ(all[0].value(s("DStartTime")).toDouble(), t.StartTime);
    EXPECT_EQ(all[0].value(s("DEndTime")).toDouble(), t.EndTime);
    // Each prepaid start writes one Logging row.
    const auto logged = db.rows(s("select DType, DDesc from Logging"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].value(0).toString(), s("Timer Payment"));
    EXPECT_EQ(logged[0].value(1).toString(), s("Timer Payment: Pool"));
}

// Two timers of one definition started with no clock movement; each order must stay with the timer
// it was booked on.
TEST_F(TimerDeskTest, TimersStartedInTheSameSecondKeepTheirOwnLines) {
    const TOrvelTimer& a = startOpen("Pool");
    const TOrvelTimer& b = startOpen("Pool");
    // The ID is kept so b can be found again through the list once a has finished.
    const qint64 bId = b.ID;
    bookTimerOrder(desk, a, s("COLA"), 2, 2.50);
    bookTimerOrder(desk, b, s("CHIPS"), 1, 1.20);
    // Two colas at 2.50 give 5.00.
    EXPECT_EQ(toCurrency(timerDue(desk, a).cafeteria), toCurrency(5.00));
    EXPECT_EQ(toCurrency(timerDue(desk, b).cafeteria), toCurrency(1.20));
    EXPECT_EQ(db.scalar(s("select DType from Orders where DItem = 'COLA'"))->toInt(),
              ordertype::Timer);

    clock.advanceSeconds(10 * 60);
    finishTimer(desk, a, std::nullopt);

    const TOrvelTimer* still = timers.GetFromID(QString::number(bId));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(toCurrency(timerDue(desk, *still).cafeteria), toCurrency(1.20));
    // Only a's lines are paid: b keeps its one unpaid order and its 1.20.
    EXPECT_EQ(desk.orders.UnpaidOrders(still->OrderOwner()).size(), 1);
    const auto paid = db.rows(s("select DItem from Orders where DPayed = :P"), {{s("P"), true}});
    ASSERT_EQ(paid.size(), 1); // the cola, nothing of the other timer's
    EXPECT_EQ(paid[0].value(0).toString(), s("COLA"));
}

TEST_F(TimerDeskTest, AnOpenTimerPaysItsTimeAsATimerRowAndItsLinesAsACafeteriaRow) {
    const TOrvelTimer& t = startOpen("Pool");
    const qint64 id = t.ID;
    const QString owner = t.OrderOwner();
    bookTimerOrder(desk, t, s("COLA"), 2, 2.50);
    // 31 minutes and 20 seconds; the due counts whole minutes, 31.
    clock.advanceSeconds(31 * 60 + 20);

    const TimerDue due = finishTimer(desk, t, std::nullopt);
    EXPECT_EQ(due.minutes, 31);
    // 31 minutes at 6.00 is 3.10, rounded up to 3.50.
    EXPECT_EQ(toCurrency(due.price), toCurrency(3.50));
    EXPECT_EQ(toCurrency(due.cafeteria), toCurrency(5.00));
    EXPECT_EQ(toCurrency(due.total()), toCurrency(8.50));

    const auto all = rows();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].value(s("DOP")).toInt(), op::Timer);
    EXPECT_EQ(money(all[0], "DCost"), toCurrency(3.50)); // the cafeteria is not in it
    EXPECT_EQ(money(all[0], "DCollected"), toCurrency(3.50));
    EXPECT_EQ(all[0].value(s("DUsedTime")).toInt(), 31);
    EXPECT_EQ(all[0].value(s("DHostName")).toString(), s("Pool"));
    EXPECT_EQ(all[0].value(s("DEndTime")).toDouble(), clock.now());
    EXPECT_EQ(all[1].value(s("DOP")).toInt(), op::Cafeteria);
    EXPECT_EQ(all[1].value(s("DDesc")).toString(), s("Cafeteria Cost"));
    EXPECT_EQ(all[1].value(s("DUserName")).toString(), owner);
    EXPECT_EQ(money(all[1], "DCost"), toCurrency(5.00));
    EXPECT_EQ(money(all[1], "DCollected"), toCurrency(5.00));
    expectBalanced();

    // After finishing, the owner owes nothing and the timer is gone from the list and from its
    // file.
    EXPECT_EQ(desk.orders.UnpaidTotal(owner), 0);
    EXPECT_EQ(timers.GetFromID(QString::number(id)), nullptr);
    EXPECT_TRUE(timers::readTimersFile(timers.path()).isEmpty());
}

TEST_F(TimerDeskTest, AShortPaymentLeavesTheCafeteriaRowWholeAndTheTimeShort) {
    desk.vatPercent = 18;
    const TOrvelTimer& t = startOpen("Pool");
    bookTimerOrder(desk, t, s("COLA"), 1, 2.00);
    clock.advanceSeconds(60 * 60);
    // 6.00 + 1.08 VAT of the time alone, rounded up to 1.50; 2.00 for the cola.
    const TimerDue due = finishTimer(desk, t, 8.00);
    EXPECT_EQ(toCurrency(due.vat), toCurrency(1.50));
    EXPECT_EQ(toCurrency(due.total()), toCurrency(9.50));
    const auto all = rows();
    ASSERT_EQ(all.size(), 2);
    // The cafeteria row is filled first with its whole 2.00, leaving 6.00 of the 8.00 against the
    // 7.50 the time costs.
    EXPECT_EQ(money(all[0], "DCost"), toCurrency(7.50));
    EXPECT_EQ(money(all[0], "DCollected"), toCurrency(6.00));
    EXPECT_EQ(money(all[1], "DCost"), toCurrency(2.00));
    EXPECT_EQ(money(all[1], "DCollected"), toCurrency(2.00));
}

TEST_F(TimerDeskTest, FinishingAPrepaidTimerPaysOnlyItsLines) {
    const PrepaidStart started = startPrepaidTimer(desk, definition("Xbox"), 6.00, 30, 3.00);
    const qint64 id = started.timer.ID;
    QStringList expired;
    // Connected after the start, so only the finish can add to the list.
    QObject::connect(&timers, &timers::TOrvelTimers::onExpired,
                     [&](const TOrvelTimer& t) { expired << t.TimerName; });
    bookTimerOrder(desk, started.timer, s("COLA"), 1, 2.50);
    clock.advanceSeconds(10 * 60);

    const TimerDue due = finishTimer(desk, started.timer, std::nullopt);
    // The time was paid at the start, so only the 2.50 cola is due now.
    EXPECT_EQ(due.price, 0);
    EXPECT_EQ(toCurrency(due.total()), toCurrency(2.50));
    const auto all = rows();
    ASSERT_EQ(all.size(), 2); // the sale at the start and the cola now
    EXPECT_EQ(all[1].value(s("DOP")).toInt(), op::Cafeteria);
    EXPECT_EQ(money(all[1], "DCost"), toCurrency(2.50));
    EXPECT_EQ(money(all[1], "DCollected"), toCurrency(2.50));
    expectBalanced();
    EXPECT_EQ(timers.GetFromID(QString::number(id)), nullptr);
    // Finishing a prepaid timer emits onExpired once, with its name.
    EXPECT_EQ(expired, QStringList{s("Xbox")});

    // Without lines nothing is booked: the time was paid at the start.
    const PrepaidStart other = startPrepaidTimer(desk, definition("Xbox"), 6.00, 30, 3.00);
    finishTimer(desk, other.timer, std::nullopt);
    // Three rows: the two earlier ones and the second start's own sale.
    EXPECT_EQ(rows().size(), 3);
}

} // namespace
