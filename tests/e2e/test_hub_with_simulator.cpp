// The server runtime and the client simulator in one event loop, over real sockets on
// loopback. The server runs on a manual clock, so silence is a matter of moving the clock, not
// of waiting. Opens sockets: runs only inside scripts/netns-run.
#include "server_room.h"

#include "clientsim/client_simulator.h"
#include "desk/server_runtime.h"
#include "net/commands.h"
#include "sessions/pricing.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <QSet>

#include <memory>

namespace lanora::e2e {
namespace {

using clientsim::ClientSimulator;
using clientsim::SimulatedPc;
using sessions::TVornClient;
using enum net::TClientState;

constexpr int PcCount = 5;
constexpr int WaitMs = 10000;

class HubWithSimulator : public ServerRoom {
protected:
    void SetUp() override {
        ServerRoom::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The PCs speak only when spoken to or told to, so every datagram is one the test chose.
        QString error;
        const auto line = clientsim::parseCommandLine(
            simulatorArguments(PcCount, 0) << QStringLiteral("--seed") << QStringLiteral("7"),
            &error);
        ASSERT_TRUE(line.has_value()) << qPrintable(error);
        sim_ = std::make_unique<ClientSimulator>(line->options);
    }

    void TearDown() override {
        runtime_.reset();
        if (sim_)
            sim_->stop();
    }

    // The server starts after the PCs are up, as a front desk switched on in a busy café.
    void startBoth() {
        sim_->start();
        desk::RuntimeOptions options;
        options.home = home_.root();
        options.settingAssignments = roomSettings();
        runtime_ = std::make_unique<desk::ServerRuntime>(options, clock_);
        ASSERT_TRUE(runtime_->start()) << qPrintable(runtime_->error());
        QObject::connect(&hub(), &server::TVornClass::onUpdatePanel, &hub(),
                         [this](TVornClient* client) { heardFrom_.insert(client->Host()); });
    }

    server::TVornClass& hub() { return runtime_->hub(); }
    TVornClient* clientOf(int index) {
        return hub().VornClients().GetFromHost(sim_->pc(index).host());
    }

    QSet<QString> liveHosts() const {
        QSet<QString> hosts;
        for (int i = 0; i < sim_->count(); ++i)
            if (!sim_->pc(i).isSilent())
                hosts.insert(sim_->pc(i).host());
        return hosts;
    }

    // One multicast ping, and the event loop runs until every PC that is switched on has
    // answered and the server has taken the answer over.
    bool pingRound() {
        heardFrom_.clear();
        hub().PingRequest();
        const QSet<QString> expected = liveHosts();
        return sim_->waitUntil([&] { return heardFrom_.contains(expected); }, WaitMs);
    }

