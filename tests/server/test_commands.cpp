#include "hub_fixture.h"

#include "platform/version.h"

namespace lanora::test {
namespace {

using namespace net;
using enum net::TClientState;

const QString PcIp = QStringLiteral("127.0.0.2");
const QString Pc = QStringLiteral("PC1");

class CommandsTest : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        if (IsSkipped())
            return;
        start();
        deliver(report(Pc, cmPing, csFree), PcIp);
        peer.received();
    }

    TClientData pingWithForeground(TClientState status, const QString& fileName,
                                   const QString& version = QStringLiteral("4.1.0")) {
        TClientData rec = report(Pc, cmPing, status, version);
        TPingReport ping;
        ping.App.FileName = ShortString<50>::fromText(fileName);
        ping.App.Text = ShortString<255>::fromUtf8(QStringLiteral("Window"));
        ping.OS = ShortString<255>::fromText(QStringLiteral("Windows 10"));
        putPayload(rec.Info.Data, ping);
        return rec;
    }

    UdpPeer peer{PcIp};
};

TEST_F(CommandsTest, TheClientProgramInFrontOfAnIdlePcIsClosed) {
    struct Case {
        TClientState status;
        QString fileName;
        QString version;
        bool terminated;
        QString kept; // the running application the server then holds
    };
    const Case cases[] = {
        {csFree, QStringLiteral("orvclient.exe"), QStringLiteral("4.1.0"), true,
         QStringLiteral("NA")},
        {csFree, QStringLiteral("OrvClient.EXE"), QStringLiteral("4.1.0"), true,
         QStringLiteral("NA")},
        {csFree, QStringLiteral("orvclient.exe"), QStringLiteral("1.1.20"), true,
         QStringLiteral("NA")},
        {csFree, QStringLiteral("notepad.exe"), QStringLiteral("4.1.0"), false,
         QStringLiteral("NA")},
        {csRunning, QStringLiteral("orvclient.exe"), QStringLiteral("4.1.0"), false,
         QStringLiteral("orvclient.exe")},
        {csPaused, QStringLiteral("orvclient.exe"), QStringLiteral("4.1.0"), false,
         QStringLiteral("NA")},
        // Too old to report its foreground window at all.
        {csFree, QStringLiteral("orvclient.exe"), QStringLiteral("1.1.14"), false,
         QStringLiteral("NA")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.status) << " " << c.fileName.toStdString() << " "
                                        << c.version.toStdString());
        TClientData rec = pingWithForeground(c.status, c.fileName, c.version);
        if (platform::versionBelow(c.version, QStringLiteral("1.2"))) {
            TRunningApp app;
            app.FileName = ShortString<50>::fromText(c.fileName);
            putPayload(rec.Info.Data, app);
        }
        deliver(rec, PcIp);
        const QList<TCafeCommand> sent = commandsOf(peer.received());
        EXPECT_EQ(sent.contains(cmTerminateActive), c.terminated);
        EXPECT_EQ(client(Pc)->RunningApp().FileName.text(), c.kept);
    }
}

TEST_F(CommandsTest, AWindowChangeForcesTheViewUpdate) {
    QList<bool> updates; // the force flag of each update
    QObject::connect(hub.get(), &server::TVornClass::onUpdate,
                     [&](sessions::TVornClient*, bool force) { updates.append(force); });
    deliver(pingWithForeground(csRunning, QStringLiteral("game.exe")), PcIp);
    ASSERT_GE(updates.size(), 2);
    EXPECT_TRUE(updates.at(0)); // the window changed
    EXPECT_TRUE(updates.at(1)); // and the OS was first seen
    updates.clear();
    deliver(pingWithForeground(csRunning, QStringLiteral("GAME.EXE")), PcIp);
    ASSERT_GE(updates.size(), 2);
    EXPECT_FALSE(updates.at(0)); // file names are compared lower-cased
    EXPECT_FALSE(updates.at(1));
    EXPECT_EQ(client(Pc)->OS(), QStringLiteral("Windows 10"));
}

