/*
 * Checks how a TVornClient in TVornClients counts used and remaining session time: whole-minute
 * rounding, time texts, freezing while the PC is free, unreachable or paused, logout when limited
 * time runs out or an account expires, and per-minute publishing. The fake owner supplies a
 * settable clock and records calls such as setTime, updateDb, save and logout, which the tests
 * count by name. running() starts a session and clears those records. pass() drives serviceTimers
 * once per simulated second.
 */
#include "fake_client_owner.h"
#include "sessions/time_text.h"
#include "sessions/vorn_clients.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lanora;
using namespace lanora::sessions;
using enum net::TAccountType;
using enum net::TClientState;
using enum sessions::TClientIcon;

namespace {

class TimeAccountingTest : public ::testing::Test {
protected:
    test::FakeClientOwner owner;
    TVornClients list{owner};

    // A PC whose session of the given kind starts now and runs.
    TVornClient& running(TAccountType type, qint64 totalMin = 0) {
        // Names come from the list size, so each call adds a new PC while earlier ones stay in the
        // list. Loop tests therefore report earlier PCs free before clearing the owner's records.
        TVornClient& c = *list.Add(QStringLiteral("PC%1").arg(list.Count() + 1));
        c.setAccountType(type);
        c.setTotalTime(totalMin);
        c.setStartTime(owner.clockValue.now());
        report(c, csRunning);
        // Clears the calls made while starting, so counts in a test begin at zero.
        owner.clear();
        return c;
    }
    // A datagram from the PC reporting its state.
    void report(TVornClient& c, net::TClientState status) {
        // Models a datagram arriving: the PC's report timer restarts, then its state is set.
        c.restartNetstatTimer();
        c.setStatus(status);
    }
    // Lets time pass second by second, the PC reporting its state every five seconds.
    void pass(TVornClient& c, int seconds) {
        // Reports every fifth second keep the PC from going quiet for longer than five seconds.
        for (int s = 1; s <= seconds; ++s) {
            owner.clockValue.advanceMs(1000);
            if (s % 5 == 0)
                c.restartNetstatTimer();
            list.serviceTimers(owner.clockValue.tickMs());
        }
    }
};

// With no session started, every count and text is zero, even in the running state.
TEST_F(TimeAccountingTest, NoSessionMeansNoTime) {
    TVornClient& c = *list.Add(QStringLiteral("PC1"));
    for (net::TClientState status : {csNew, csRunning, csFree, csUnreachable}) {
        c.setStatus(status);
        EXPECT_EQ(c.UsedSeconds(), 0);
        EXPECT_EQ(c.UsedMinutes(), 0);
        EXPECT_EQ(c.RemainSeconds(), 0);
        EXPECT_EQ(c.EndTime(), 0);
        EXPECT_EQ(c.UsedSecStr(), QStringLiteral("00:00:00"));
        EXPECT_EQ(c.RemainSecStr(), QStringLiteral("00:00:00"));
        EXPECT_EQ(c.GetEndTimeStr(), QStringLiteral("00:00:00"));
    }
}

// Used minutes round down and remaining minutes round up. For example, 119 s of 2 min gives 1 used
// minute and 1 s left, which reads as 1 remaining minute, and 59 s gives 61 s left, which reads as
// 2. Remaining time stops at 0 (2000 s of 30 min) and is 0 when no total is set.
TEST_F(TimeAccountingTest, MinutesRoundDownWhenUsedAndUpWhenRemaining) {
    struct Case {
        qint64 usedSec;
        qint64 totalMin;
        qint64 usedMin;
        qint64 remainSec;
        qint64 remainMin;
    };
    const Case cases[] = {
        {119, 2, 1, 1, 1},    {59, 2, 0, 61, 2},    {1799, 30, 29, 1, 1},
        {1800, 30, 30, 0, 0}, {2000, 30, 33, 0, 0}, {600, 0, 10, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.usedSec << " s of " << k.totalMin << " min");
        TVornClient& c = running(atAnonymous, k.totalMin);
        c.setStartTime(owner.clockValue.now() - double(k.usedSec) * platform::OneSecond);
        EXPECT_EQ(c.UsedSeconds(), k.usedSec);
        EXPECT_EQ(c.UsedMinutes(), k.usedMin);
        EXPECT_EQ(c.RemainSeconds(), k.remainSec);
        EXPECT_EQ(c.RemainMinutes(), k.remainMin);
        EXPECT_EQ(c.RemainTime(), int(k.remainMin));
    }
}

// Used 25 h shows as "01:00:00" because the seconds text wraps at a day. The 30 h total leaves 5
// h.
TEST_F(TimeAccountingTest, TimeTextsWrapAtADay) {
    TVornClient& c = running(atPrePaid, 30 * 60);
    c.setStartTime(owner.clockValue.now() - 25 * 3600 * platform::OneSecond);
    EXPECT_EQ(c.UsedSecStr(), QStringLiteral("01:00:00"));
    EXPECT_EQ(c.RemainSecStr(), QStringLiteral("05:00:00"));
    // Started 14:20:00 minus 25 h; 5 h are left at 14:20:00.
    EXPECT_EQ(c.GetEndTimeStr(), QStringLiteral("19:20:00"));

    // From a day onward, minutes read as days:hours:minutes. For example, 14461 = 10 × 1440 + 61
    // gives "10:01:01". Below a day they read as hours:minutes, and negatives show "00:00".
    const std::pair<int, const char*> asTime[] = {
        {1500, "01:01:00"}, {-5, "00:00"},   {0, "00:00"},       {59, "00:59"},
        {61, "01:01"},      {1439, "23:59"}, {1440, "01:00:00"}, {14461, "10:01:01"},
    };
    for (const auto& [minutes, text] : asTime)
        EXPECT_EQ(GetAsTime(minutes), QString::fromLatin1(text)) << minutes;
    // 90061 s is a day plus 3661 s, and the day is dropped, giving "01:01:01".
    EXPECT_EQ(GetAsTimeSec(90061), QStringLiteral("01:01:01"));
}

// After 600 s of a 30-minute session, 1200 s remain. The clock has moved from 14:20 to 14:30, so
// the end reads 14:50.
TEST_F(TimeAccountingTest, EndTimeOfALimitedSession) {
    TVornClient& c = running(atAnonLimited, 30);
    pass(c, 600);
    EXPECT_EQ(c.RemainSecStr(), QStringLiteral("00:20:00"));
    EXPECT_DOUBLE_EQ(c.EndTime(), owner.clockValue.now() + 1200 * platform::OneSecond);
    EXPECT_EQ(c.GetEndTimeStr(), QStringLiteral("14:50:00"));
}

// While free or silent, both account types freeze at 600 s, and the 300 s away are not yet
// counted. When the PC runs again, the gap is added (900 s) without being booked as a pause.
TEST_F(TimeAccountingTest, LockScreenFreezesTheCountAndTheGapCountsWhenItRunsAgain) {
    for (net::TClientState away : {csFree, csUnreachable}) { // at the lock screen, or silent
        SCOPED_TRACE(int(away));
        for (TAccountType type : {atAnonymous, atPrePaid}) {
            TVornClient& c = running(type, 60);
            pass(c, 600);
            report(c, away);
            if (type == atAnonymous && away == csFree) {
                EXPECT_EQ(c.Icon(), icHeld);
            }
            EXPECT_EQ(c.UsedSeconds(), 600);
            owner.clockValue.advanceSeconds(300);
            EXPECT_EQ(c.UsedSeconds(), 600);
            EXPECT_EQ(c.RemainSeconds(), 3000);
            report(c, csRunning);
            EXPECT_EQ(c.UsedSeconds(), 900);
            EXPECT_EQ(c.PausedSec(), 0);
            pass(c, 10);
            EXPECT_EQ(c.UsedSeconds(), 910);
            EXPECT_EQ(c.PauseTime(), 0);
        }
    }
}

TEST_F(TimeAccountingTest, ARealPauseIsNotCounted) {
    TVornClient& c = running(atAnonymous);
    pass(c, 300);
    // The operator pauses; the PC reports its paused state a moment later.
    c.setPauseTime(owner.clockValue.now());
    c.setLastUsedSec(0);
    owner.clockValue.advanceMs(400);
    report(c, csPaused);
    EXPECT_EQ(c.UsedSeconds(), 300);
    owner.clockValue.advanceMs(119600);
    EXPECT_EQ(c.UsedSeconds(), 300);
    owner.clear();
    report(c, csRunning);
    EXPECT_EQ(c.PausedSec(), 120);
    EXPECT_EQ(c.PauseTime(), 0);
    EXPECT_GE(owner.count(QStringLiteral("save")), 1);
    EXPECT_EQ(c.UsedSeconds(), 300);
    pass(c, 60);
    EXPECT_EQ(c.UsedSeconds(), 360);
}

// Each stop takes a new frozen count: 150 s at the free report, not the 100 s frozen at the
// earlier pause.
TEST_F(TimeAccountingTest, FrozenCountIsTakenAfreshEachTimeTheSessionStops) {
    TVornClient& c = running(atPrePaid, 60);
    pass(c, 100);
    report(c, csPaused);
    EXPECT_EQ(c.UsedSeconds(), 100);
    EXPECT_EQ(c.LastUsedSec(), 100);
    report(c, csRunning);
    pass(c, 50);
    EXPECT_EQ(c.UsedSeconds(), 150);
    report(c, csFree);
    EXPECT_EQ(c.UsedSeconds(), 150);
}

// A clock set back before the start still yields the size of the span.
TEST_F(TimeAccountingTest, ClockSetBackStillGivesAPositiveSpan) {
    TVornClient& c = running(atAnonymous);
    owner.clockValue.set(c.StartTime() - 100 * platform::OneSecond);
    EXPECT_EQ(c.UsedSeconds(), 100);
}

// Previews a start time without changing the session. Moving the start 300 s earlier gives 120 +
// 300 = 420 s used and 1800 - 420 = 1380 s left. A start of 0 counts nothing used.
TEST_F(TimeAccountingTest, PreviewOfAnotherStartTime) {
    TVornClient& c = running(atPrePaid, 30);
    pass(c, 120);
    const platform::TDateTime earlier = c.StartTime() - 300 * platform::OneSecond;
    EXPECT_EQ(c.GetUsedSecondsSe(earlier), 420);
    EXPECT_EQ(c.GetRemainSecondsSe(earlier), 1380);
    EXPECT_EQ(c.GetUsedSecondsSe(0), 0);
    EXPECT_EQ(c.GetRemainSecondsSe(0), 1800);
    EXPECT_EQ(c.UsedSeconds(), 120);
}

// Logout comes exactly when remaining time reaches 0, at 1800 s and not at 1799. It happens for
// the limited and prepaid types, and for members only when paying prepaid. Each PC is reported
// free before the next case so it adds no logouts.
TEST_F(TimeAccountingTest, LimitedSessionsEndOnTimeOthersNever) {
    struct Case {
        TAccountType type;
        net::TPaymentType payment;
        bool endsOnTime;
    };
    const Case cases[] = {
        {atPrePaid, net::ptPrepaid, true},       {atPrePaidGame, net::ptPrepaid, true},
        {atCustomPrepaid, net::ptPrepaid, true}, {atAnonLimited, net::ptPrepaid, true},
        {atMember, net::ptPrepaid, true},        {atMember, net::ptPlayPay, false},
        {atAnonymous, net::ptPrepaid, false},    {atGame, net::ptPrepaid, false},
        {atCustom, net::ptPrepaid, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.type) << " " << int(k.payment));
        TVornClient& c = running(k.type, 30);
        c.setPaymentType(k.payment);
        pass(c, 1799);
        EXPECT_EQ(c.RemainSeconds(), 1);
        EXPECT_EQ(owner.count(QStringLiteral("logout")), 0);
        pass(c, 1);
        EXPECT_EQ(owner.count(QStringLiteral("logout")), k.endsOnTime ? 1 : 0);
        report(c, csFree);
        owner.clear();
    }
}

