// The window's remote commands as they reach the PCs. Opens the server's sockets: skips
// outside scripts/netns-run.
#include "desk/server_runtime.h"
#include "desk/wake_up.h"
#include "desk_window_fixture.h"
#include "net/cafe_record.h"
#include "net/client_data.h"
#include "net/payloads.h"
#include "operators/cashier.h"
#include "platform/ansi.h"
#include "support/files.h"
#include "support/program_file.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/desk_commands.h"
#include "ui/main_window.h"
#include "ui/remote/countdown_bar.h"
#include "ui/remote/duration_dialog.h"
#include "ui/remote/message_dialog.h"
#include "ui/remote/remote_desk_commands.h"
#include "ui/remote/reply_windows.h"
#include "ui/remote/send_bat_dialog.h"
#include "ui/remote/send_command_dialog.h"
#include "ui/remote/url_dialog.h"
#include "ui/remote/wakeup_clients_dialog.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QSqlRecord>
#include <QStatusBar>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::ui;
using desk::RemoteChoice;
using enum desk::ClientAction;
using enum net::TClientState;
using lanora::test::s;
using sessions::TVornClient;

namespace {

// Records what the commands open before they ask.
class RecordingReplies final : public ReplyWindows {
public:
    void openThumbnails(net::TSendMode mode) override {
        opened << QStringLiteral("thumbnails %1").arg(int(mode));
    }
    void openSystemInfo() override { opened << QStringLiteral("system info"); }
    void openVolume(TVornClient& pc) override { opened << QStringLiteral("volume ") + pc.Host(); }
    QStringList opened;
};

// What a PC received: the record and the PC it reached.
struct Received {
    QString at; // the PC's host
    net::TClientData record;
};

class RemoteDeskCommandsTest : public DeskWindowTest {
protected:
    void SetUp() override {
        DeskWindowTest::SetUp();
        if (!started())
            return;
        const quint16 port = quint16(runtime->hub().settings().RemotePort);
        for (const auto& [host, ip, state] :
             {std::tuple{"IDLE", "127.0.0.2", csFree}, {"BUSY", "127.0.0.3", csRunning}}) {
            TVornClient& c = *runtime->hub().VornClients().Add(s(host));
            c.setIp(s(ip));
            c.setVersion(s("4.1.16"));
            c.setStatus(state);
            auto socket = std::make_unique<QUdpSocket>();
            ASSERT_TRUE(socket->bind(QHostAddress(s(ip)), port));
            sockets.emplace_back(s(host), std::move(socket));
        }
        idle = runtime->hub().VornClients().GetFromHost(s("IDLE"));
        busy = runtime->hub().VornClients().GetFromHost(s("BUSY"));
        sentSince();
    }

    // Everything the PCs received since the last look, waiting for `count` datagrams at most.
    // The send path sends at once: what went out is there when a command returns.
    QList<Received> received(int count = 0) {
        QList<Received> out;
        const QDeadlineTimer guard(5000);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            for (auto& [host, socket] : sockets)
                while (socket->hasPendingDatagrams())
                    if (const auto record = net::readDatagram(socket->receiveDatagram().data());
                        record && record->Command != net::cmPing) // the desk's own rounds
                        out.append({host, *record});
        } while (out.size() < count && !guard.hasExpired());
        return out;
    }
    // One datagram reached `host`, and nothing else reached the PCs.
    net::TClientData only(const char* host) {
        QList<Received> got = received(1);
        got += received();
        EXPECT_EQ(got.size(), 1);
        if (got.isEmpty())
            return {};
        EXPECT_EQ(got.front().at, s(host));
        return got.front().record;
    }
    // The bytes the send path sent since the last look.
    quint32 sentSince() {
        const quint32 now = runtime->hub().UDPSent();
        const quint32 since = now - sent;
        sent = now;
        return since;
    }
    void forget() {
        received();
        sentSince();
        asked.clear();
        said.clear();
        dialogs.clear();
    }
    QStringList logged(const char* type) {
        QStringList out;
        for (const QSqlRecord& r : runtime->database().rows(
                 s("select DDesc from Logging where DType = '%1'").arg(QLatin1String(type))))
            out << r.value(0).toString();
        return out;
    }

    std::vector<std::pair<QString, std::unique_ptr<QUdpSocket>>> sockets;
    TVornClient* idle = nullptr;
    TVornClient* busy = nullptr;
    quint32 sent = 0;
};

