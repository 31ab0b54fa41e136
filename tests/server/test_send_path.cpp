#include "hub_fixture.h"

namespace lanora::test {
namespace {

using namespace net;
using enum net::TClientState;

class SendPathTest : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        if (IsSkipped())
            return;
        start();
        // Three PCs: one idle, one in use, one in the second in-use state, one paused.
        deliver(report(QStringLiteral("IDLE"), cmPing, csFree), QStringLiteral("127.0.0.2"));
        deliver(report(QStringLiteral("BUSY"), cmPing, csRunning), QStringLiteral("127.0.0.3"));
        deliver(report(QStringLiteral("BUSY2"), cmPing, csRunningVariant),
                QStringLiteral("127.0.0.4"));
        deliver(report(QStringLiteral("PAUSED"), cmPing, csPaused), QStringLiteral("127.0.0.5"));
        // Drains the replies to the four reports so each test counts only its own sends.
        for (auto& p : peers)
            p->received(); // whatever the reports were answered with
    }

    TClientData message(TSendMode mode) {
        TClientData rec;
        rec.Command = cmMessage;
        rec.Info.SendMode = mode;
        // The record carries the text hello, which every copy must bring back in Data.
        EXPECT_TRUE(putDataText(rec.Info.Data, QStringLiteral("hello")));
        return rec;
    }

    std::array<std::unique_ptr<UdpPeer>, 4> peers{
        std::make_unique<UdpPeer>(QStringLiteral("127.0.0.2")),
        std::make_unique<UdpPeer>(QStringLiteral("127.0.0.3")),
        std::make_unique<UdpPeer>(QStringLiteral("127.0.0.4")),
        std::make_unique<UdpPeer>(QStringLiteral("127.0.0.5")),
    };
};

TEST_F(SendPathTest, SendModesAddressTheirClientsEachUnderItsOwnName) {
    struct Case {
        TSendMode mode;
        QString ip;
        std::array<bool, 4> reached; // IDLE, BUSY, BUSY2, PAUSED
    };
    // smSelected goes to the one client at the given address, and to none for an unknown one.
    // smIdle reaches only the free PC, and smOnline both running states but not the paused PC.
    // smServer and an out-of-range mode 9 reach nobody.
    const Case cases[] = {
        {smSelected, QStringLiteral("127.0.0.3"), {false, true, false, false}},
        {smSelected, QStringLiteral("127.0.0.9"), {false, false, false, false}},
        {smAll, {}, {true, true, true, true}},
        {smIdle, {}, {true, false, false, false}},
        {smOnline, {}, {false, true, true, false}},
        {smServer, {}, {false, false, false, false}},
        {TSendMode(9), {}, {false, false, false, false}},
    };
    const QString hosts[] = {QStringLiteral("IDLE"), QStringLiteral("BUSY"),
                             QStringLiteral("BUSY2"), QStringLiteral("PAUSED")};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " " << c.ip.toStdString());
        const bool anyExpected =
            std::find(c.reached.begin(), c.reached.end(), true) != c.reached.end();
        // SendData returns true exactly when at least one PC was reached.
        EXPECT_EQ(hub->SendData(message(c.mode), c.ip), anyExpected);
        for (int i = 0; i < 4; ++i) {
            const QList<QByteArray> got = peers[size_t(i)]->received();
            ASSERT_EQ(got.size(), c.reached[size_t(i)] ? 1 : 0) << hosts[i].toStdString();
            if (got.isEmpty())
                continue;
            const TClientData sent = decodeSent(got[0]);
            EXPECT_EQ(sent.Command, cmMessage);
            // Each copy carries its recipient's host, not one shared name.
            EXPECT_EQ(sent.Info.Host.text(), hosts[i]);
            EXPECT_EQ(sent.Key.text(), settings::DefaultKey);
            EXPECT_EQ(sent.Info.Version.text(), QStringLiteral("4.1.16"));
            EXPECT_EQ(sent.Info.Protocol, 1946u);
            EXPECT_EQ(dataText(sent.Info.Data), QStringLiteral("hello"));
        }
    }
}

TEST_F(SendPathTest, TheLogoutRuleGoesToEveryPcAsTheSettingStands) {
    for (const bool terminate : {true, false}) {
        settings::ServerSettings changed = hub->settings();
        changed.TerminateOnClose = terminate;
        hub->setSettings(changed);
        // UpdateTerminate sends cmUpdateTerminate to every known PC, with ResInt2 1 when
        // TerminateOnClose is set and 0 when not.
        hub->UpdateTerminate();
        for (auto& peer : peers) {
            const QList<QByteArray> got = peer->received();
            ASSERT_EQ(got.size(), 1);
            const TClientData sent = decodeSent(got[0]);
            EXPECT_EQ(sent.Command, cmUpdateTerminate);
            EXPECT_EQ(sent.Info.ResInt2, terminate ? 1 : 0);
        }
    }
}