// Each full minute sends one setTime, with a the used minutes and b the remaining minutes, or -1
// when no total is set. Each also does one updateDb and one save. With a 10-minute total, 9
// minutes remain after the first minute.
TEST_F(TimeAccountingTest, EachNewMinuteIsPublishedOnce) {
    for (qint64 total : {0, 10}) {
        SCOPED_TRACE(total);
        TVornClient& c = running(atPrePaid, total);
        c.setAccountType(total ? atPrePaid : atAnonymous);
        pass(c, 59);
        EXPECT_EQ(owner.count(QStringLiteral("setTime")), 0);
        pass(c, 1);
        const auto sent = owner.only(QStringLiteral("setTime"));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].a, 1);
        EXPECT_EQ(sent[0].b, total ? 9 : -1);
        EXPECT_EQ(owner.count(QStringLiteral("updateDb")), 1);
        EXPECT_EQ(owner.count(QStringLiteral("save")), 1);
        EXPECT_EQ(c.Minutes(), 1);
        pass(c, 59);
        EXPECT_EQ(owner.count(QStringLiteral("setTime")), 1);
        pass(c, 1);
        EXPECT_EQ(owner.count(QStringLiteral("setTime")), 2);
        EXPECT_EQ(owner.only(QStringLiteral("setTime")).last().a, 2);
        report(c, csFree);
        owner.clear();
    }
}