// Without a selected PC only the group screen capture, the shutdown by time and the two
// administrator dialogs do anything; everything else sends nothing and asks nothing.
TEST_F(RemoteDeskCommandsTest, WithoutASelectionOnlyTheExemptCommandsRun) {
    RecordingReplies replies;
    commands->setReplyWindows(&replies);
    runtime->settingsStore().server().NoConfirm = true;
    chosenFile = home.file(s("any.exe"));
    test::writeAll(chosenFile, "MZ");
    fill = [](QDialog& dialog) {
        dialog.accept();
        return true;
    };
    for (int a = int(ScreenCapture); a <= int(ShutdownClientsByTime); ++a) {
        const auto action = desk::ClientAction(a);
        QList<net::TSendMode> modes = desk::groupChoices(action);
        if (modes.isEmpty())
            modes = {net::smSelected};
        for (const net::TSendMode mode : modes)
            for (const bool on : {true, false}) {
                SCOPED_TRACE(testing::Message() << actionCaption(action) << " mode " << int(mode));
                forget();
                replies.opened.clear();
                window->statusBar()->clearMessage();
                commands->remote({action, mode, on}, {});
                QStringList expected;
                if (action == ScreenCapture && mode != net::smSelected)
                    EXPECT_EQ(replies.opened, QStringList{s("thumbnails %1").arg(int(mode))});
                else
                    EXPECT_TRUE(replies.opened.isEmpty());
                if (action == ShutdownClientsByTime)
                    expected = QStringList{s("Duration")};
                // The administrator dialogs need no PC; an empty form goes nowhere.
                QStringList errors;
                if (action == ChangeAdminInformation)
                    expected = QStringList{s("Admin Information")};
                if (action == ChangeServerClientPassword)
                    expected = QStringList{s("Server / Client Password")};
                if (!expected.isEmpty() && action != ShutdownClientsByTime)
                    errors = QStringList{s("error: All fields are required. Passwords must be "
                                           "equal.")};
                EXPECT_EQ(dialogs, expected);
                EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
                EXPECT_TRUE(asked.isEmpty());
                EXPECT_EQ(said, errors);
                EXPECT_EQ(sentSince(), 0u);
            }
    }
    // The same through the plain items and the tool bar.
    for (const auto action : {Wakeup, ApplicationList, SendMessage, CloseClient, Update}) {
        forget();
        commands->run(action, {});
        EXPECT_TRUE(dialogs.isEmpty() && asked.isEmpty()) << actionCaption(action);
        EXPECT_EQ(sentSince(), 0u) << actionCaption(action);
    }
}

TEST_F(RemoteDeskCommandsTest, SendCommandGoesToItsGroupAndRefusesWhatDoesNotFitTheRecord) {
    // "é" is one byte in the code page: 254 + 1 bytes fit, one more does not.
    const QString fits = QString(254, QLatin1Char('a')) + s("é");
    const QString over = fits + s("b");
    ASSERT_EQ(platform::toAnsi(fits).size(), 255);
    const struct {
        net::TSendMode mode;
        QString command, param;
        const char* reaches; // nullptr: refused
    } cases[] = {
        {net::smIdle, s("notepad.exe"), s("/p"), "IDLE"},
        {net::smOnline, s("calc.exe"), {}, "BUSY"},
        {net::smSelected, fits, fits, "BUSY"},
        {net::smSelected, over, {}, nullptr},
        {net::smAll, s("calc.exe"), over, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.size());
        forget();
        fill = [&](QDialog& dialog) {
            auto& d = dynamic_cast<SendCommandDialog&>(dialog);
            d.command().setCurrentText(c.command);
            d.parameter().setCurrentText(c.param);
            d.accept();
            return true;
        };
        commands->remote({SendCommand, c.mode}, {busy});
        EXPECT_EQ(dialogs, QStringList{s("Send Command")});
        if (!c.reaches) {
            EXPECT_EQ(said, QStringList{s("error: Path too long")});
            EXPECT_EQ(sentSince(), 0u);
            continue;
        }
        const net::TClientData got = only(c.reaches);
        EXPECT_EQ(got.Command, net::cmRun);
        EXPECT_EQ(got.Info.SendMode, c.mode);
        const net::TAppRun run = net::takePayload<net::TAppRun>(got.Info.Data);
        EXPECT_EQ(run.szApp, c.command);
        EXPECT_EQ(run.szParam, c.param);
    }
    // The dialog offers what was typed before.
    fill = [](QDialog& dialog) {
        auto& d = dynamic_cast<SendCommandDialog&>(dialog);
        EXPECT_EQ(d.command().itemText(d.command().count() - 1), s("notepad.exe")); // sorted
        return false;
    };
    commands->run(SendCommand, {busy});
}

