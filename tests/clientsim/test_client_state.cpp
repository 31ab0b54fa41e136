/*
 * Tests the simulated client's state machine. obey applies one server command to a ClientState and
 * returns the reaction the PC should carry out, while tickMinute, startOpenSession and
 * endByCustomer model the clock and the customer. The helpers build a command with an optional
 * filler for its extra info, and a running prepaid session whose fields each case checks to see
 * whether they survived. Table-driven cases run under SCOPED_TRACE, so a failure names its case.
 */
#include "clientsim/client_state.h"

#include "net/cafe_record.h"
#include "net/payloads.h"

#include <gtest/gtest.h>

#include <functional>

namespace lanora::clientsim {
namespace {

using namespace net;
using enum TClientState;

// The empty default leaves Info as a default-built TAddInfo, because fill runs only when one is
// given; a test sets just the fields its command reads.
TClientData command(TCafeCommand cmd, const std::function<void(TAddInfo&)>& fill = {}) {
    TClientData d;
    d.Command = cmd;
    if (fill)
        fill(d.Info);
    return d;
}

// The pause mode travels as the first byte of Data, the byte obey reads to choose between pausing
// and resuming.
TClientData pause(TPauseMode mode) {
    return command(cmPause, [mode](TAddInfo& i) { i.Data[0] = char(mode); });
}

// Every field holds a distinct, non-default value, so a test can tell whether a command kept or
// cleared it; remainTime 30 makes the session a limited one.
ClientState inSession(TClientState status) {
    ClientState s;
    s.status = status;
    s.user = QStringLiteral("anna");
    s.password = QStringLiteral("pw");
    s.startTime = 46000.5;
    s.remainTime = 30;
    s.usedTime = 12;
    s.accountType = atPrePaid;
    s.cost = 3.5;
    return s;
}

TEST(ClientState, LoginTakesTheSessionAndIsReported) {
    ClientState s;
    const TClientData login = command(cmLogin, [](TAddInfo& i) {
        i.User = THostName::fromText(QStringLiteral("member7"));
        i.Password = THostName::fromText(QStringLiteral("secret"));
        i.StartTime = 46001.25;
        i.RemainTime = 90;
        i.UsedTime = 5;
        i.AccountType = atMember;
        i.ExpireDate = 46100;
        // The payment type travels in the first Data byte and comes back as paymentType.
        i.Data[0] = char(ptPlayPay);
    });
    // Login both unlocks the PC and asks for a report to the server, and every field of the
    // session is copied from the command.
    EXPECT_EQ(obey(s, login), Reaction::ReportLogin);
    EXPECT_EQ(s.status, csRunning);
    EXPECT_EQ(s.user, QStringLiteral("member7"));
    EXPECT_EQ(s.password, QStringLiteral("secret"));
    EXPECT_EQ(s.startTime, 46001.25);
    EXPECT_EQ(s.remainTime, 90);
    EXPECT_EQ(s.usedTime, 5);
    EXPECT_EQ(s.accountType, atMember);
    EXPECT_EQ(s.expireDate, 46100);
    EXPECT_EQ(s.paymentType, ptPlayPay);
}

// How each session command moves the lock screen, and what it leaves of the session.
TEST(ClientState, SessionCommandsMoveTheState) {
    struct Case {
        const char* name;
        TClientState statusBefore;
        TClientData received;
        TClientState statusAfter;
        Reaction reaction;
        bool sessionKept;
    };
    // Logout frees the PC but keeps the user and times, while payment, reset and change clear the
    // session. Pause and resume act only between running and paused, so at the lock screen, or
    // when the session is already running, they leave the status as it is.
    const Case cases[] = {
        {"logout locks, session held", csRunning, command(cmLogout), csFree, Reaction::ReportLogout,
         true},
        {"payment ends the session", csRunning, command(cmPayment), csFree, Reaction::None, false},
        {"reset from a pause", csPaused, command(cmSetZero), csFree, Reaction::None, false},
        {"session moved away", csRunning, command(cmChange), csFree, Reaction::None, false},
        {"pause", csRunning, pause(pmPause), csPaused, Reaction::None, true},
        {"resume", csPaused, pause(pmResume), csRunning, Reaction::None, true},
        {"pause at the lock screen", csFree, pause(pmPause), csFree, Reaction::None, true},
        {"resume at the lock screen", csFree, pause(pmResume), csFree, Reaction::None, true},
        {"resume while running", csRunning, pause(pmResume), csRunning, Reaction::None, true},
        {"shutdown", csRunning, command(cmShutdown), csRunning, Reaction::PowerOff, true},
        {"reboot", csFree, command(cmReboot), csFree, Reaction::Reboot, true},
        {"a command without effect", csRunning, command(cmUrl), csRunning, Reaction::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientState s = inSession(c.statusBefore);
        EXPECT_EQ(obey(s, c.received), c.reaction);
        EXPECT_EQ(s.status, c.statusAfter);
        // A cleared session has an empty user, atNull as its account type and zero cost; a kept
        // one still shows the values inSession set.
        if (c.sessionKept) {
            EXPECT_EQ(s.user, QStringLiteral("anna"));
            EXPECT_EQ(s.remainTime, 30);
            EXPECT_EQ(s.accountType, atPrePaid);
        } else {
            EXPECT_TRUE(s.user.isEmpty());
            EXPECT_EQ(s.accountType, atNull);
            EXPECT_EQ(s.cost, 0);
        }
    }
}

TEST(ClientState, PaymentTakesTheTimesTheServerComputed) {
    ClientState s = inSession(csRunning);
    // The times are zeroed in the command, so the checks show they were copied from it rather than
    // left at 46000.5, 12 and 30.
    obey(s, command(cmPayment, [](TAddInfo& i) {
             i.StartTime = 0;
             i.UsedTime = 0;
             i.RemainTime = 0;
         }));
    EXPECT_EQ(s.startTime, 0);
    EXPECT_EQ(s.usedTime, 0);
    EXPECT_EQ(s.remainTime, 0);
    // Payment also clears the password as part of ending the session.
    EXPECT_TRUE(s.password.isEmpty());
}

TEST(ClientState, TimeCommandsChangeTheSessionTimes) {
    // putDataInt writes the value into Data, which is where cmAddTime and cmSetLimited read it.
    auto withInt = [](TCafeCommand cmd, qint32 value) {
        return command(cmd, [value](TAddInfo& i) { putDataInt(i.Data, value); });
    };
    auto withTimes = [](TCafeCommand cmd, int used, int remain) {
        return command(cmd, [=](TAddInfo& i) {
            i.UsedTime = used;
            i.RemainTime = remain;
            i.StartTime = 46002.75;
        });
    };
    struct Case {
        const char* name;
        int remainBefore;
        TClientData received;
        int remainAfter;
        int usedAfter;
        double startAfter;
    };
    // cmSetTime takes used and remain but keeps the start, and takes -1 as it is.
    // cmChangeStartTime also takes the start. cmAddTime adds to a limit (30 + 15 gives 45) but
    // leaves -1, the open-ended mark, alone. cmSetLimited turns -1 into a limit, and
    // cmSetUnLimited turns a limit back into -1.
    const Case cases[] = {
        {"set time", 30, withTimes(cmSetTime, 7, 53), 53, 7, 46000.5},
        {"set time without total", 30, withTimes(cmSetTime, 7, -1), -1, 7, 46000.5},
        {"change start", 30, withTimes(cmChangeStartTime, 20, 10), 10, 20, 46002.75},
        {"add time", 30, withInt(cmAddTime, 15), 45, 12, 46000.5},
        {"add time to an open session", -1, withInt(cmAddTime, 15), -1, 12, 46000.5},
        {"set limited", -1, withInt(cmSetLimited, 20), 20, 12, 46000.5},
        {"set unlimited", 30, command(cmSetUnLimited), -1, 12, 46000.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientState s = inSession(csRunning);
        // Replaces the 30 from inSession, so open-ended sessions (-1) are tested from the same
        // starting point.
        s.remainTime = c.remainBefore;
        EXPECT_EQ(obey(s, c.received), Reaction::None);
        EXPECT_EQ(s.remainTime, c.remainAfter);
        EXPECT_EQ(s.usedTime, c.usedAfter);
        EXPECT_EQ(s.startTime, c.startAfter);
        EXPECT_EQ(s.status, csRunning);
    }
}

TEST(ClientState, RemembersWhatTheServerTold) {
    ClientState s = inSession(csRunning);
    // putOnlineCost packs the running cost into Data, and the state keeps it as cost.
    obey(s, command(cmOnline, [](TAddInfo& i) { putOnlineCost(i.Data, 12.75); }));
    EXPECT_EQ(s.cost, 12.75);

    TClientData message = command(cmMessage);
    ASSERT_TRUE(putDataText(message.Info.Data, QStringLiteral("Closing at ten")));
    obey(s, message);
    EXPECT_EQ(s.message, QStringLiteral("Closing at ten"));

    // ResInt1 works as a flag: 0 hides the PC name and 1 shows it.
    obey(s, command(cmShowPcName, [](TAddInfo& i) { i.ResInt1 = 0; }));
    EXPECT_FALSE(s.showPcName);
    obey(s, command(cmShowPcName, [](TAddInfo& i) { i.ResInt1 = 1; }));
    EXPECT_TRUE(s.showPcName);

    TClientData style = command(cmStyle);
    ASSERT_TRUE(putDataText(style.Info.Data, QStringLiteral("Blue")));
    obey(s, style);
    EXPECT_EQ(s.style, QStringLiteral("Blue"));
}

// Tag 0 carries credentials to use; tag 1 announces a new key and must not replace them.
TEST(ClientState, AdminInfoIsTakenOnlyWithTagZero) {
    auto admin = [](qint32 tag, const char* user) {
        TAdminInfo a;
        a.User = ShortString<20>::fromText(QString::fromLatin1(user));
        a.Pass = ShortString<20>::fromText(QStringLiteral("p"));
        // Only Tag decides. The two calls carry different users, so a second call taken by mistake
        // would show up as "other".
        a.Tag = tag;
        return command(cmAdminInfo, [a](TAddInfo& i) { putPayload(i.Data, a); });
    };
    ClientState s;
    obey(s, admin(0, "admin"));
    EXPECT_EQ(s.adminUser, QStringLiteral("admin"));
    EXPECT_EQ(s.adminPass, QStringLiteral("p"));
    obey(s, admin(1, "other"));
    EXPECT_EQ(s.adminUser, QStringLiteral("admin"));
}

TEST(ClientState, ANewKeyIsTakenOnlyWithThePcsAdministrator) {
    auto keyChange = [](const char* user, const char* pass, const char* key) {
        TAdminInfo a;
        a.User = ShortString<20>::fromText(QString::fromLatin1(user));
        a.Pass = ShortString<20>::fromText(QString::fromLatin1(pass));
        a.Key = ShortString<20>::fromText(QString::fromLatin1(key));
        a.Tag = 1;
        return command(cmAdminInfo, [a](TAddInfo& i) { putPayload(i.Data, a); });
    };
    ClientState fresh; // no administrator set yet: any credentials do
    EXPECT_EQ(obey(fresh, keyChange("x", "y", "NEWKEY")), Reaction::ChangeKey);
    EXPECT_EQ(fresh.newKey, QStringLiteral("NEWKEY"));

    ClientState s;
    s.adminUser = QStringLiteral("admin");
    s.adminPass = QStringLiteral("secret");
    // A wrong password and an empty key both give no reaction and leave newKey empty; only
    // matching credentials with a non-empty key answer ChangeKey.
    EXPECT_EQ(obey(s, keyChange("admin", "wrong", "K2")), Reaction::None);
    EXPECT_EQ(obey(s, keyChange("admin", "secret", "")), Reaction::None);
    EXPECT_TRUE(s.newKey.isEmpty());
    EXPECT_EQ(obey(s, keyChange("admin", "secret", "K2")), Reaction::ChangeKey);
    EXPECT_EQ(s.newKey, QStringLiteral("K2"));
}

TEST(ClientState, MinutesRunOnlyInASessionAndALimitLocksThePc) {
    // With 2 minutes left, the first tick leaves 1 and the session keeps running. The second tick
    // reaches 0, locks the PC and raises used time from 12 to 14.
    ClientState limited = inSession(csRunning);
    limited.remainTime = 2;
    tickMinute(limited);
    EXPECT_EQ(limited.status, csRunning);
    tickMinute(limited);
    EXPECT_EQ(limited.status, csFree);
    EXPECT_EQ(limited.remainTime, 0);
    EXPECT_EQ(limited.usedTime, 14);
    tickMinute(limited); // locked: the clock stands
    EXPECT_EQ(limited.usedTime, 14);

    ClientState open = inSession(csRunning);
    // With -1, meaning no limit, a tick only counts used time up, from 12 to 13.
    open.remainTime = -1;
    tickMinute(open);
    EXPECT_EQ(open.remainTime, -1);
    EXPECT_EQ(open.usedTime, 13);
    EXPECT_EQ(open.status, csRunning);

    // A paused session keeps both clocks still, at 12 used and 30 remaining.
    ClientState paused = inSession(csPaused);
    tickMinute(paused);
    EXPECT_EQ(paused.usedTime, 12);
    EXPECT_EQ(paused.remainTime, 30);
}

TEST(ClientState, AnOpenSessionReportsAnAnonymousUnlimitedSession) {
    ClientState s = inSession(csFree);
    // The PC is free but its fields still hold the earlier session; the open session replaces
    // them, clearing the user and the used time.
    startOpenSession(s, 46003.5);
    EXPECT_EQ(s.status, csRunning);
    EXPECT_EQ(s.accountType, atAnonymous);
    EXPECT_EQ(s.startTime, 46003.5);
    EXPECT_EQ(s.remainTime, -1);
    EXPECT_EQ(s.usedTime, 0);
    EXPECT_TRUE(s.user.isEmpty());
}

TEST(ClientState, CustomerEndsAMemberSessionButLeavesOthersToTheDesk) {
    ClientState member = inSession(csRunning);
    member.accountType = atMember;
    // A member's session ends completely, just as payment ends one.
    endByCustomer(member);
    EXPECT_EQ(member.status, csFree);
    EXPECT_TRUE(member.user.isEmpty());
    EXPECT_EQ(member.accountType, atNull);

    ClientState guest = inSession(csRunning);
    // A prepaid guest is only locked; the user and times stay so the desk can settle them.
    endByCustomer(guest);
    EXPECT_EQ(guest.status, csFree);
    EXPECT_EQ(guest.user, QStringLiteral("anna"));
    EXPECT_EQ(guest.usedTime, 12);
}

} // namespace
} // namespace lanora::clientsim