// Setting used time on a paused PC updates the minutes and the database but sends no setTime.
TEST_F(TimeAccountingTest, TimeIsSentOnlyToARunningPc) {
    TVornClient& c = running(atAnonymous);
    pass(c, 30);
    report(c, csPaused);
    owner.clockValue.advanceSeconds(60);
    c.setUsedTime(5);
    EXPECT_EQ(owner.count(QStringLiteral("setTime")), 0);
    EXPECT_EQ(owner.count(QStringLiteral("updateDb")), 1);
    EXPECT_EQ(c.Minutes(), 5);
}

// floor(now) is today's date. An expiry today or earlier logs the member out at the first full
// minute. Tomorrow, or no expiry at all, does not.
TEST_F(TimeAccountingTest, ExpiredAccountIsLoggedOutAtTheNextMinute) {
    struct Case {
        int expiresInDays; // relative to today; 0 = today
        bool set;
        bool logout;
    };
    const Case cases[] = {{0, true, true}, {-3, true, true}, {1, true, false}, {0, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.expiresInDays << " " << k.set);
        TVornClient& c = running(atMember);
        c.setPaymentType(net::ptPlayPay);
        if (k.set)
            c.setExpireDate(std::floor(owner.clockValue.now()) + k.expiresInDays);
        pass(c, 60);
        EXPECT_EQ(owner.count(QStringLiteral("logout")), k.logout ? 1 : 0);
        report(c, csFree);
        owner.clear();
    }
}

