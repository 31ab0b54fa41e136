/*
 * Runs TOrvelTimers on a ManualClock and a temporary home, so time moves only when a test moves it
 * and Tick is called by hand. The checks cover identities, pricing on each tick, the end of
 * prepaid timers, and the timers file. Every TOrvelTimers is built on the same file path and clock
 * with a rounding step of 0.50. restartAfter drops the object without a shutdown and reads the
 * file into a new one, so a test sees only what was already on disk.
 */
#include "platform/datetime.h"
#include "platform/money.h"
#include "timers/orvel_timers.h"
#include "timers/timers_file.h"

#include "support/files.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace lanora;
using namespace lanora::timers;
using lanora::test::s;
using platform::toCurrency;

namespace {

class TimersTest : public ::testing::Test {
protected:
    test::ManualClock clock; // 2026-12-12 14:20:00
    test::TempHome home;
    QString path = home.file(s("Data/Timers.ini"));
    // This is declared after clock, home and path because make() uses them; moving it higher would
    // build the timers before those members exist.
    std::unique_ptr<TOrvelTimers> timers = make();

    std::unique_ptr<TOrvelTimers> make() {
        auto t = std::make_unique<TOrvelTimers>(path, clock);
        t->setRoundBy(0.50);
        return t;
    }
    // open gives an open-ended timer at 6.00 an hour with a 2.00 minimum. prepaid passes minutes
    // as well and so creates a prepaid timer.
    const TOrvelTimer& open(const char* name = "Pool") {
        return timers->Start(timers->Create(s(name), 6.00, 2.00));
    }
    const TOrvelTimer& prepaid(qint64 minutes, const char* name = "Xbox") {
        return timers->Start(timers->Create(s(name), 6.00, 2.00, minutes));
    }
    // A server that ends without shutting down (killed) and starts again after `seconds`.
    void restartAfter(double seconds) {
        // The old object is destroyed before the clock moves and before a new one reads the file,
        // so the two never hold the file at once.
        timers.reset();
        clock.advanceSeconds(seconds);
        timers = make();
        timers->ReadTimers();
    }
};

TEST_F(TimersTest, TimersStartedInTheSameInstantHaveIdentitiesAndOwnersOfTheirOwn) {
    const qint64 a = open("Pool").ID;
    const qint64 b = open("Pool").ID;
    const qint64 c = prepaid(30).ID;
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_NE(timers->GetFromID(QString::number(a))->OrderOwner(),
              timers->GetFromID(QString::number(b))->OrderOwner());
    // Another day at the same time of day gets another identity too.
    clock.advanceSeconds(86400);
    // The same time of day one day later must still give a larger identity than every earlier one.
    EXPECT_GT(open("Pool").ID, c);
}

TEST_F(TimersTest, AnOpenTimerIsPricedEverySecond) {
    const qint64 id = open().ID;
    int updates = 0;
    QObject::connect(timers.get(), &TOrvelTimers::onUpdate, [&](const TOrvelTimer& t) {
        if (t.ID == id)
            ++updates;
    });
    const TOrvelTimer& t = *timers->GetFromID(QString::number(id));
    struct Step {
        double toSeconds;
        qint64 minutes;
        double price;
    };
    double at = 0;
    // The steps are cumulative times. For 89 s: 1 minute, 0.10 at 6.00 an hour, which the 2.00
    // minimum lifts to 2.00. For 1860 s: 31 minutes, 3.10, rounded up by the 0.50 step to 3.50.
    for (const Step& step :
         {Step{89, 1, 2.00}, Step{91, 2, 2.00}, Step{240, 4, 2.00}, Step{31 * 60, 31, 3.50}}) {
        // Only the difference from the last step is added, because the clock keeps its time
        // between steps.
        clock.advanceSeconds(step.toSeconds - at);
        at = step.toSeconds;
        timers->Tick();
        EXPECT_EQ(t.UsedSeconds(), qint64(step.toSeconds));
        EXPECT_EQ(t.UsedMinutes(), step.minutes) << step.toSeconds << " s";
        EXPECT_EQ(toCurrency(t.Price), toCurrency(step.price)) << step.toSeconds << " s";
        EXPECT_EQ(t.RemainSeconds(), 0);
    }
    // One onUpdate for this timer per Tick, four ticks in all.
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(t.Status, TOrvelTimer::Running);
}

TEST_F(TimersTest, APrepaidTimerExpiresAtItsEndAndLeavesListAndFile) {
    // A 2-minute prepaid timer ends at 120 s. An open timer runs beside it to show that only the
    // prepaid one leaves.
    const qint64 id = prepaid(2).ID;
    const qint64 other = open().ID;
    QStringList events;
    QObject::connect(timers.get(), &TOrvelTimers::onTimeEnd, [&](const TOrvelTimer& t) {
        events << s("end %1 %2").arg(t.TimerName, t.Status);
        // Whoever hears of the end finds the list without it already.
        EXPECT_EQ(timers->GetFromID(t.Section()), nullptr);
    });
    QObject::connect(timers.get(), &TOrvelTimers::onExpired,
                     [&](const TOrvelTimer& t) { events << s("expired %1").arg(t.TimerName); });

    clock.advanceSeconds(60);
    timers->Tick();
    const TOrvelTimer& t = *timers->GetFromID(QString::number(id));
    EXPECT_EQ(t.RemainSeconds(), 61); // the second under way counts as left
    EXPECT_EQ(t.UsedSeconds(), 60);
    // A prepaid timer shows no price while it runs.
    EXPECT_EQ(t.Price, 0);
    EXPECT_TRUE(events.isEmpty());

    clock.advanceSeconds(60);
    timers->Tick();
    // onTimeEnd comes before onExpired, and the status is already Stopped when the listeners hear
    // of it.
    EXPECT_EQ(events, (QStringList{s("end Xbox Stopped"), s("expired Xbox")}));
    ASSERT_EQ(timers->Count(), 1);
    EXPECT_EQ(timers->Items(0).ID, other);
    // readTimersFile reads the disk on its own, so this checks the written file and not the timers
    // in memory.
    const QList<TOrvelTimer> stored = readTimersFile(path);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].ID, other);

    // Ending an open-ended timer is no expiry.
    events.clear();
    timers->Stop(other);
    EXPECT_EQ(events, QStringList{s("end Pool Stopped")});
    EXPECT_TRUE(readTimersFile(path).isEmpty());
}

