/*
 * Checks how one listed client turns its state, account type, used time and price into an icon and
 * front-desk permissions, and how its timers behave. The timers covered are silence making a PC
 * unreachable, idle shutdown, and the one-shot relogin and cafeteria refresh. pc() adds a client
 * with a numbered host and back-dates its start time, so used time derives from the manual clock.
 * It then sets total minutes and price and clears the owner's log. tickFor advances the clock and
 * services every listed client with the new tick, so timers fire only through it. Table-driven
 * tests put each case on a fresh client appended to the same list.
 */
#include "fake_client_owner.h"
#include "sessions/vorn_clients.h"

#include <gtest/gtest.h>

#include <array>

using namespace lanora;
using namespace lanora::sessions;
using enum net::TAccountType;
using enum net::TClientState;
using enum sessions::TClientIcon;

namespace {

class ClientStateTest : public ::testing::Test {
protected:
    test::FakeClientOwner owner;
    TVornClients list{owner};

    // A listed PC whose session started usedSec seconds ago (none for 0).
    TVornClient& pc(TAccountType type, qint64 usedSec = 0, qint64 totalMin = 0, double price = 0) {
        // The number is the count after adding (PC1 first), so repeated calls in one test never
        // reuse a host.
        TVornClient& c = *list.Add(QStringLiteral("PC%1").arg(list.Count() + 1));
        c.setAccountType(type);
        if (usedSec > 0)
            c.setStartTime(owner.clockValue.now() - double(usedSec) * platform::OneSecond);
        c.setTotalTime(totalMin);
        c.setPrice(price);
        // Drops callbacks raised by Add and the setters, so each case counts only what it does
        // afterwards.
        owner.clear();
        return c;
    }
    void tickFor(qint64 ms) {
        owner.clockValue.advanceMs(ms);
        list.serviceTimers(owner.clockValue.tickMs());
    }
};

// written is the icon passed to setIcon. icon is the one the client must show and report once it
// resolves that value against account type, used seconds against totalMin, and price.
struct IconCase {
    const char* name;
    TAccountType type;
    qint64 usedSec;
    qint64 totalMin;
    double price;
    TClientIcon written;
    TClientIcon icon;
};

TEST_F(ClientStateTest, IconFollowsStateAccountTypeTimeAndPrice) {
    // Running rows, worked through: 10 minutes minus 299 s used leaves 301 s, which counts as 6
    // minutes and shows icLimited. 300 s used leaves exactly 5 minutes and shows icLimitedEnding.
    // On a free PC, a prepaid game that used its 30 minutes shows icFree despite a price, whereas
    // a limited account in the same spot shows icOwed.
    const IconCase cases[] = {
        // PC free
        {"null, time left", atNull, 600, 30, 0, icFree, icHeld},
        {"null, price owed", atNull, 0, 0, 5, icFree, icOwed},
        {"null, nothing", atNull, 0, 0, 0, icFree, icFree},
        {"limited, time left", atAnonLimited, 600, 30, 4, icFree, icHeld},
        {"limited, used up, owed", atAnonLimited, 1800, 30, 4, icFree, icOwed},
        {"anonymous, time used", atAnonymous, 60, 0, 0, icFree, icHeld},
        {"game, time used, owed", atGame, 60, 0, 2, icFree, icHeld},
        {"custom, no session, owed", atCustom, 0, 0, 2, icFree, icOwed},
        {"anonymous, nothing", atAnonymous, 0, 0, 0, icFree, icFree},
        {"prepaid, time left", atPrePaid, 600, 30, 0, icFree, icHeld},
        {"prepaid game, used up, price ignored", atPrePaidGame, 1800, 30, 5, icFree, icFree},
        {"custom prepaid, time left", atCustomPrepaid, 60, 2, 0, icFree, icHeld},
        {"member, owed", atMember, 600, 0, 5, icFree, icOwed},
        {"member, time used, nothing owed", atMember, 600, 0, 0, icFree, icFree},
        // session running
        {"prepaid, 301 s left rounds to 6 min", atPrePaid, 299, 10, 0, icRunning, icLimited},
        {"prepaid, 5 min left", atPrePaid, 300, 10, 0, icRunning, icLimitedEnding},
        {"limited, 20 min left", atAnonLimited, 600, 30, 0, icRunning, icLimited},
        {"null, unlimited counts as ending", atNull, 600, 0, 0, icRunning, icLimitedEnding},
        {"member", atMember, 600, 0, 0, icRunning, icMember},
        {"anonymous", atAnonymous, 600, 30, 0, icRunning, icRunning},
        {"custom", atCustom, 600, 0, 0, icRunning, icRunning},
        // unreachable
        {"unreachable, owed", atAnonymous, 600, 0, 3, icUnreachable, icUnreachableOwed},
        {"unreachable, nothing owed", atPrePaid, 600, 30, 0, icUnreachable, icUnreachable},
        // the rest show the state itself
        {"running variant", atAnonymous, 600, 0, 3, icRunningVariant, icRunningVariant},
        {"paused", atPrePaid, 600, 30, 0, icPaused, icPaused},
        {"login pending", atMember, 0, 0, 0, icLoginPending, icLoginPending},
        {"login ordered", atNull, 0, 0, 0, icLoginOrdered, icLoginOrdered},
    };
    // Each case expects exactly one icon callback, and it carries the resolved icon, not the
    // written one.
    for (const IconCase& k : cases) {
        SCOPED_TRACE(k.name);
        TVornClient& c = pc(k.type, k.usedSec, k.totalMin, k.price);
        c.setIcon(k.written);
        EXPECT_EQ(c.Icon(), k.icon);
        ASSERT_EQ(owner.count(QStringLiteral("icon")), 1);
        EXPECT_EQ(TClientIcon(owner.only(QStringLiteral("icon")).first().a), k.icon);
    }
}

TEST_F(ClientStateTest, SilentPcBecomesUnreachableAndComesBackWithItsNextReport) {
    for (double price : {0.0, 2.5}) {
        SCOPED_TRACE(price);
        TVornClient& c = pc(atAnonymous, 0, 0, price);
        c.restartNetstatTimer();
        c.setStatus(csFree);
        tickFor(10000);
        c.restartNetstatTimer(); // a datagram arrives: the silence starts again
        c.setStatus(csFree);
        // A report at 10 s restarts the silence. 14999 ms later the PC is still free, and the next
        // millisecond makes 15 s and marks it unreachable. The first 10 s do not add to this.
        tickFor(14999);
        EXPECT_EQ(c.Status(), csFree);
        tickFor(1);
        EXPECT_EQ(c.Status(), csUnreachable);
        // The unreachable icon shows owed only for the 2.5 price. Going unreachable also sets
        // FirstRun and stops the silence timer until the next report restarts it.
        EXPECT_EQ(c.Icon(), price > 0 ? icUnreachableOwed : icUnreachable);
        EXPECT_TRUE(c.FirstRun());
        EXPECT_FALSE(c.NetstatTimer().enabled);
        EXPECT_EQ(list.UnreachableCount(), 1);

        c.restartNetstatTimer();
        c.setStatus(csFree);
        EXPECT_EQ(c.Status(), csFree);
        EXPECT_TRUE(c.NetstatTimer().enabled);
        // Removing the client leaves the next price's UnreachableCount counting only its own
        // client.
        c.setStatus(csUnreachable);
        list.RemoveClient(&c);
    }
}

TEST_F(ClientStateTest, SameStateTwiceRaisesStatusOnceAndIconTwice) {
    TVornClient& c = pc(atNull);
    c.setStatus(csFree);
    c.setStatus(csFree);
    EXPECT_EQ(owner.count(QStringLiteral("status")), 1);
    // The single status callback carries the previous state csNew, while both calls refresh the
    // icon.
    const qint64 previous = owner.only(QStringLiteral("status")).first().a;
    EXPECT_EQ(net::TClientState(previous), csNew);
    EXPECT_EQ(owner.count(QStringLiteral("icon")), 2);
}

TEST_F(ClientStateTest, LeavingTheRunningStateSavesTheSessionOnce) {
    TVornClient& c = pc(atPrePaid, 60, 30);
    c.setStatus(csRunning);
    owner.clockValue.advanceSeconds(5);
    c.onlineTick();
    owner.clear();
    // Five seconds of online ticking precede the pause. Leaving csRunning stamps LastTime with the
    // clock's current time and saves once; repeating csPaused is no change and saves nothing.
    c.setStatus(csPaused);
    EXPECT_EQ(c.LastTime(), owner.clockValue.now());
    EXPECT_EQ(owner.count(QStringLiteral("save")), 1);
    c.setStatus(csPaused);
    EXPECT_EQ(owner.count(QStringLiteral("save")), 1);
}

TEST_F(ClientStateTest, OrderedLoginRunsWhenThePcReportsFree) {
    struct Case {
        net::TClientState from;
        net::TClientState to;
        bool ordered;
        bool loginRuns;
    };
    // The ordered login runs only on arriving at csFree from csFree or csLoginPending. Coming from
    // csUnreachable or csRunning, moving to csRunning, or having no order does not run it.
    const Case cases[] = {
        {csFree, csFree, true, true},         {csLoginPending, csFree, true, true},
        {csUnreachable, csFree, true, false}, {csRunning, csFree, true, false},
        {csFree, csRunning, true, false},     {csFree, csFree, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(k.from) << " -> " << int(k.to) << " ordered " << k.ordered);
        TVornClient& c = pc(atPrePaid);
        c.setStatus(k.from);
        c.setPostLogin(k.ordered);
        if (k.ordered) {
            // In every starting state of the table, an order switches the icon to icLoginOrdered.
            EXPECT_EQ(c.Icon(), icLoginOrdered);
        }
        owner.clear();
        c.setStatus(k.to);
        EXPECT_EQ(owner.count(QStringLiteral("postLogin")), k.loginRuns ? 1 : 0);
    }
}

TEST_F(ClientStateTest, CancellingAnOrderedLoginShowsTheStateAgain) {
    TVornClient& c = pc(atNull);
    c.setStatus(csUnreachable);
    c.setPostLogin(true);
    EXPECT_EQ(c.Icon(), icLoginOrdered);
    owner.clear();
    c.setPostLogin(true);
    // Ordering twice raises no icon; cancelling brings back the icon of the current state.
    EXPECT_EQ(owner.count(QStringLiteral("icon")), 0);
    c.setPostLogin(false);
    EXPECT_EQ(c.Icon(), icUnreachable);
}

// The loop applies user, payment type and cafeteria total before the status, and the login order
// last.
struct PredicateCase {
    const char* name;
    net::TClientState status;
    TAccountType type;
    qint64 usedSec;
    qint64 totalMin;
    double price;
    const char* user;
    net::TPaymentType payment;
    bool postLogin;
    double cafeteria;
    // CanLogin, CanLogout, CanPause, CanResume, CanPay, CanRelogin, CanChangePC, CanRemoveClient
    std::array<bool, 8> expected;
};

TEST_F(ClientStateTest, PredicatesTellWhatTheFrontDeskMayDo) {
    using net::ptPlayPay;
    using net::ptPrepaid;
    const bool T = true, F = false;
    // Rows to compare: a member owing after play-and-pay cannot log in as alice, but can when
    // named as the owner's anonymous name (Guest by default) or when paying prepaid. Only the
    // unreachable rows allow removal, a running variant allows only logout, and a new PC with a
    // cafeteria debt allows only a change of PC.
    const PredicateCase cases[] = {
        {"free, no session",
         csFree,
         atNull,
         0,
         0,
         0,
         "",
         ptPrepaid,
         F,
         0,
         {T, F, F, F, F, F, F, F}},
        {"free, held play-and-pay",
         csFree,
         atAnonymous,
         600,
         0,
         0,
         "",
         ptPrepaid,
         F,
         0,
         {T, F, F, F, F, T, F, F}},
        {"free, play-and-pay owed",
         csFree,
         atGame,
         0,
         0,
         5,
         "",
         ptPrepaid,
         F,
         0,
         {F, F, F, F, T, T, F, F}},
        {"free, prepaid used up, price",
         csFree,
         atPrePaid,
         1800,
         30,
         5,
         "",
         ptPrepaid,
         F,
         0,
         {T, F, F, F, F, F, F, F}},
        {"free, prepaid held",
         csFree,
         atCustomPrepaid,
         600,
         30,
         0,
         "",
         ptPrepaid,
         F,
         0,
         {T, F, F, F, F, T, F, F}},
        {"free, limited owed",
         csFree,
         atAnonLimited,
         1800,
         30,
         2,
         "",
         ptPrepaid,
         F,
         0,
         {F, F, F, F, T, F, F, F}},
        {"free, member owes after play",
         csFree,
         atMember,
         600,
         0,
         5,
         "alice",
         ptPlayPay,
         F,
         0,
         {F, F, F, F, T, F, F, F}},
        {"free, anonymous-named member owes",
         csFree,
         atMember,
         600,
         0,
         5,
         "Guest",
         ptPlayPay,
         F,
         0,
         {T, F, F, F, T, F, F, F}},
        {"free, prepaid member with price",
         csFree,
         atMember,
         600,
         0,
         5,
         "alice",
         ptPrepaid,
         F,
         0,
         {T, F, F, F, T, F, F, F}},
        {"running",
         csRunning,
         atAnonymous,
         600,
         0,
         3,
         "",
         ptPrepaid,
         F,
         0,
         {F, T, T, F, T, F, T, F}},
        {"running variant",
         csRunningVariant,
         atAnonymous,
         600,
         0,
         3,
         "",
         ptPrepaid,
         F,
         0,
         {F, T, F, F, F, F, F, F}},
        {"paused", csPaused, atPrePaid, 600, 30, 0, "", ptPrepaid, F, 0, {F, T, F, T, F, F, T, F}},
        {"unreachable, nothing held",
         csUnreachable,
         atNull,
         0,
         0,
         0,
         "",
         ptPrepaid,
         F,
         0,
         {T, F, F, F, F, F, F, T}},
        {"unreachable, login ordered",
         csUnreachable,
         atPrePaid,
         0,
         0,
         0,
         "",
         ptPrepaid,
         T,
         0,
         {F, T, F, F, F, F, F, T}},
        {"unreachable, owed",
         csUnreachable,
         atAnonymous,
         0,
         0,
         3,
         "",
         ptPrepaid,
         F,
         0,
         {F, F, F, F, T, F, T, T}},
        {"unreachable, prepaid time left",
         csUnreachable,
         atPrePaid,
         600,
         30,
         0,
         "",
         ptPrepaid,
         F,
         0,
         {F, F, F, F, F, F, T, T}},
        {"new, cafeteria owed",
         csNew,
         atNull,
         0,
         0,
         0,
         "",
         ptPrepaid,
         F,
         2,
         {F, F, F, F, F, F, T, F}},
        {"login pending, owed",
         csLoginPending,
         atAnonymous,
         0,
         0,
         1,
         "",
         ptPrepaid,
         F,
         0,
         {F, F, F, F, T, F, T, F}},
        {"login pending, nothing",
         csLoginPending,
         atAnonymous,
         0,
         0,
         0,
         "",
         ptPrepaid,
         F,
         0,
         {F, F, F, F, F, F, F, F}},
    };
    for (const PredicateCase& k : cases) {
        SCOPED_TRACE(k.name);
        TVornClient& c = pc(k.type, k.usedSec, k.totalMin, k.price);
        c.setUser(QString::fromLatin1(k.user));
        c.setPaymentType(k.payment);
        c.setCafeteria(k.cafeteria);
        c.setStatus(k.status);
        if (k.postLogin)
            c.setPostLogin(true);
        // Built in the same order as expected, so a mismatch points at the predicate's position.
        const std::array<bool, 8> actual{c.CanLogin(),    c.CanLogout(),      c.CanPause(),
                                         c.CanResume(),   c.CanPay(),         c.CanRelogin(),
                                         c.CanChangePC(), c.CanRemoveClient()};
        EXPECT_EQ(actual, k.expected);
    }
}

TEST_F(ClientStateTest, IdleTimerShutsThePcDownAfterTheSetMinutes) {
    struct Case {
        bool shutdownOnIdle;
        int minutes;
        int shutdownAfterTicks; // 0 = never within five ticks
    };
    // Shutdown on with 3 minutes sends shutdown on the third minute. With 0 minutes the count
    // still rises but never shuts the PC down within five minutes, and with shutdown off the count
    // stays at 0.
    const Case cases[] = {{true, 3, 3}, {true, 0, 0}, {false, 3, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.shutdownOnIdle << " " << k.minutes);
        owner.idleShutdown = k.shutdownOnIdle;
        owner.idleMinutes = k.minutes;
        TVornClient& c = pc(atNull);
        c.setStatus(csFree);
        c.SetIdleTimer(true);
        owner.clear();
        int shutdownAt = 0;
        for (int tick = 1; tick <= 5 && shutdownAt == 0; ++tick) {
            // Six 10 s steps make one minute. Restarting the silence timer before each keeps the
            // PC free; going unreachable would stop the idle count, as the next test shows for
            // non-free states.
            for (int report = 0; report < 6; ++report) {
                c.restartNetstatTimer(); // the PC keeps reporting
                tickFor(10000);
            }
            if (owner.count(QStringLiteral("shutdown")) > 0) {
                shutdownAt = tick;
            } else {
                EXPECT_EQ(c.Idle(), k.shutdownOnIdle ? tick : 0);
            }
        }
        EXPECT_EQ(shutdownAt, k.shutdownAfterTicks);
        if (shutdownAt) {
            EXPECT_FALSE(c.IdleTimer().enabled);
            EXPECT_EQ(c.Idle(), 0);
            EXPECT_EQ(owner.count(QStringLiteral("shutdown")), 1);
        }
        // Turns idle off because this client stays listed, and tickFor would keep servicing it
        // during later cases.
        c.SetIdleTimer(false);
    }
}

TEST_F(ClientStateTest, AnyStateButFreeStopsTheIdleCount) {
    TVornClient& c = pc(atNull);
    c.setStatus(csFree);
    c.SetIdleTimer(true);
    // A non-zero seed makes the reset to 0 on leaving csFree visible.
    c.setIdle(4);
    c.setStatus(csRunning);
    EXPECT_FALSE(c.IdleTimer().enabled);
    EXPECT_EQ(c.Idle(), 0);
}

TEST_F(ClientStateTest, OneShotTimersFireOnce) {
    TVornClient& c = pc(atAnonymous);
    c.setUser(QStringLiteral("bob"));
    owner.cafeteria.insert(QStringLiteral("bob"), 7.5);
    // Relogin fires 2000 ms after it starts and the cafeteria refresh at 3000 ms. Both are
    // one-shot, so the later 10 s raises neither again.
    c.startReloginTimer();
    c.UpdateCafe();
    tickFor(1999);
    EXPECT_EQ(owner.count(QStringLiteral("relogin")), 0);
    tickFor(1);
    EXPECT_EQ(owner.count(QStringLiteral("relogin")), 1);
    EXPECT_EQ(c.Cafeteria(), 0);
    tickFor(1000);
    // Nothing on the host name, so the user's total counts.
    EXPECT_EQ(c.Cafeteria(), 7.5);
    // One refresh asked the owner twice: first by host, which had no total, then by user.
    EXPECT_EQ(owner.count(QStringLiteral("cafeteria")), 2);
    tickFor(10000);
    EXPECT_EQ(owner.count(QStringLiteral("relogin")), 1);
    EXPECT_EQ(owner.count(QStringLiteral("cafeteria")), 2);

    // Once the host has its own total, it takes precedence over the user's 7.5.
    owner.cafeteria.insert(c.Host(), 3);
    c.UpdateCafe();
    tickFor(3000);
    EXPECT_EQ(c.Cafeteria(), 3);
}

TEST_F(ClientStateTest, ScratchObjectHasNoTimersAndRaisesNothing) {
    // Built with the second argument true: no owner, no running timers and no callbacks, whatever
    // is set or serviced below.
    TVornClient scratch(owner, true);
    EXPECT_EQ(scratch.Owner(), nullptr);
    EXPECT_FALSE(scratch.OnlineTimer().enabled);
    scratch.setHost(QStringLiteral("PC9"));
    scratch.setPrice(4);
    scratch.setStartTime(owner.clockValue.now());
    scratch.setStatus(csRunning);
    scratch.setPostLogin(true);
    scratch.setStatus(csFree);
    scratch.UpdateCafe();
    scratch.SetIdleTimer(true);
    scratch.restartNetstatTimer();
    owner.clockValue.advanceSeconds(120);
    scratch.serviceTimers(owner.clockValue.tickMs());
    scratch.onlineTick();
    EXPECT_TRUE(owner.calls.isEmpty());
    EXPECT_FALSE(scratch.NetstatTimer().enabled || scratch.CafeTimer().enabled ||
                 scratch.IdleTimer().enabled);
    EXPECT_TRUE(scratch.RunningApp().FileName.isEmpty());

    TVornClient& listed = pc(atNull);
    EXPECT_EQ(listed.Owner(), &owner);
    EXPECT_TRUE(listed.OnlineTimer().enabled);
    // A listed client starts with NA as its running app, while the scratch object's file name
    // stays empty.
    EXPECT_EQ(listed.RunningApp().FileName.text(), QStringLiteral("NA"));
    EXPECT_EQ(listed.RunningApp().Text.utf8(), QStringLiteral("NA"));
}

TEST_F(ClientStateTest, DisplayedSettersNotifyOnlyOnChange) {
    using Setter = void (*)(TVornClient&, int);
    const std::pair<const char*, Setter> setters[] = {
        {"Host", [](TVornClient& c, int v) { c.setHost(QString::number(v)); }},
        {"Ip", [](TVornClient& c, int v) { c.setIp(QString::number(v)); }},
        {"User", [](TVornClient& c, int v) { c.setUser(QString::number(v)); }},
        {"StartTime", [](TVornClient& c, int v) { c.setStartTime(v); }},
        {"Version", [](TVornClient& c, int v) { c.setVersion(QString::number(v)); }},
        {"MacAddr", [](TVornClient& c, int v) { c.setMacAddr(QString::number(v)); }},
    };
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        TVornClient& c = pc(atNull);
        set(c, 7);
        set(c, 7);
        set(c, 8);
        const auto updates = owner.only(QStringLiteral("update"));
        ASSERT_EQ(updates.size(), 2);
        // Each displayed setter notifies with force set, for the first 7 and for 8. The repeated 7
        // raises nothing.
        EXPECT_TRUE(updates[0].a && updates[1].a);
    }

