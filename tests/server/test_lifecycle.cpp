/*
 * Checks how the hub starts and stops. A start that cannot open its UDP port or its TCP listener
 * leaves the hub inactive. The flush timer fires only while the hub runs, and the status counters
 * begin at zero and wrap.
 */
#include "hub_fixture.h"

namespace lanora::test {
namespace {

using namespace net;

class LifecycleTest : public HubTest {};

TEST_F(LifecycleTest, ABusyPortStopsTheStartWithTheUdpText) {
    // Someone else holds the server's port (without address sharing).
    const int other = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(ServerPort);
    // The bind must succeed, so the port is really taken when SetActive runs.
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);

    int restored = 0;
    hub->hooks().restoreSessions = [&] { ++restored; };
    try {
        hub->SetActive(true);
        ADD_FAILURE() << "the start did not fail";
    } catch (const UdpError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("rz2: Can not activate socket"));
    }
    EXPECT_FALSE(hub->Active());
    // The session restore hook runs once even though the start then fails.
    EXPECT_EQ(restored, 1);

    // Once the port is free a second start really starts.
    close(other);
    hub->SetActive(true);
    EXPECT_TRUE(hub->Active());
    EXPECT_TRUE(hub->Udp().Active());
}

TEST_F(LifecycleTest, AListenerThatCannotStartStopsTheServerAgain) {
    int resets = 0;
    // A listener that reports failure makes SetActive undo the start: the UDP socket closes and
    // the reset hook runs once.
    hub->hooks().startTcpListener = [] { return false; };
    hub->hooks().resetTcpListener = [&] { ++resets; };
    hub->SetActive(true);
    EXPECT_FALSE(hub->Active());
    EXPECT_FALSE(hub->Udp().Active());
    EXPECT_EQ(resets, 1);
}

TEST_F(LifecycleTest, TheFlushTimerRunsOnlyWhileTheServerIs) {
    int flushes = 0;
    QObject::connect(hub.get(), &server::TVornClass::onFlushTime, [&] { ++flushes; });
    clock.advanceMs(60000);
    hub->serviceTimers();
    EXPECT_EQ(flushes, 0);

    hub->SetActive(true);
    // The flush period, counted from the start, is 50000 ms: 49999 ms give nothing, one more ms
    // fires it, and the next flush comes 50000 ms later.
    clock.advanceMs(49999);
    hub->serviceTimers();
    EXPECT_EQ(flushes, 0);
    clock.advanceMs(1);
    hub->serviceTimers();
    EXPECT_EQ(flushes, 1);
    clock.advanceMs(50000);
    hub->serviceTimers();
    EXPECT_EQ(flushes, 2);

    // Stopping closes the UDP socket and halts the flush timer with it.
    hub->SetActive(false);
    EXPECT_FALSE(hub->Udp().Active());
    clock.advanceMs(50000);
    hub->serviceTimers();
    EXPECT_EQ(flushes, 2);
}

TEST_F(LifecycleTest, TheServerStartsWithItsStatusFigures) {
    EXPECT_EQ(hub->StartTime(), clock.now());
    EXPECT_EQ(hub->UDPSent(), 0u);
    EXPECT_EQ(hub->UDPRecv(), 0u);
    EXPECT_TRUE(hub->CompressData());
    // 0xFFFFFFFF plus 2 is 2^32 + 1, which a 32-bit counter holds as 1.
    hub->addTCPRecv(0xFFFFFFFFu);
    hub->addTCPRecv(2);
    EXPECT_EQ(hub->TCPRecv(), 1u); // the counters wrap at 2^32
}

} // namespace
} // namespace lanora::test