TEST_F(TimersTest, TheFileHoldsIsoDatesAndRunningTimersGoOnAfterARestart) {
    // These are copies, not references, because the later restart destroys the objects the
    // references would point to.
    const TOrvelTimer open1 = open("Pool");
    const TOrvelTimer prepaid1 = prepaid(30, "Xbox");
    // Written at start, not at shutdown: a killed server loses nothing.
    const QString text = QString::fromUtf8(test::readAll(path));
    // The section name and the ID are the same number, lines end in CRLF, and Start is ISO with
    // milliseconds and an offset or Z. An open timer has an empty EndTime and Prepaid=0.
    EXPECT_TRUE(text.contains(QRegularExpression(
        s("\\[%1\\]\r\nID=%1\r\nName=Pool\r\n"
          "Start=2026-12-12T14:20:00\\.000([+-]\\d\\d:\\d\\d|Z)\r\nEndTime=\r\nPrepaid=0\r\n"
          "Price=6\r\nMinimum=2\r\n")
            .arg(open1.ID))))
        << qPrintable(text);
    // The prepaid timer's end is its start plus 30 minutes: 14:20 plus 30 gives 14:50.
    EXPECT_TRUE(text.contains(
        QRegularExpression(s("EndTime=2026-12-12T14:50:00\\.000([+-]\\d\\d:\\d\\d|Z)\r\n"))))
        << qPrintable(text);

    // After 10 minutes the open timer has used 600 s, which prices at 1.00 and is lifted to the
    // 2.00 minimum. The prepaid timer has 30 minus 10, so 20 minutes, left, plus the second under
    // way.
    restartAfter(10 * 60);
    ASSERT_EQ(timers->Count(), 2);
    const TOrvelTimer& o = timers->Items(0);
    const TOrvelTimer& p = timers->Items(1);
    EXPECT_EQ(o.ID, open1.ID);
    EXPECT_EQ(o.TimerName, s("Pool"));
    EXPECT_FALSE(o.Prepaid);
    EXPECT_EQ(toCurrency(o.StartTime), toCurrency(open1.StartTime));
    EXPECT_EQ(o.UsedSeconds(), 600);
    EXPECT_EQ(toCurrency(o.Price), toCurrency(2.00));
    EXPECT_EQ(o.Status, TOrvelTimer::Running);
    EXPECT_EQ(p.ID, prepaid1.ID);
    EXPECT_TRUE(p.Prepaid);
    EXPECT_EQ(p.RemainSeconds(), 20 * 60 + 1);
    EXPECT_EQ(p.HourPrice, 6.00);
    EXPECT_EQ(p.Minimum, 2.00);

    // A timer started after the restart never takes an identity that runs.
    EXPECT_GT(open("Pool").ID, prepaid1.ID);

    // The prepaid end passes while the server is off: it expires at restore.
    QStringList expired;
    // This is done by hand instead of through restartAfter, so onExpired is connected before
    // ReadTimers runs. Forty minutes have now passed, beyond the prepaid end at thirty. Two timers
    // remain: the first Pool and the one started after the first restart.
    timers.reset();
    clock.advanceSeconds(30 * 60);
    timers = make();
    QObject::connect(timers.get(), &TOrvelTimers::onExpired,
                     [&](const TOrvelTimer& t) { expired << t.TimerName; });
    timers->ReadTimers();
    EXPECT_EQ(expired, QStringList{s("Xbox")});
    EXPECT_EQ(timers->Count(), 2);
    EXPECT_EQ(readTimersFile(path).size(), 2);
    EXPECT_EQ(timers->Items(0).UsedSeconds(), 40 * 60);
}

TEST_F(TimersTest, SectionsWithoutAUsableIdentityGetNewOnes) {
    // Section [a] has no ID and [8] repeats ID 7. Start times here carry no offset.
    test::writeAll(path, "[a]\r\nName=Pool\r\nStart=2026-12-12T14:00:00\r\nPrice=6\r\n"
                         "[7]\r\nID=7\r\nName=Dart\r\nStart=2026-12-12T14:10:00\r\n"
                         "[8]\r\nID=7\r\nName=Kicker\r\nStart=2026-12-12T14:10:00\r\n");
    timers->ReadTimers();
    ASSERT_EQ(timers->Count(), 3);
    EXPECT_GT(timers->Items(0).ID, 0);
    EXPECT_EQ(timers->Items(1).ID, 7);
    // The duplicate 7 gets a new identity, so the first section to claim 7 keeps it.
    EXPECT_NE(timers->Items(2).ID, 7);
    EXPECT_NE(timers->Items(0).ID, timers->Items(2).ID);
    EXPECT_EQ(timers->Items(0).UsedSeconds(), 20 * 60); // local time without an offset
    // The file now says what runs.
    QList<qint64> ids;
    for (const TOrvelTimer& t : readTimersFile(path))
        ids << t.ID;
    // After ReadTimers the file is rewritten in the same order, with the identities that were
    // given out.
    EXPECT_EQ(ids, (QList<qint64>{timers->Items(0).ID, 7, timers->Items(2).ID}));
}

} // namespace