    // setPrice differs: it notifies even when the price is unchanged, but with force cleared. The
    // first 2 is a change from the price 0 set by pc().
    TVornClient& c = pc(atAnonymous);
    c.setPrice(2);
    c.setPrice(2);
    const auto updates = owner.only(QStringLiteral("update"));
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[0].a, 1); // changed
    EXPECT_EQ(updates[1].a, 0); // stored again, unchanged
}

TEST_F(ClientStateTest, TextProperties) {
    TVornClient& c = pc(atNull);
    // Only csRunning reads Online and csUnreachable reads Unreachable. Every other state, named or
    // not, reads Offline, and GetStatus by host agrees, returning Offline for an unknown host as
    // well.
    const std::pair<net::TClientState, const char*> statusTexts[] = {
        {csNew, "Offline"},
        {csRunning, "Online"},
        {csFree, "Offline"},
        {csRunningVariant, "Offline"},
        {csUnreachable, "Unreachable"},
        {csPaused, "Offline"},
        {csLoginPending, "Offline"},
        {net::TClientState(3), "Offline"}, // a state the list does not name
    };
    for (const auto& [status, text] : statusTexts) {
        c.setStatus(status);
        EXPECT_EQ(c.StatusText(), QString::fromLatin1(text)) << int(status);
        EXPECT_EQ(list.GetStatus(c.Host()), QString::fromLatin1(text)) << int(status);
    }
    EXPECT_EQ(list.GetStatus(QStringLiteral("nobody")), QStringLiteral("Offline"));

    const std::pair<const char*, bool> versions[] = {
        {"4.0", true}, {"4.0.37", true}, {"3.9.9", false}, {"10.0", false}, {"", false}};
    for (const auto& [version, isNew] : versions) {
        c.setVersion(QString::fromLatin1(version));
        EXPECT_EQ(c.NewClient(), isNew) << version;
    }

    c.setBytesReceived(1234567);
    c.setBytesSent(0);
    // Byte counts are formatted with thousands separators and two decimals.
    EXPECT_EQ(c.BytesReceivedStr(), QStringLiteral("1,234,567.00"));
    EXPECT_EQ(c.BytesSentStr(), QStringLiteral("0.00"));

    c.setMacAddr(QStringLiteral("00-1A-2B-3C-4D-5E-FF"));
    // A longer MAC is cut to 17 characters, six dash-separated pairs.
    EXPECT_EQ(c.MacAddr(), QStringLiteral("00-1A-2B-3C-4D-5E"));

    c.setVolume(40);
    ASSERT_EQ(owner.count(QStringLiteral("volume")), 1);
    // setVolume forwards the value to the owner's volume action.
    EXPECT_EQ(owner.only(QStringLiteral("volume")).first().a, 40);
}

} // namespace