TEST_F(CommandsTest, TheBandwidthWarningGoesOutOncePerLogin) {
    changeSettings([](settings::ServerSettings& s) {
        s.BWEnabled = true;
        s.BWDownload = 100;
        s.BWUpload = 0;
        s.WarnServer = true;
        s.WarnClient = true;
    });
    int warned = 0;
    QObject::connect(hub.get(), &server::TVornClass::onBwWarn, [&] { ++warned; });
    auto online = [&](quint32 received) {
        TClientData rec = report(Pc, cmOnline, csRunning);
        putTraffic(rec.Info.Data, {received, 0});
        deliver(rec, PcIp);
        QList<TClientData> out;
        for (const QByteArray& d : peer.received())
            out.append(decodeSent(d));
        return out;
    };
    auto messages = [](const QList<TClientData>& sent) {
        return std::count_if(sent.begin(), sent.end(),
                             [](const TClientData& r) { return r.Command == cmMessage; });
    };

    EXPECT_EQ(messages(online(79)), 0);
    EXPECT_EQ(warned, 0);
    const QList<TClientData> first = online(80);
    ASSERT_EQ(messages(first), 1);
    EXPECT_EQ(warned, 1);
    const auto message = std::find_if(first.begin(), first.end(),
                                      [](const TClientData& r) { return r.Command == cmMessage; });
    EXPECT_EQ(dataText(message->Info.Data), hub->settings().ClnBWMsg);
    EXPECT_EQ(messages(online(90)), 0);
    EXPECT_EQ(warned, 1);

    // The next login report arms the warning again. The count times 100 is formed in 64
    // bits: in 32 bits this one would wrap to 4 and read as 0%.
    deliver(report(Pc, cmLogin, csRunning), PcIp);
    peer.received();
    EXPECT_EQ(messages(online(42949673u)), 1);
    EXPECT_EQ(warned, 2);
}

TEST_F(CommandsTest, ATrafficReportIsAnsweredWithTheCost) {
    client(Pc)->setCafeteria(2.5);
    TClientData rec = report(Pc, cmOnline, csRunning);
    putTraffic(rec.Info.Data, {1234, 567});
    deliver(rec, PcIp);
    EXPECT_EQ(client(Pc)->BytesReceived(), 1234u);
    EXPECT_EQ(client(Pc)->BytesSent(), 567u);
    const QList<QByteArray> sent = peer.received();
    ASSERT_EQ(sent.size(), 1);
    const TClientData answer = decodeSent(sent[0]);
    EXPECT_EQ(answer.Command, cmOnline);
    EXPECT_DOUBLE_EQ(onlineCost(answer.Info.Data), client(Pc)->Price() + 2.5);
}

TEST_F(CommandsTest, CaptureOffersStartADownloadOfTheirKind) {
    struct Offer {
        TCafeCommand command;
        TThreadMode mode;
    };
    const Offer offers[] = {
        {cmScreen, tmScreen},
        {cmAppList, tmApplist},
        {cmGetRestriction, tmRestrictions},
        {cmThumbail, tmThumbail},
        {cmVisited, tmVisited},
        {cmSocketInfo, tmPortInfo},
        {cmSoftwareList, tmSoftwareList},
        {cmWebCamReq, tmWebCam},
        {cmThumbnail, tmThumbnail},
        {cmDirList, tmDir},
    };
    struct Started {
        QString host;
        int port;
        TThreadMode mode;
    };
    QList<Started> started;
    hub->hooks().startDownload = [&](sessions::TVornClient& c, int port, TThreadMode mode) {
        started.append({c.Host(), port, mode});
    };
    for (const Offer& o : offers) {
        SCOPED_TRACE(int(o.command));
        for (int value : {0, 2, 1}) {
            TClientData rec = report(Pc, o.command);
            putPayload(rec.Info.Data, TTransferOffer{4711, value});
            deliver(rec, PcIp);
        }
        ASSERT_EQ(started.size(), 1); // only the offer whose value is 1
        EXPECT_EQ(started[0].host, Pc);
        EXPECT_EQ(started[0].port, 4711);
        EXPECT_EQ(started[0].mode, o.mode);
        started.clear();
    }
}