// The window is inclusive: at exactly 10000 ms it has not timed out, and at 10001 ms it has.
TEST_F(TimeAccountingTest, TimeAddedWindowIsTenSeconds) {
    TVornClient& c = running(atPrePaid, 30);
    EXPECT_FALSE(c.TimeAddSureTimeout());
    c.setTimeAdded(true);
    EXPECT_TRUE(c.TimeAdded());
    owner.clockValue.advanceMs(10000);
    EXPECT_FALSE(c.TimeAddSureTimeout());
    owner.clockValue.advanceMs(1);
    EXPECT_TRUE(c.TimeAddSureTimeout());
}

// After the session stops, exhausting it sets used time to the whole bought 1800 s, which stays
// fixed as the clock runs on. If the PC has already used more than it bought (90 s of 60 s), used
// time and LastTime stay unchanged.
TEST_F(TimeAccountingTest, ExhaustingALimitedSessionUsesUpTheBoughtTime) {
    TVornClient& c = running(atAnonLimited, 30);
    pass(c, 600);
    report(c, csFree);
    owner.clockValue.advanceSeconds(30);
    c.ExhaustTotalTime();
    owner.clockValue.advanceSeconds(3600);
    EXPECT_EQ(c.UsedSeconds(), 1800);
    EXPECT_EQ(c.RemainSeconds(), 0);

    TVornClient& done = running(atAnonLimited, 1);
    pass(done, 90);
    report(done, csFree);
    const platform::TDateTime lastTime = done.LastTime();
    done.ExhaustTotalTime();
    EXPECT_EQ(done.LastTime(), lastTime);
    EXPECT_EQ(done.UsedSeconds(), 90);
}

// The PC's clock ran ahead: it ends the bought hour while the server has counted 3590 s, and
// says so at every report from its lock screen.
TEST_F(TimeAccountingTest, ALimitedSessionThePcEndsEarlyIsHeldAtItsBoughtTime) {
    TVornClient& c = running(atAnonLimited, 60);
    pass(c, 3590);
    report(c, csFree);
    ASSERT_EQ(c.UsedSeconds(), 3590);
    // Repeated exhaust calls with growing gaps keep the used time at the bought hour instead of
    // adding the gaps.
    for (int gap : {1, 1, 2, 5, 30}) {
        SCOPED_TRACE(gap);
        owner.clockValue.advanceSeconds(gap);
        c.ExhaustTotalTime();
        EXPECT_EQ(c.UsedSeconds(), 3600);
        EXPECT_EQ(c.RemainSeconds(), 0);
    }
    // Measured afresh from the saved session, as after a restart, it still reads the hour.
    c.setLastUsedSec(0);
    owner.clockValue.advanceSeconds(600);
    EXPECT_EQ(c.UsedSeconds(), 3600);

    // Bought time handed back later runs on from there, the time held not counted.
    c.setUser(QStringLiteral("Guest"));
    c.setTotalTime(90);
    c.Login(true);
    report(c, csRunning);
    pass(c, 60);
    // 3600 + 60 = 3660: only the minute run after login counts.
    EXPECT_EQ(c.UsedSeconds(), 3660);
}

// When the owner's save throws during measuring, UsedSeconds returns 0 rather than letting the
// exception escape.
TEST_F(TimeAccountingTest, FailureWhileMeasuringGivesZero) {
    class ThrowingOwner : public test::FakeClientOwner {
    public:
        void saveSession(TVornClient&) override { throw std::runtime_error("store gone"); }
    } throwing;
    TVornClient c(throwing);
    c.setStartTime(throwing.clockValue.now());
    throwing.clockValue.advanceSeconds(90);
    EXPECT_EQ(c.UsedSeconds(), 0);
}

} // namespace
