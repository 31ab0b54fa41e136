// The remote commands as they reach the PCs. Skips outside scripts/netns-run.
#include "hub_fixture.h"

#include "net/cafe_record.h"
#include "server/remote_control.h"
#include "server/tcp_channel.h"
#include "support/text.h"

#include <functional>

namespace lanora::test {
namespace {

using namespace net;
using server::RemoteControl;
using server::RemoteResult;
using sessions::TVornClient;
using enum net::TClientState;

class RemoteControlTest : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        // SetUp stops here when the base fixture skipped the test, so nothing is started.
        if (IsSkipped())
            return;
        start();
        deliver(report(s("IDLE"), cmPing, csFree), s("127.0.0.2"));
        deliver(report(s("BUSY"), cmPing, csRunning), s("127.0.0.3"));
        idle = client(s("IDLE"));
        busy = client(s("BUSY"));
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(idle && busy);
        // Drains whatever the two reports were answered with, so each test sees only its own
        // commands.
        for (auto& p : peers)
            p->received();
    }

    // What each PC received since the last look, decoded.
    std::array<QList<TClientData>, 2> received() {
        std::array<QList<TClientData>, 2> out;
        for (size_t i = 0; i < peers.size(); ++i)
            for (const QByteArray& bytes : peers[i]->received())
                out[i].append(decodeSent(bytes));
        return out;
    }

    // Declared before remote, which takes *tcp, so the members initialise in the order that
    // reference needs.
    std::unique_ptr<server::TcpChannel> tcp =
        std::make_unique<server::TcpChannel>(*hub, home.home());
    RemoteControl remote{*hub, *tcp, clock};
    TVornClient* idle = nullptr;
    TVornClient* busy = nullptr;
    // The peers' order matches received(): IDLE's address first, then BUSY's.
    std::array<std::unique_ptr<UdpPeer>, 2> peers{std::make_unique<UdpPeer>(s("127.0.0.2")),
                                                  std::make_unique<UdpPeer>(s("127.0.0.3"))};
};