TEST_F(RemoteDeskCommandsTest, PowerCommandsAskTheirQuestionAndLogWhatWentOut) {
    runtime->settingsStore().server().AutoLog = true;
    runtime->setOperatorName(s("Ayla"));
    answer = false;
    commands->remote({CloseClient, net::smAll}, {idle});
    EXPECT_EQ(asked, QStringList{s("Are you sure to close selected client?")});
    EXPECT_EQ(sentSince(), 0u);

    answer = true;
    forget();
    commands->remote({CloseClient, net::smAll}, {idle});
    QList<Received> got = received(2);
    ASSERT_EQ(got.size(), 2);
    for (const Received& r : got) {
        EXPECT_EQ(r.record.Command, net::cmClose);
        EXPECT_EQ(r.record.Info.Host.text(), r.at) << "each PC under its own name";
    }
    EXPECT_EQ(logged("Close OrvelClient"), QStringList{s("Close OrvelClient: Ayla")});

    // The tool bar's button is the "Selected" choice; NoConfirm asks nothing.
    runtime->settingsStore().server().NoConfirm = true;
    forget();
    commands->run(RebootClient, {busy});
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(only("BUSY").Command, net::cmReboot);
    EXPECT_EQ(logged("Reboot"), QStringList{s("Reboot: Ayla")});
    forget();
    commands->remote({LogoffClient, net::smIdle}, {busy});
    EXPECT_EQ(only("IDLE").Command, net::cmLogOff);
}

TEST_F(RemoteDeskCommandsTest, SwitchesCarryTheirWayAndDiskProtectionNeedsItsPassword) {
    const struct {
        RemoteChoice choice;
        const char* reaches;
        net::TCafeCommand command;
        QString data;
    } usb[] = {
        {{UsbProtection, net::smSelected, true}, "BUSY", net::cmUSBProtect, s("1")},
        {{UsbProtection, net::smSelected, false}, "BUSY", net::cmUSBProtect, s("0")},
    };
    for (const auto& c : usb) {
        forget();
        commands->remote(c.choice, {busy});
        const net::TClientData got = only(c.reaches);
        EXPECT_EQ(got.Command, c.command);
        EXPECT_EQ(net::dataText(got.Info.Data), c.data);
    }

    forget();
    commands->remote({TimefreezeControl, net::smIdle, true}, {busy});
    EXPECT_EQ(said, QStringList{s("error: You must set Timefreeze password from Settings.")});
    EXPECT_EQ(sentSince(), 0u);

    runtime->settingsStore().server().DeepFreezePass = QString(40, QLatin1Char('p'));
    runtime->hub().setSettings(runtime->settingsStore().server());
    forget();
    commands->remote({DeepFreezeControl, net::smIdle, false}, {busy});
    const net::TClientData got = only("IDLE");
    EXPECT_EQ(got.Command, net::cmDeepFreeze);
    EXPECT_EQ(got.Info.ResInt2, 0);
    EXPECT_EQ(got.Info.WinUser.text(), QString(30, QLatin1Char('p')));
    EXPECT_TRUE(said.isEmpty());
}

TEST_F(RemoteDeskCommandsTest, TooLongAMessageAndAnAddressThatIsNoWebPageAreRefused) {
    const struct {
        desk::ClientAction action;
        QString text;
        QString refusal; // empty: sent
    } cases[] = {
        {SendMessage, QString(1023, QLatin1Char('m')), {}},
        {SendMessage, QString(1025, QLatin1Char('m')), server::refusals::MessageTooLong},
        {ForwardUrl, s("example.com/a"), {}},
        {ForwardUrl, s("file:///etc/passwd"), server::refusals::UrlNotWeb},
    };
    for (const auto& c : cases) {
        forget();
        fill = [&](QDialog& dialog) {
            if (auto* message = dynamic_cast<MessageDialog*>(&dialog))
                message->memo().setPlainText(c.text);
            else
                dynamic_cast<UrlDialog&>(dialog).address().setCurrentText(c.text);
            dialog.accept();
            return true;
        };
        commands->remote({c.action, net::smOnline}, {idle});
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(said, QStringList{s("error: ") + c.refusal});
            EXPECT_EQ(sentSince(), 0u);
            continue;
        }
        const net::TClientData got = only("BUSY");
        EXPECT_EQ(net::dataText(got.Info.Data),
                  c.action == SendMessage ? c.text : s("http://") + c.text);
    }
}