TEST_F(SendPathTest, NothingAddressedLeavesTheByteCountAlone) {
    // IDLE now reports running, so no PC is free and smIdle reaches nobody.
    deliver(report(QStringLiteral("IDLE"), cmPing, csRunning), QStringLiteral("127.0.0.2"));
    const quint32 before = hub->UDPSent();
    EXPECT_FALSE(hub->SendData(message(smIdle)));
    EXPECT_EQ(hub->UDPSent(), before);

    EXPECT_TRUE(hub->SendData(message(smSelected), QStringLiteral("127.0.0.2")));
    const QList<QByteArray> got = peers[0]->received();
    ASSERT_EQ(got.size(), 1);
    // UDPSent grows by the bytes put on the wire, and the last-sent command and host follow the
    // send.
    EXPECT_EQ(hub->UDPSent(), before + quint32(got[0].size()));
    EXPECT_EQ(hub->LastSent(), cmMessage);
    EXPECT_EQ(hub->LastClientSnd(), QStringLiteral("IDLE"));
}

TEST_F(SendPathTest, CompressionFollowsTheClientVersionAndTheSetting) {
    struct Case {
        QString version;
        bool compressData;
        bool compressed;
    };
    // Versions are compared as text: below "2.1.28 se" a record is always compressed, at or above
    // it only when CompressData is on; "10.0" sorts below because '1' precedes '2'.
    const Case cases[] = {
        {QStringLiteral("2.1.27"), false, true},
        {QStringLiteral("10.0"), false, true}, // text comparison: below "2.1.28 se"
        {QStringLiteral("2.1.28 se"), false, false},
        {QStringLiteral("4.0.40"), false, false},
        {QStringLiteral("4.0.40"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        deliver(report(QStringLiteral("IDLE"), cmPing, csFree, c.version),
                QStringLiteral("127.0.0.2"));
        peers[0]->received();
        hub->setCompressData(c.compressData);
        ASSERT_TRUE(hub->SendData(message(smSelected), QStringLiteral("127.0.0.2")));
        const QList<QByteArray> got = peers[0]->received();
        ASSERT_EQ(got.size(), 1);
        // A compressed record is told apart by its size differing from RecordSize.
        EXPECT_EQ(got[0].size() != TClientData::RecordSize, c.compressed);
        EXPECT_EQ(decodeSent(got[0]).Command, cmMessage);
    }
}

TEST_F(SendPathTest, SelectedPingNeedsAKnownAddress) {
    TClientData ping;
    ping.Command = cmPing;
    ping.Info.SendMode = smSelected;
    // A selected ping to an address no client holds sends nothing and returns false.
    EXPECT_FALSE(hub->SendData(ping, QStringLiteral("127.0.0.9")));

    EXPECT_TRUE(hub->SendData(ping, QStringLiteral("127.0.0.3")));
    const QList<QByteArray> got = peers[1]->received();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(decodeSent(got[0]).Info.Host.text(), QStringLiteral("BUSY"));
    EXPECT_EQ(hub->LastClientSnd(), QStringLiteral("BUSY"));
}

// The multicast ping goes out whatever the list holds, always compressed, and is not
// counted as sent bytes.
class MulticastPingTest : public HubTest {};

TEST_F(MulticastPingTest, PingToAllGoesToTheGroupWithAnEmptyList) {
    // The peer joins the group address, so it sees what the hub sends there.
    UdpPeer group(Group, true);
    start(); // starting pings the network twice
    EXPECT_EQ(commandsOf(group.received()), (QList<TCafeCommand>{cmPing, cmPing}));

    hub->setCompressData(false);
    TClientData ping;
    ping.Command = cmPing;
    ping.Info.SendMode = smAll;
    ASSERT_EQ(hub->VornClients().Count(), 0);
    EXPECT_TRUE(hub->SendData(ping));
    const QList<QByteArray> got = group.received();
    ASSERT_EQ(got.size(), 1);
    EXPECT_NE(got[0].size(), TClientData::RecordSize);
    EXPECT_EQ(decodeSent(got[0]).Command, cmPing);
    EXPECT_EQ(hub->UDPSent(), 0u);
    EXPECT_EQ(hub->LastClientSnd(), QStringLiteral("NA"));
}

} // namespace
} // namespace lanora::test
