// One PC through every session state, driven by its reports and the front desk's operations.
#include "test_session_owner.h"

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::test;
using sessions::TVornClient;
using enum net::TClientState;
using enum sessions::TClientIcon;

namespace {

class SessionLifecycleTest : public ::testing::Test {
protected:
    SessionOwner owner;
    TVornClient* pc = nullptr;

    void SetUp() override {
        pc = owner.clients.Add(QStringLiteral("PC-1"));
        pc->setIp(QStringLiteral("10.0.0.2"));
        pc->setMacAddr(QStringLiteral("00-11-22-33-44-55"));
        pc->setVersion(QStringLiteral("4.1.0"));
    }
    // A datagram arrives, as the server takes it in.
    void feed(const net::TClientData& rec) {
        pc->restartNetstatTimer();
        auto context = owner.context();
        sessions::reconcile(*pc, rec, context);
    }
    void wait(double seconds) {
        owner.clockValue.advanceSeconds(seconds);
        pc->serviceTimers(owner.clockValue.tickMs());
    }
    // The commands sent since the last look.
    QList<net::TCafeCommand> sent() {
        const QList<net::TCafeCommand> out = owner.commands();
        owner.sent.clear();
        return out;
    }
    using Commands = QList<net::TCafeCommand>;
};

TEST_F(SessionLifecycleTest, EveryStateIsEnteredAndLeftAsTheSessionTableSays) {
    // Free: a new PC at its lock screen.
    feed(report(csFree));
    EXPECT_EQ(pc->Status(), csFree);
    EXPECT_EQ(pc->Icon(), icFree);

    // Login requested, then the front desk opens a session: Running.
    feed(report(csLoginPending));
    EXPECT_EQ(pc->Status(), csLoginPending);
    pc->setUser(QStringLiteral("Guest"));
    pc->setAccountType(net::atAnonymous);
    pc->Login(false);
    EXPECT_EQ(sent(), Commands{net::cmLogin});
    feed(report(csRunning, net::atAnonymous));
    EXPECT_EQ(pc->Status(), csRunning);
    EXPECT_EQ(pc->Icon(), icRunning);
    owner.clockValue.advanceSeconds(10 * 60);

    // Paused and back: the pause does not count.
    pc->Pause(net::pmPause);
    feed(report(csPaused, net::atAnonymous));
    EXPECT_EQ(pc->Status(), csPaused);
    owner.clockValue.advanceSeconds(5 * 60);
    pc->Pause(net::pmResume);
    feed(report(csRunning, net::atAnonymous));
    EXPECT_EQ(sent(), (Commands{net::cmPause, net::cmPause}));
    EXPECT_EQ(pc->Status(), csRunning);
    EXPECT_EQ(pc->UsedMinutes(), 10);

    // Held: the customer leaves the PC with the session open; the time stops.
    owner.clockValue.advanceSeconds(5 * 60);
    feed(report(csFree, net::atAnonymous, 0, 15));
    EXPECT_EQ(pc->Status(), csFree);
    EXPECT_EQ(pc->Icon(), icHeld);
    owner.clockValue.advanceSeconds(3 * 60);
    EXPECT_EQ(pc->UsedMinutes(), 15);

    // Re-login pending, then Running again two seconds later without the held time.
    pc->ReLogin(false);
    EXPECT_EQ(pc->Status(), csLoginPending);
    EXPECT_TRUE(sent().isEmpty());
    owner.clockValue.advanceSeconds(1);
    feed(report(csLoginPending, net::atAnonymous));
    wait(1);
    EXPECT_EQ(sent(), Commands{net::cmLogin});
    feed(report(csRunning, net::atAnonymous));
    EXPECT_EQ(pc->Status(), csRunning);
    EXPECT_EQ(pc->UsedMinutes(), 15);

    // Unreachable after 15 silent seconds; when the PC reports running again the gap counts.
    wait(15);
    EXPECT_EQ(pc->Status(), csUnreachable);
    EXPECT_EQ(pc->Icon(), icUnreachable);
    owner.clockValue.advanceSeconds(60);
    feed(report(csRunning, net::atAnonymous));
    EXPECT_EQ(pc->Status(), csRunning);
    EXPECT_EQ(pc->UsedMinutes(), 16);

    // Logged out at the desk: held at the lock screen, then paid: Free.
    pc->Logout(false);
    feed(report(csFree, net::atAnonymous, 0, 16));
    EXPECT_EQ(pc->Icon(), icHeld);
    pc->Paid();
    pc->Logout(true);
    EXPECT_EQ(sent(), (Commands{net::cmLogout, net::cmPayment}));
    EXPECT_EQ(pc->Icon(), icFree);
    feed(report(csFree));
    EXPECT_EQ(pc->Status(), csFree);
    EXPECT_EQ(pc->Icon(), icFree);
    EXPECT_TRUE(sent().isEmpty()) << "the PC is already free: the mark waits";

    // Owing: a member who pays afterwards leaves the PC with a price.
    pc->setUser(QStringLiteral("ali"));
    pc->setAccountType(net::atMember);
    pc->setPaymentType(net::ptPlayPay);
    pc->Login(false);
    EXPECT_FALSE(owner.marks.has(sessions::ChangeMarks::Payment, QStringLiteral("PC-1")));
    feed(report(csRunning, net::atMember, 0, 0, QStringLiteral("ali")));
    EXPECT_EQ(pc->Icon(), icMember);
    pc->setPrice(2);
    feed(report(csFree, net::atMember, 0, 3, QStringLiteral("ali")));
    EXPECT_EQ(pc->Status(), csFree);
    EXPECT_EQ(pc->Icon(), icOwed);
    pc->Paid();
    pc->Logout(true);
    // The price reached the running PC as soon as it was set.
    EXPECT_EQ(sent(), (Commands{net::cmLogin, net::cmOnline, net::cmPayment}));
    EXPECT_EQ(pc->Icon(), icFree);

    // Wake pending: a login on an unreachable PC wakes it and completes when it is back.
    wait(15);
    EXPECT_EQ(pc->Status(), csUnreachable);
    pc->setUser(QStringLiteral("Guest"));
    pc->setAccountType(net::atAnonymous);
    pc->Login(false);
    EXPECT_EQ(pc->Icon(), icLoginOrdered);
    EXPECT_EQ(owner.woken, QStringList{QStringLiteral("00-11-22-33-44-55")});
    feed(report(csFree));
    EXPECT_TRUE(sent().isEmpty());
    feed(report(csFree));
    EXPECT_EQ(sent(), Commands{net::cmLogin});
    feed(report(csRunning, net::atAnonymous));
    EXPECT_EQ(pc->Status(), csRunning);
    EXPECT_FALSE(pc->PostLogin());
}

TEST_F(SessionLifecycleTest, AServerRestartInTheMiddleOfASessionLosesNothing) {
    feed(report(csFree));
    pc->setUser(QStringLiteral("Guest"));
    pc->setAccountType(net::atAnonymous);
    pc->setHourPrice(3);
    pc->Login(false);
    feed(report(csRunning, net::atAnonymous));
    owner.clockValue.advanceSeconds(20 * 60);
    feed(report(csRunning, net::atAnonymous));
    wait(1); // a minute tick saves the session

    // A second server on the same store starts while the PC keeps running.
    SessionOwner restarted;
    restarted.clockValue.set(owner.clockValue.now());
    sessions::SessionStore store(owner.registry);
    ASSERT_EQ(store.restore(restarted.clients), 1);
    TVornClient& back = *restarted.clients.GetFromHost(QStringLiteral("PC-1"));
    EXPECT_EQ(back.Status(), csUnreachable);
    EXPECT_EQ(back.HourPrice(), 3.0);
    restarted.clockValue.advanceSeconds(2 * 60);
    auto context = restarted.context();
    sessions::reconcile(back, report(csRunning, net::atAnonymous), context);
    EXPECT_EQ(back.Status(), csRunning);
    EXPECT_EQ(back.UsedMinutes(), 22) << "the server's downtime counts as used";
}

} // namespace