TEST_F(CommandsTest, OptionsAndCurrencyAreSentOnlyWhenTheClientDiffers) {
    for (const bool usbPricing : {false, true}) {
        SCOPED_TRACE(usbPricing);
        changeSettings([&](settings::ServerSettings& s) {
            s.USBPricing = usbPricing;
            s.NoCost = true;
        });
        // A PC that shows none of the options is told them ...
        deliver(report(Pc, cmPing2), PcIp);
        QList<QByteArray> sent = peer.received();
        ASSERT_EQ(sent.size(), 1);
        const TClientData options = decodeSent(sent[0]);
        EXPECT_EQ(options.Command, cmPing2);
        EXPECT_EQ(takePayload<TClientOptions>(options.Info.Data), hub->clientOptions());
        // ... and once it echoes them, the check is satisfied.
        TClientData echo = report(Pc, cmPing2);
        echo.Info.Data = options.Info.Data;
        deliver(echo, PcIp);
        EXPECT_TRUE(peer.received().isEmpty());
    }

    TClientData other = report(Pc, cmCurrency);
    TCurrencyInfo euro = hub->Currency();
    euro.Symbol = euro.Symbol + QStringLiteral("x");
    putPayload(other.Info.Data, euro);
    deliver(other, PcIp);
    QList<QByteArray> sent = peer.received();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(takePayload<TCurrencyInfo>(decodeSent(sent[0]).Info.Data), hub->Currency());
    TClientData same = report(Pc, cmCurrency);
    putPayload(same.Info.Data, hub->Currency());
    deliver(same, PcIp);
    EXPECT_TRUE(peer.received().isEmpty());
}

TEST_F(CommandsTest, ALoginRequestWaitsOnlyWhenSomeoneListens) {
    deliver(report(Pc, cmLoginRequest, csFree), PcIp);
    EXPECT_EQ(client(Pc)->Status(), csFree);

    int requests = 0;
    QObject::connect(hub.get(), &server::TVornClass::onLoginRequest, [&] { ++requests; });
    deliver(report(Pc, cmLoginRequest, csFree), PcIp);
    EXPECT_EQ(client(Pc)->Status(), csLoginPending);
    EXPECT_EQ(requests, 1);
}

TEST_F(CommandsTest, ARunOfLogoutRequestsIsHandledOnce) {
    int requests = 0;
    QObject::connect(hub.get(), &server::TVornClass::onLogoutRequest, [&] { ++requests; });
    client(Pc)->setCafeteria(3);
    deliver(report(Pc, cmLogoutRequest, csRunning), PcIp);
    deliver(report(Pc, cmLogoutRequest, csRunning), PcIp);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(client(Pc)->Cafeteria(), 0.0);
    deliver(report(Pc, cmPing, csRunning), PcIp);
    deliver(report(Pc, cmLogoutRequest, csRunning), PcIp);
    EXPECT_EQ(requests, 2);
    deliver(report(Pc, cmPing, csFree), PcIp);
    deliver(report(Pc, cmLogoutRequest, csFree), PcIp); // an idle PC has nothing to log out
    EXPECT_EQ(requests, 2);
}

TEST_F(CommandsTest, CommandsWithoutAHandlingOfTheirOwnAreUnknown) {
    QList<int> unknown;
    QObject::connect(hub.get(), &server::TVornClass::unknownCommand,
                     [&](sessions::TVornClient*, int cmd) { unknown.append(cmd); });
    for (TCafeCommand c : {cmMessage, cmStatus, cmReserved, TCafeCommand(200)})
        deliver(report(Pc, c), PcIp);
    deliver(report(Pc, cmWeb), PcIp);
    deliver(report(Pc, cmPing), PcIp);
    ASSERT_EQ(unknown.size(), 4);
    EXPECT_EQ(unknown.at(3), 200);
}

} // namespace
} // namespace lanora::test