TEST_F(RemoteDeskCommandsTest, SendBatStoresTheBatchUnderItsNameAndRunsIt) {
    QString name, text = s("echo one");
    fill = [&](QDialog& dialog) {
        auto& d = dynamic_cast<SendBatDialog&>(dialog);
        d.names().setCurrentText(name);
        d.memo().setPlainText(text);
        d.accept();
        return d.result() == QDialog::Accepted;
    };
    const struct {
        const char* name;
        const char* text;
        const char* stored; // nullptr: nothing sent
        const char* error;
    } cases[] = {
        {"", "echo one", "1.bat", nullptr},
        {"", "echo two", "2.bat", nullptr},
        {"night", "shutdown -s", "night.bat", nullptr},
        {"../night", "x", nullptr,
         "error: A BAT name is a file name in the \"bats\" folder: it "
         "may hold no \"/\", \"\\\" or \"..\"."},
        {"empty", "", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        name = s(c.name);
        text = s(c.text);
        commands->remote({SendBat, net::smSelected}, {busy});
        EXPECT_EQ(said, c.error ? QStringList{s(c.error)} : QStringList{});
        if (!c.stored) {
            EXPECT_EQ(sentSince(), 0u);
            continue;
        }
        const net::TClientData got = only("BUSY");
        EXPECT_EQ(got.Command, net::cmSendFile);
        const net::TFileOffer offer = net::takePayload<net::TFileOffer>(got.Info.Data);
        EXPECT_TRUE(offer.Run);
        EXPECT_EQ(offer.FileName.text(), home.file(s("bats/") + s(c.stored)));
        EXPECT_EQ(test::readAll(offer.FileName.text()), QByteArray(c.text) + "\r\n");
    }
    // The stored batches are offered again; choosing one loads it, "Delete Selected" drops it.
    QStringList offered;
    fill = [&](QDialog& dialog) {
        auto& d = dynamic_cast<SendBatDialog&>(dialog);
        for (int i = 0; i < d.names().count(); ++i)
            offered << d.names().itemText(i);
        Q_EMIT d.names().textActivated(s("night.bat"));
        EXPECT_EQ(d.memo().toPlainText(), s("shutdown -s"));
        d.names().setCurrentText(s("1.bat"));
        d.deleteButton().click();
        EXPECT_TRUE(d.memo().toPlainText().isEmpty());
        return false;
    };
    commands->remote({SendBat, net::smAll}, {busy});
    EXPECT_EQ(offered, (QStringList{s("1.bat"), s("2.bat"), s("night.bat")}));
    EXPECT_FALSE(QFileInfo::exists(home.file(s("bats/1.bat"))));
}

TEST_F(RemoteDeskCommandsTest, UpdateChecksTheFileAndAlwaysAsksWithItsVersion) {
    runtime->settingsStore().server().NoConfirm = true;
    test::ProgramFile f;
    const QString update = home.file(s("client-update.exe"));
    test::writeAll(update, f.program(f.versionResource(s("040904E4"),
                                                       {{s("FileDescription"), s("UpdateFile")},
                                                        {s("FileVersion"), s("4.2.7")}},
                                                       false)));
    const QString other = home.file(s("tool.exe"));
    test::writeAll(other, f.program(f.versionResource(
                              s("040904E4"), {{s("FileDescription"), s("A tool")}}, false)));

    chosenFile = other;
    commands->remote({Update, net::smIdle}, {busy});
    EXPECT_EQ(said, QStringList{s("error: You have selected an invalid Update File")});
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(sentSince(), 0u);

    forget();
    chosenFile = update;
    answer = false;
    commands->remote({Update, net::smIdle}, {busy});
    EXPECT_EQ(asked,
              QStringList{s("Are you sure to update selected Clients?\r\n\r\nVersion: 4.2.7")});
    EXPECT_EQ(sentSince(), 0u);
    EXPECT_TRUE(runtime->tcp().UpdateFile().isEmpty()) << "not offered before the yes";

    answer = true;
    forget();
    commands->remote({Update, net::smIdle}, {busy});
    EXPECT_EQ(only("IDLE").Command, net::cmUpdate);
    EXPECT_EQ(runtime->tcp().UpdateFile(), update);
}

TEST_F(RemoteDeskCommandsTest, ShutdownByTimeDrivesTheCountdownBar) {
    CountdownBar& bar = window->countdownBar();
    int minutes = 0;
    fill = [&](QDialog& dialog) {
        auto& d = dynamic_cast<DurationDialog&>(dialog);
        d.box().setValue(minutes);
        d.accept();
        return true;
    };
    commands->run(ShutdownClientsByTime, {});
    EXPECT_FALSE(runtime->shutdownCountdown().running());
    EXPECT_TRUE(bar.isHidden());

    minutes = 5;
    window->shutdownByTimeAction()->trigger(); // the tools menu's item
    minutes = 1;
    commands->run(ShutdownClientsByTime, {});
    EXPECT_EQ(dialogs, (QStringList{s("Duration"), s("Duration"), s("Duration")}));
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.label().text(), s("00:01 minutes")) << "the new countdown replaced the old";
    EXPECT_EQ(bar.button().text(), s("Cancel"));

    runtime->shutdownCountdown().tick();
    EXPECT_EQ(bar.label().text(), s("Sent shutdown to all computers"));
    EXPECT_EQ(bar.button().text(), s("Close"));
    EXPECT_EQ(received(2).size(), 2);
    bar.button().click();
    EXPECT_TRUE(bar.isHidden());

    // An empty box is no time.
    fill = [](QDialog& dialog) {
        auto& d = dynamic_cast<DurationDialog&>(dialog);
        d.box().setValue(3);
        d.box().findChild<QLineEdit*>()->clear();
        EXPECT_EQ(d.minutes(), 0);
        return true;
    };
    commands->run(ShutdownClientsByTime, {});
    EXPECT_FALSE(runtime->shutdownCountdown().running());
}

