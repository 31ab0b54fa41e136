// Reconciling the server's view of a session with what the PC reports.
#include "test_session_owner.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::test;
using sessions::ChangeMarks;
using sessions::TVornClient;
using enum net::TClientState;

namespace {

// TDateTime counts days, so one minute is 1/1440 of a day, and 30 * Minute moves a time by thirty
// minutes.
constexpr double Minute = 1.0 / (24 * 60);

// Each feed builds a new context from the owner and returns what reconcile returns. In these
// tests, true means the reported state was taken.
class ReconciliationTest : public ::testing::Test {
protected:
    SessionOwner owner;
    double now() const { return owner.clockValue.now(); }
    bool feed(TVornClient& c, const net::TClientData& rec) {
        auto context = owner.context();
        return sessions::reconcile(c, rec, context);
    }
};

// A payment or change mark acts only when the reported state differs from the server's. Then
// reconcile sends one cmPayment, clears the user, keeps the server's state, consumes the mark and
// returns false. With equal states or no mark, nothing is sent, the reported state is taken and
// any mark stays.
TEST_F(ReconciliationTest, AMovedOrPaidSessionIsEmptiedOnceBeforeTheStateIsTaken) {
    struct Case {
        QString mark;
        net::TClientState serverState;
        net::TClientState reported;
        bool acts;
    } cases[] = {
        {ChangeMarks::Payment, csRunning, csFree, true},
        {ChangeMarks::Change, csUnreachable, csLoginPending, true},
        {ChangeMarks::Payment, csPaused, csLoginPending, true},
        {ChangeMarks::Payment, csFree, csFree, false},
        {ChangeMarks::Change, csRunning, csRunning, false},
        {QString(), csRunning, csFree, false},
    };
    for (const Case& k : cases) {
        // A fresh owner per case keeps the marks and sent commands of one case out of the next.
        SessionOwner o;
        TVornClient& c = addPc(o, QStringLiteral("PC-1"), k.serverState);
        c.setUser(QStringLiteral("Guest"));
        c.setAccountType(net::atAnonymous);
        c.setStartTime(o.clockValue.now() - 30 * Minute);
        if (!k.mark.isEmpty())
            o.marks.set(k.mark, QStringLiteral("PC-1"));
        auto context = o.context();
        const QString what = k.mark + QLatin1Char(' ') + QString::number(int(k.serverState)) +
                             QLatin1Char(' ') + QString::number(int(k.reported));

        const bool stored = sessions::reconcile(c, report(k.reported, net::atAnonymous), context);

        EXPECT_EQ(stored, !k.acts) << qPrintable(what);
        if (k.acts) {
            EXPECT_EQ(o.commands(), QList<net::TCafeCommand>{net::cmPayment}) << qPrintable(what);
            EXPECT_EQ(c.Status(), k.serverState) << qPrintable(what);
            EXPECT_EQ(c.User(), QString());
            EXPECT_FALSE(o.marks.has(k.mark, QStringLiteral("PC-1"))) << "consumed";
            // The mark is gone, so the same report sent a second time is simply taken.
            EXPECT_TRUE(sessions::reconcile(c, report(k.reported), context));
            EXPECT_EQ(c.Status(), k.reported) << "the next report is taken";
        } else {
            EXPECT_TRUE(o.sent.isEmpty()) << qPrintable(what);
            EXPECT_EQ(c.Status(), k.reported) << qPrintable(what);
            if (!k.mark.isEmpty()) {
                EXPECT_TRUE(o.marks.has(k.mark, QStringLiteral("PC-1"))) << "kept";
            }
        }
    }
}

// One report consumes one mark, and the change mark goes first; the payment mark of the same PC
// and the mark of another PC both remain.
TEST_F(ReconciliationTest, AChangeMarkIsConsumedBeforeAPaymentMark) {
    TVornClient& c = addPc(owner, QStringLiteral("PC-1"), csRunning);
    owner.marks.set(ChangeMarks::Change, QStringLiteral("PC-1"));
    owner.marks.set(ChangeMarks::Payment, QStringLiteral("PC-1"));
    owner.marks.set(ChangeMarks::Payment, QStringLiteral("PC-2"));
    EXPECT_FALSE(feed(c, report(csFree)));
    EXPECT_FALSE(owner.marks.has(ChangeMarks::Change, QStringLiteral("PC-1")));
    EXPECT_TRUE(owner.marks.has(ChangeMarks::Payment, QStringLiteral("PC-1")));
    EXPECT_TRUE(owner.marks.has(ChangeMarks::Payment, QStringLiteral("PC-2")));
}

// The price stub returns 7 for members only. PC-9 holds the user ALI, and the report names ali.
// The session is adopted with the reported name, start and expiry and a total of 45 (20 remaining
// plus 25 used), priced by the stub, with nothing sent.
TEST_F(ReconciliationTest, AMemberSessionIsAdoptedOnlyForAKnownMember) {
    owner.price = [](TVornClient& c) { return c.AccountType() == net::atMember ? 7.0 : -1.0; };
    TVornClient& elsewhere = addPc(owner, QStringLiteral("PC-9"), csFree);
    elsewhere.setUser(QStringLiteral("ALI"));
    TVornClient& c = addPc(owner, QStringLiteral("PC-1"), csUnreachable);
    net::TClientData rec =
        report(csRunning, net::atMember, 20, 25, QStringLiteral("ali"), now() - Minute);
    rec.Info.ExpireDate = 46800;

    EXPECT_TRUE(feed(c, rec));
    EXPECT_EQ(c.AccountType(), net::atMember);
    EXPECT_EQ(c.User(), QStringLiteral("ali"));
    EXPECT_EQ(c.StartTime(), now() - Minute);
    EXPECT_EQ(c.ExpireDate(), 46800.0);
    EXPECT_EQ(c.Price(), 7.0);
    EXPECT_EQ(c.TotalTime(), 45);
    EXPECT_EQ(c.Status(), csRunning);
    EXPECT_TRUE(owner.sent.isEmpty());

    // A member name held nowhere gets cmLogout and its account type set to atNull, yet the running
    // state is still taken.
    TVornClient& stranger = addPc(owner, QStringLiteral("PC-2"), csUnreachable);
    EXPECT_TRUE(feed(stranger, report(csRunning, net::atMember, 20, 25, QStringLiteral("bob"))));
    EXPECT_EQ(owner.commands(), QList<net::TCafeCommand>{net::cmLogout});
    EXPECT_EQ(stranger.AccountType(), net::atNull);
    EXPECT_EQ(stranger.Status(), csRunning);
}

// A free PC with no session takes the reported kind, and a reported atNull is opened as anonymous.
// It takes the reported start only when that start is later than the server's; equal and earlier
// starts are ignored.
TEST_F(ReconciliationTest, AFreePcWithoutSessionTakesTheReportedKindAndLaterStart) {
    struct Case {
        net::TAccountType reported;
        double startOffset; // minutes against the server's start
        net::TAccountType expected;
        bool startTaken;
    } cases[] = {{net::atNull, 0, net::atAnonymous, false},
                 {net::atGame, 5, net::atGame, true},
                 {net::atPrePaid, -5, net::atPrePaid, false}};
    for (const Case& k : cases) {
        SessionOwner o;
        TVornClient& c = addPc(o, QStringLiteral("PC-1"), csFree);
        const double serverStart = 46000.5;
        c.setStartTime(serverStart);
        c.setTotalTime(0);
        // A start in the past but no pause or used time the client could fall back on: the
        // used minutes count from the start, so keep the start after "now".
        o.clockValue.set(serverStart);
        const double reported = serverStart + k.startOffset * Minute;
        auto context = o.context();
        sessions::reconcile(c, report(csLoginPending, k.reported, 0, 0, {}, reported), context);
        EXPECT_EQ(c.AccountType(), k.expected) << int(k.reported);
        EXPECT_EQ(c.StartTime(), k.startTaken ? reported : serverStart) << int(k.reported);
        EXPECT_EQ(c.Status(), csLoginPending);
    }
}

// Time still stored on the PC turns a reported game session into an anonymous one, and the start
// reported as now is not taken.
TEST_F(ReconciliationTest, AFreePcStillHoldingTimeIsReopenedAsAnonymous) {
    TVornClient& c = addPc(owner, QStringLiteral("PC-1"), csUnreachable);
    c.setTotalTime(30);
    feed(c, report(csFree, net::atGame, 0, 0, {}, now()));
    EXPECT_EQ(c.AccountType(), net::atAnonymous);
    EXPECT_EQ(c.StartTime(), 0.0) << "the reported start is not taken";
}

// A prepaid session is reset when the server does not see it running and one of two things holds.
// Either the PC used time and has none left, or it never started and the 30 minutes since the
// server's start are over. A reset sends cmSetZero, sets atNull and a zero total, and removes the
// saved record. Time left on the PC, or a running server, keeps the session.
TEST_F(ReconciliationTest, PrepaidSessionsThatRanOutAreReset) {
    struct Case {
        const char* what;
        net::TClientState serverState;
        double startMinutesAgo;
        int remain, used;
        bool reset;
    } cases[] = {
        {"used up while unreachable", csUnreachable, 10, 0, 5, true},
        {"held, used up", csFree, 10, 0, 5, true},
        {"never started, server time over", csUnreachable, 40, 0, 0, true},
        {"never started, server time left", csUnreachable, 10, 0, 0, false},
        {"time left on the PC", csUnreachable, 10, 10, 5, false},
        {"server still running", csRunning, 10, 0, 5, false},
    };
    for (const Case& k : cases) {
        SessionOwner o;
        TVornClient& c = addPc(o, QStringLiteral("PC-1"), k.serverState);
        c.setAccountType(net::atPrePaid);
        c.setUser(QStringLiteral("Guest"));
        c.setTotalTime(30);
        c.setStartTime(o.clockValue.now() - k.startMinutesAgo * Minute);
        // Saving first makes the removal on reset visible through hasSaved.
        o.store.CopyReg(c);
        auto context = o.context();
        sessions::reconcile(c, report(csFree, net::atPrePaid, k.remain, k.used), context);
        if (k.reset) {
            EXPECT_EQ(o.commands(), QList<net::TCafeCommand>{net::cmSetZero}) << k.what;
            EXPECT_EQ(c.AccountType(), net::atNull) << k.what;
            EXPECT_EQ(c.TotalTime(), 0) << k.what;
            EXPECT_FALSE(o.hasSaved(QStringLiteral("PC-1"))) << k.what;
        } else {
            EXPECT_TRUE(o.sent.isEmpty()) << k.what;
            EXPECT_EQ(c.AccountType(), net::atPrePaid) << k.what;
            EXPECT_EQ(c.TotalTime(), 30) << k.what;
        }
        EXPECT_EQ(c.Status(), csFree) << k.what;
    }
}

// The member session is reset only when the server last saw the PC unreachable: the user is
// cleared and cmSetZero is sent. The account type stays member in every case.
TEST_F(ReconciliationTest, AMemberSessionOfAnUnreachablePcIsResetAtTheLockScreen) {
    for (net::TClientState serverState : {csUnreachable, csFree, csRunning}) {
        SessionOwner o;
        TVornClient& c = addPc(o, QStringLiteral("PC-1"), serverState);
        c.setAccountType(net::atMember);
        c.setUser(QStringLiteral("ali"));
        auto context = o.context();
        sessions::reconcile(c, report(csFree, net::atMember, 0, 0, QStringLiteral("ali")), context);
        const bool unreachable = serverState == csUnreachable;
        EXPECT_EQ(c.User().isEmpty(), unreachable) << int(serverState);
        EXPECT_EQ(o.commands().contains(net::cmSetZero), unreachable) << int(serverState);
        EXPECT_EQ(c.AccountType(), net::atMember) << int(serverState);
    }
}

// The session holds 30 minutes. RemainMinutes stays at 20 unless the server does not see the PC
// running and the PC reports no time left with some used, in which case it drops to 0. No command
// is sent either way.
TEST_F(ReconciliationTest, ALimitedSessionThePcUsedUpIsExhausted) {
    // The server saw the PC stop 25 minutes ago after 10 of its 30 minutes; the PC says its
    // time is over.
    struct Case {
        net::TClientState serverState;
        int remain, used;
        double startMinutesAgo, stoppedMinutesAgo;
        bool exhausted;
    } cases[] = {{csFree, 0, 5, 35, 25, true},
                 {csUnreachable, 0, 12, 35, 25, true},
                 // It stopped 2 minutes ago after 10: more is missing than the pause holds.
                 {csFree, 0, 5, 12, 2, true},
                 {csRunning, 0, 5, 10, 0, false},
                 {csFree, 3, 5, 35, 25, false},
                 {csFree, 0, 0, 35, 25, false}};
    for (const Case& k : cases) {
        SessionOwner o;
        TVornClient& c = addPc(o, QStringLiteral("PC-1"), k.serverState);
        c.setAccountType(net::atAnonLimited);
        c.setTotalTime(30);
        c.setStartTime(o.clockValue.now() - k.startMinutesAgo * Minute);
        if (k.stoppedMinutesAgo > 0)
            c.setLastTime(o.clockValue.now() - k.stoppedMinutesAgo * Minute);
        auto context = o.context();
        sessions::reconcile(c, report(csFree, net::atAnonLimited, k.remain, k.used), context);
        EXPECT_EQ(c.RemainMinutes(), k.exhausted ? 0 : 20)
            << int(k.serverState) << " " << k.remain << " " << k.used;
        EXPECT_TRUE(o.sent.isEmpty());
    }
}

// At exactly ten seconds the flag stays set, and one millisecond later a report clears it. Each of
// the two reports refreshes the panel once.
TEST_F(ReconciliationTest, TheTimeAddedFlagLastsTenSecondsAndEveryReportRefreshesThePanel) {
    TVornClient& c = addPc(owner, QStringLiteral("PC-1"), csRunning);
    c.setAccountType(net::atAnonymous);
    c.setTimeAdded(true);
    owner.clockValue.advanceSeconds(10);
    feed(c, report(csRunning));
    EXPECT_TRUE(c.TimeAdded());
    owner.clockValue.advanceMs(1);
    feed(c, report(csRunning));
    EXPECT_FALSE(c.TimeAdded());
    EXPECT_EQ(owner.count(QStringLiteral("panel")), 2);
}

} // namespace