    test::ManualClock clock_{platform::SystemClock().now()};
    std::unique_ptr<ClientSimulator> sim_;
    std::unique_ptr<desk::ServerRuntime> runtime_;
    QSet<QString> heardFrom_;
};

TEST_F(HubWithSimulator, GroupPingListsEveryPcThatIsSwitchedOn) {
    constexpr int Off = 3;
    sim_->startSession(1);
    sim_->startSession(2, true);
    sim_->pc(Off).goSilent();
    startBoth();

    // Nothing but the server's group pings makes these PCs speak.
    ASSERT_TRUE(sim_->waitUntil([&] { return hub().VornClients().Count() == PcCount - 1; }, WaitMs))
        << "listed " << hub().VornClients().Count();
    ASSERT_TRUE(pingRound());

    EXPECT_EQ(hub().VornClients().Count(), PcCount - 1);
    EXPECT_EQ(clientOf(Off), nullptr);
    for (int i = 0; i < PcCount; ++i) {
        if (i == Off)
            continue;
        SCOPED_TRACE(sim_->pc(i).host().toStdString());
        const SimulatedPc& pc = sim_->pc(i);
        const TVornClient* client = clientOf(i);
        ASSERT_NE(client, nullptr);
        EXPECT_GE(pc.inbox().count(net::cmPing), 1);
        EXPECT_EQ(client->Ip(), pc.address().toString());
        EXPECT_EQ(client->MacAddr(), pc.identity().mac);
        EXPECT_EQ(client->Version(), pc.identity().version);
        EXPECT_EQ(client->Status(), pc.state().status);
    }
    // Running, paused and idle PCs are told apart.
    EXPECT_EQ(clientOf(0)->Status(), csFree);
    EXPECT_EQ(clientOf(1)->Status(), csRunning);
    EXPECT_EQ(clientOf(2)->Status(), csPaused);
    EXPECT_EQ(hub().VornClients().UnreachableCount(), 0);
}

TEST_F(HubWithSimulator, SilentPcTurnsUnreachableAndComesBackWithItsReportedState) {
    constexpr int Quiet = 2;
    sim_->startSession(Quiet);
    startBoth();
    ASSERT_TRUE(sim_->waitUntil([&] { return hub().VornClients().Count() == PcCount; }, WaitMs));

    QStringList wentUnreachable;
    QObject::connect(&hub(), &server::TVornClass::onStatus, &hub(),
                     [&](TVornClient* client, net::TClientState) {
                         if (client->Status() == csUnreachable)
                             wentUnreachable << client->Host();
                     });

    sim_->pc(Quiet).goSilent();
    ASSERT_TRUE(pingRound());
    // The others keep answering; the quiet PC's last word is getting old.
    clock_.advanceSeconds(14);
    ASSERT_TRUE(pingRound());
    hub().serviceTimers();
    EXPECT_EQ(clientOf(Quiet)->Status(), csRunning) << "unreachable before 15 s of silence";

    clock_.advanceSeconds(2);
    hub().serviceTimers();
    EXPECT_EQ(clientOf(Quiet)->Status(), csUnreachable);
    EXPECT_EQ(wentUnreachable, QStringList{sim_->pc(Quiet).host()});
    EXPECT_EQ(hub().VornClients().UnreachableCount(), 1);
    EXPECT_EQ(hub().VornClients().Count(), PcCount);

    // Its next datagram brings back what it reports: the session still running.
    sim_->pc(Quiet).comeBack();
    ASSERT_TRUE(sim_->pc(Quiet).sendPing());
    ASSERT_TRUE(
        sim_->waitUntil([&] { return clientOf(Quiet)->Status() != csUnreachable; }, WaitMs));
    EXPECT_EQ(clientOf(Quiet)->Status(), csRunning);
    EXPECT_EQ(hub().VornClients().UnreachableCount(), 0);

    // And it falls again after another silence of its own, timed from that datagram.
    sim_->pc(Quiet).goSilent();
    clock_.advanceSeconds(16);
    ASSERT_TRUE(pingRound());
    hub().serviceTimers();
    EXPECT_EQ(wentUnreachable.count(sim_->pc(Quiet).host()), 2);
    EXPECT_EQ(wentUnreachable.size(), 2);
}

TEST_F(HubWithSimulator, TrafficReportIsAnsweredWithEachPcsOwnCost) {
    startBoth();
    ASSERT_TRUE(sim_->waitUntil([&] { return hub().VornClients().Count() == PcCount; }, WaitMs));

    // What the front desk holds against each PC: a cafeteria bill of its own, or nothing.
    const double cafeteria[] = {2.75, 0, 1.5, 0.25};
    for (int i = 0; i < 4; ++i)
        clientOf(i)->setCafeteria(cafeteria[i]);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(sim_->pc(i).sendOnline());
    ASSERT_TRUE(sim_->waitUntil(
        [&] {
            for (int i = 0; i < 4; ++i)
                if (sim_->pc(i).inbox().count(net::cmOnline) == 0)
                    return false;
            return true;
        },
        WaitMs));

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TVornClient& client = *clientOf(i);
        const double cost = sim_->pc(i).state().cost;
        EXPECT_EQ(sim_->pc(i).inbox().count(net::cmOnline), 1);
        EXPECT_DOUBLE_EQ(cost, sessions::SessionCost(client));
        EXPECT_DOUBLE_EQ(cost, client.Price() + cafeteria[i]);
        // The report itself was taken over.
        EXPECT_EQ(client.BytesReceived(), sim_->pc(i).bytesReceived());
        EXPECT_EQ(client.BytesSent(), sim_->pc(i).bytesSent());
    }
    // A PC that reported nothing was told nothing.
    EXPECT_EQ(sim_->pc(4).inbox().count(net::cmOnline), 0);
}

} // namespace
} // namespace lanora::e2e