TEST_F(RemoteDeskCommandsTest, WakeupDialogListsTheMappedPcsThatAreOff) {
    platform::Registry& registry = runtime->registry();
    for (const auto& [mac, host] : {std::pair{"00-11-22-33-44-01", "IDLE"},
                                    {"00-11-22-33-44-02", "GONE"},
                                    {"00-11-22-33-44-03", "DOWN"}})
        registry.writeString(platform::RegRoot::CurrentUser, desk::ClientsKey, s(mac), s(host));
    TVornClient& down = *runtime->hub().VornClients().Add(s("DOWN"));
    down.setStatus(csUnreachable);

    QStringList rows;
    fill = [&](QDialog& dialog) {
        auto& d = dynamic_cast<WakeupClientsDialog&>(dialog);
        for (int i = 0; i < d.list().topLevelItemCount(); ++i)
            rows << d.list().topLevelItem(i)->text(0) + s(" ") + d.list().topLevelItem(i)->text(1);
        EXPECT_FALSE(d.deleteButton().isHidden());
        d.choose(0);
        d.deleteButton().click();
        return false;
    };
    commands->wakeupClients(true);
    EXPECT_EQ(dialogs, QStringList{s("Wakeup Clients")});
    EXPECT_EQ(rows, (QStringList{s("GONE 00-11-22-33-44-02"), s("DOWN 00-11-22-33-44-03")}));
    // "Delete" forgot the first.
    EXPECT_EQ(registry.valueNames(platform::RegRoot::CurrentUser, desk::ClientsKey),
              (QStringList{s("00-11-22-33-44-01"), s("00-11-22-33-44-03")}));
}

TEST_F(RemoteDeskCommandsTest, ReplyWindowsOpenBeforeTheAskAndTheRightsAreAsked) {
    RecordingReplies replies;
    commands->run(VolumeControl, {busy});
    commands->remote({SystemInfo, net::smAll}, {busy});
    EXPECT_EQ(sentSince(), 0u) << "without the windows those choices do nothing";

    commands->setReplyWindows(&replies);
    commands->run(VolumeControl, {busy});
    commands->remote({SystemInfo, net::smAll}, {busy});
    commands->remote({ScreenCapture, net::smOnline}, {});
    EXPECT_EQ(replies.opened, (QStringList{s("volume BUSY"), s("system info"), s("thumbnails 3")}));
    const QList<Received> got = received(2);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].record.Command, net::cmSysInfo);

    // An operator without the right to close the client program is not asked either.
    using operators::Right;
    runtime->cashiers().AddLevel(s("Desk"), 0, qint64(1) << int(Right::CloseOrvelClient));
    operators::TCashier anna(runtime->cashiers());
    anna.setUsername(s("anna"));
    anna.setPassword(s("pw"));
    anna.setLevel(s("Desk"));
    anna.Save();
    window->SetCashier(s("anna"), false);
    forget();
    commands->remote({CloseClient, net::smAll}, {busy});
    commands->run(RebootClient, {busy});
    EXPECT_EQ(asked, QStringList{s("Are you sure to reboot selected client?")});

    // The PCs' administrator account and key are the administrator's, whatever the rights.
    forget();
    commands->remote({ChangeServerClientPassword, net::smSelected}, {busy});
    commands->remote({ChangeAdminInformation, net::smSelected}, {busy});
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(said.size(), 2);
    EXPECT_EQ(sentSince(), 0u);
}

} // namespace