TEST_F(RemoteControlTest, EachCommandToOnePcCarriesItsRecord) {
    // The server's TCP port is 712: captures are offered to 717, the viewers listen at +10/+11.
    changeSettings([](settings::ServerSettings& s) { s.TcpPort = 712; });
    struct Case {
        const char* name;
        std::function<RemoteResult(TVornClient&)> run;
        TCafeCommand command;
        std::function<void(const TClientData&)> check;
    };
    // Builds a check that the record's Data holds the given text; none checks for empty text.
    const auto text = [](const char* expected) {
        return [expected](const TClientData& d) { EXPECT_EQ(dataText(d.Info.Data), s(expected)); };
    };
    const auto none = [](const TClientData& d) { EXPECT_EQ(dataText(d.Info.Data), QString()); };
    const Case cases[] = {
        {"screen", [&](TVornClient& c) { return remote.CaptureScreen(c); }, cmScreen, text("717")},
        {"thumbnail", [&](TVornClient& c) { return remote.CaptureThumbnail(c); }, cmThumbnail,
         text("717")},
        {"apps", [&](TVornClient& c) { return remote.CaptureApplist(c); }, cmAppList, text("717")},
        {"software", [&](TVornClient& c) { return remote.CaptureSoftwareList(c); }, cmSoftwareList,
         text("717")},
        {"visited", [&](TVornClient& c) { return remote.CaptureVisited(c); }, cmVisited,
         text("717")},
        {"sockets", [&](TVornClient& c) { return remote.CaptureSocketInfo(c); }, cmSocketInfo,
         text("717")},
        {"restrictions", [&](TVornClient& c) { return remote.GetRestriction(c); }, cmGetRestriction,
         text("717")},
        {"clear visited", [&](TVornClient& c) { return remote.ClearVisitedWeb(c); },
         cmClearVisitedWeb, none},
        {"terminate all", [&](TVornClient& c) { return remote.TerminateAll(c); }, cmAppTerminateAll,
         none},
        {"get volume", [&](TVornClient& c) { return remote.RequestVolume(c); }, cmGetVolume, none},
        {"set volume", [&](TVornClient& c) { return remote.SetVolume(c, 30); }, cmSetVolume,
         [](const TClientData& d) { EXPECT_EQ(dataInt(d.Info.Data), 30); }},
        {"remote management", [&](TVornClient& c) { return remote.RFBRequest(c); }, cmPlugin,
         [](const TClientData& d) {
             // The remote management viewer port is TcpPort + 10, 722 here, and the plugin gets an
             // empty password.
             const TDllInfo dll = takePayload<TDllInfo>(d.Info.Data);
             EXPECT_EQ(dll.Name.text(), s("oremoteserver.dll"));
             EXPECT_EQ(dll.Port, 722);
             EXPECT_TRUE(dll.Pass.isEmpty());
         }},
        {"browse", [&](TVornClient& c) { return remote.BRRequest(c); }, cmPlugin,
         [](const TClientData& d) {
             // The browse plugin goes to TcpPort + 11, which is 723.
             EXPECT_EQ(takePayload<TDllInfo>(d.Info.Data).Name.text(), s("brserver.dll"));
             EXPECT_EQ(takePayload<TDllInfo>(d.Info.Data).Port, 723);
         }},
        {"usb on", [&](TVornClient& c) { return remote.USBProtected(c, 1, smSelected); },
         cmUSBProtect, text("1")},
        {"usb off", [&](TVornClient& c) { return remote.USBProtected(c, 0, smSelected); },
         cmUSBProtect, text("0")},
        {"usb low byte", [&](TVornClient& c) { return remote.USBProtected(c, 257, smSelected); },
         cmUSBProtect, text("1")},
        {"sysinfo", [&](TVornClient& c) { return remote.SendSysInfo(c, smSelected); }, cmSysInfo,
         text("712")},
        {"update", [&](TVornClient& c) { return remote.UpdateClient(c, smSelected); }, cmUpdate,
         text("712")},
        {"send file",
         [&](TVornClient& c) { return remote.SendFile(c, s("/srv/a.exe"), smSelected, true); },
         cmSendFile,
         [](const TClientData& d) {
             const TFileOffer offer = takePayload<TFileOffer>(d.Info.Data);
             EXPECT_EQ(offer.Port, 712);
             EXPECT_TRUE(offer.Run);
             EXPECT_EQ(offer.FileName.text(), s("/srv/a.exe"));
         }},
        {"close", [&](TVornClient& c) { return remote.CloseClient(c, smSelected); }, cmClose, none},
        {"reboot", [&](TVornClient& c) { return remote.Reboot(c, smSelected); }, cmReboot, none},
        {"logoff", [&](TVornClient& c) { return remote.Logoff(c, smSelected); }, cmLogOff, none},
        {"shutdown", [&](TVornClient& c) { return remote.ShutDown(c, smSelected); }, cmShutdown,
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call on BUSY sends exactly one record to it and none to IDLE, marked smSelected and
        // addressed to BUSY by host; USBProtected with 257 carries "1", so only its low byte (257
        // = 0x101) goes out.
        EXPECT_TRUE(c.run(*busy).sent);
        const auto got = received();
        EXPECT_TRUE(got[0].isEmpty());
        ASSERT_EQ(got[1].size(), 1);
        EXPECT_EQ(got[1][0].Command, c.command);
        EXPECT_EQ(got[1][0].Info.SendMode, smSelected);
        EXPECT_EQ(got[1][0].Info.Host.text(), s("BUSY"));
        c.check(got[1][0]);
    }
}

TEST_F(RemoteControlTest, GroupCommandsReachTheirGroupEachUnderItsOwnName) {
    // A group mode overrides the PC passed: smIdle with BUSY reaches only IDLE, under IDLE's own
    // host and with the mode kept.
    EXPECT_TRUE(remote.Reboot(*busy, smIdle).sent);
    auto got = received();
    ASSERT_EQ(got[0].size(), 1);
    EXPECT_TRUE(got[1].isEmpty());
    EXPECT_EQ(got[0][0].Info.Host.text(), s("IDLE"));
    EXPECT_EQ(got[0][0].Info.SendMode, smIdle);

    // smAll reaches both PCs, each copy carrying its recipient's host.
    EXPECT_TRUE(remote.ShutdownClients(smAll).sent);
    got = received();
    ASSERT_EQ(got[0].size(), 1);
    ASSERT_EQ(got[1].size(), 1);
    EXPECT_EQ(got[1][0].Command, cmShutdown);
    EXPECT_EQ(got[1][0].Info.Host.text(), s("BUSY"));

    // A group sender with smSelected and no PC reaches nobody.
    EXPECT_FALSE(remote.RunApp(nullptr, smSelected, s("notepad.exe"), {}).sent);
    got = received();
    EXPECT_TRUE(got[0].isEmpty() && got[1].isEmpty());
    // smOnline reaches only the running PC, and the parameter travels in the szParam field of the
    // TAppRun payload.
    EXPECT_TRUE(remote.RunApp(busy, smOnline, s("notepad.exe"), s("a.txt")).sent);
    got = received();
    ASSERT_EQ(got[1].size(), 1);
    EXPECT_EQ(got[1][0].Command, cmRun);
    EXPECT_EQ(takePayload<TAppRun>(got[1][0].Info.Data).szParam, s("a.txt"));
}

// expects() is true only for the kind of reply this desk asked for, from the PC it asked, within
// ReplyWindowMs of the request; ScreenCapture with smAll makes a thumbnail expected from every PC
// it reached.
TEST_F(RemoteControlTest, OnlyRepliesToThisDesksRecentRequestsAreFetched) {
    EXPECT_FALSE(remote.expects(*busy, tmScreen)); // a PC offering by itself
    ASSERT_TRUE(remote.CaptureScreen(*busy).sent);
    EXPECT_TRUE(remote.expects(*busy, tmScreen));
    EXPECT_FALSE(remote.expects(*busy, tmApplist));
    EXPECT_FALSE(remote.expects(*idle, tmScreen));
    ASSERT_TRUE(remote.ScreenCapture(smAll).sent); // the group's thumbnails
    EXPECT_TRUE(remote.expects(*idle, tmThumbail));
    // One ms past the window every pending request lapses.
    clock.advanceMs(RemoteControl::ReplyWindowMs + 1);
    EXPECT_FALSE(remote.expects(*busy, tmScreen));
    EXPECT_FALSE(remote.expects(*idle, tmThumbail));
    EXPECT_FALSE(remote.expects(*busy, tmWebCam)); // never asked for
}

// expectsViewer becomes true for a PC after RFBRequest or BRRequest to it, never for another PC,
// and lapses after ReplyWindowMs like the capture requests.
TEST_F(RemoteControlTest, AViewerAnswerCountsOnlyFromAPcAskedForItsViewer) {
    EXPECT_FALSE(remote.expectsViewer(*busy));
    ASSERT_TRUE(remote.RFBRequest(*busy).sent);
    EXPECT_TRUE(remote.expectsViewer(*busy));
    EXPECT_FALSE(remote.expectsViewer(*idle));
    ASSERT_TRUE(remote.BRRequest(*idle).sent);
    EXPECT_TRUE(remote.expectsViewer(*idle));
    clock.advanceMs(RemoteControl::ReplyWindowMs + 1);
    EXPECT_FALSE(remote.expectsViewer(*busy));
}

TEST_F(RemoteControlTest, SeventyHandlesGoInTwoRecordsInTheirOrder) {
    QList<quint32> handles;
    for (quint32 h = 1; h <= 70; ++h)
        handles << h * 10;
    // 70 handles do not fit one record: the first carries 61, the second the other 9, both in the
    // order given.
    EXPECT_TRUE(remote.TerminateApp(*busy, handles).sent);
    const auto got = received();
    ASSERT_EQ(got[1].size(), 2);
    EXPECT_EQ(takePayload<THandleList>(got[1][0].Info.Data).Handles, handles.mid(0, 61));
    EXPECT_EQ(takePayload<THandleList>(got[1][1].Info.Data).Handles, handles.mid(61));
}

TEST_F(RemoteControlTest, RefusalsSendNothingAndSayWhy) {
    // 254 ASCII letters plus é make exactly 255 bytes, the longest path accepted; one more
    // character gives 256 and is refused.
    const QString path255 = QString(254, QLatin1Char('a')) + s("é"); // one byte in Windows-1252
    struct Case {
        const char* name;
        std::function<RemoteResult()> run;
        QString refusal; // empty: sent
    };
    using namespace server::refusals;
    // A message of 1024 bytes passes and 1025 is refused. ForwardUrl takes only a web address with
    // a host. A path or parameter over 255 bytes, or one the code page cannot encode, is
    // PathTooLong. A freeze command without its password is refused, and AdminLogin goes only to a
    // free PC.
    const Case cases[] = {
        {"message of 1024 bytes",
         [&] { return remote.MessageSend(*busy, QString(1024, QLatin1Char('m')), smSelected); },
         {}},
        {"message of 1025 bytes",
         [&] { return remote.MessageSend(*busy, QString(1025, QLatin1Char('m')), smSelected); },
         MessageTooLong},
        {"web address",
         [&] { return remote.ForwardUrl(*busy, s("https://example.org/a?b=1"), smSelected); },
         {}},
        {"local file",
         [&] { return remote.ForwardUrl(*busy, s("file:///etc/passwd"), smSelected); }, UrlNotWeb},
        {"script", [&] { return remote.ForwardUrl(*busy, s("javascript:alert(1)"), smSelected); },
         UrlNotWeb},
        {"no host", [&] { return remote.ForwardUrl(*busy, s("http://"), smSelected); }, UrlNotWeb},
        {"program of 255 bytes", [&] { return remote.RunApp(busy, smSelected, path255, {}); }, {}},
        {"program of 256 bytes",
         [&] { return remote.RunApp(busy, smSelected, path255 + s("x"), {}); }, PathTooLong},
        {"parameter of 256 bytes",
         [&] { return remote.RunApp(busy, smSelected, s("a"), path255 + s("x")); }, PathTooLong},
        {"file path of 256 bytes",
         [&] { return remote.SendFile(*busy, path255 + s("x"), smSelected, false); }, PathTooLong},
        {"file path the code page cannot hold",
         [&] { return remote.SendFile(*busy, s("/srv/ğ.exe"), smSelected, false); }, PathTooLong},
        {"timefreeze without password", [&] { return remote.TimeFreeze(busy, true, smSelected); },
         s("You must set Timefreeze password from Settings.")},
        {"deepfreeze without password", [&] { return remote.DeepFreeze(busy, true, smSelected); },
         s("You must set Deepfreeze password from Settings.")},
        {"shadow defender without password",
         [&] { return remote.ShadowDefender(busy, false, smAll); },
         s("You must set Shadow Defender password from Settings.")},
        {"admin login on a PC in use", [&] { return remote.AdminLogin(*busy); }, NotIdle},
        {"admin login at the lock screen", [&] { return remote.AdminLogin(*idle); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RemoteResult result = c.run();
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_EQ(result.sent, c.refusal.isEmpty());
        const auto got = received();
        // A sent command here reaches exactly one PC, and a refused one reaches none.
        EXPECT_EQ(got[0].size() + got[1].size(), c.refusal.isEmpty() ? 1 : 0);
    }
}

TEST_F(RemoteControlTest, DiskProtectionCarriesTheFirstThirtyCharactersOfItsPassword) {
    changeSettings([](settings::ServerSettings& s) {
        s.TimeFreezePass = QString(40, QLatin1Char('p'));
        s.ShadowDefenderPass = s.TimeFreezePass;
        s.ShadowDirs.setLetters(QStringLiteral("CD"));
    });
    // The 40-character password is cut to its first 30 in WinUser, and ResInt2 carries the on/off
    // flag: 1 for on, 0 for off.
    EXPECT_TRUE(remote.TimeFreeze(busy, true, smSelected).sent);
    // With no PC and smAll, the Shadow Defender command reaches both PCs, its drive letters in a
    // TDirs payload.
    EXPECT_TRUE(remote.ShadowDefender(nullptr, false, smAll).sent);
    const auto got = received();
    // BUSY gets the TimeFreeze record first, then the Shadow Defender one, in call order.
    ASSERT_EQ(got[1].size(), 2);
    EXPECT_EQ(got[1][0].Command, cmTimeFreeze);
    EXPECT_EQ(got[1][0].Info.WinUser.text(), QString(30, QLatin1Char('p')));
    EXPECT_EQ(got[1][0].Info.ResInt2, 1);
    EXPECT_EQ(got[1][1].Command, cmShadow);
    EXPECT_EQ(got[1][1].Info.ResInt2, 0);
    EXPECT_EQ(takePayload<TDirs>(got[1][1].Info.Data).letters(), s("CD"));
    ASSERT_EQ(got[0].size(), 1); // the group reached the idle PC too
}

} // namespace
} // namespace lanora::test
