// The remote commands of the control channel on a started server. The server binds its ports:
// skips outside scripts/netns-run.
#include "desk/control_commands.h"
#include "desk/remote_commands.h"
#include "desk/server_runtime.h"
#include "net/client_data.h"
#include "server/vorn_class.h"

#include "support/event_loop.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QSqlRecord>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using enum net::TClientState;
using lanora::test::s;

namespace {

// Two PCs are listed at loopback addresses: IDLE, free, at .2 and BUSY, running, at .3. Group
// commands pick between them by state.
class RemoteCommandsTest : public test::StartedRuntime {
protected:
    ControlCommands table;

    void SetUp() override {
        test::application();
        StartedRuntime::SetUp();
        // When the runtime did not start, no commands are added and no PCs are listed.
        if (!started())
            return;
        addRemoteCommands(table, *runtime);
        pc("IDLE", "127.0.0.2", csFree);
        pc("BUSY", "127.0.0.3", csRunning);
    }

    void pc(const char* host, const char* ip, net::TClientState state) {
        sessions::TVornClient* c = runtime->hub().VornClients().Add(s(host));
        c->setIp(s(ip));
        c->setVersion(s("4.1.16"));
        c->setStatus(state);
    }

    // The flags become the request's other fields, such as idle or all, with cmd and args added to
    // them.
    QJsonObject run(const QString& cmd, const QStringList& args, QJsonObject flags = {}) {
        flags.insert(s("cmd"), cmd);
        flags.insert(s("args"), QJsonArray::fromStringList(args));
        return table.execute(flags);
    }
};

TEST_F(RemoteCommandsTest, RefusalsSayWhyAndSendNothing) {
    // A real file whose content is no program: sendfile accepts it by full path, while update
    // refuses it.
    const QString plain = home.file(s("notes.txt"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program");
    file.close();
    // An empty error means accepted. Every refusal must come with exactly that message and an ok
    // of false. Power needs a host or a group flag, not both; a relative path and a file URL are
    // refused.
    const struct {
        QString cmd;
        QStringList args;
        QJsonObject flags;
        QString error; // empty: accepted
    } cases[] = {
        {s("power"), {s("IDLE"), s("reboot")}, {}, {}},
        {s("power"), {s("reboot")}, {{s("idle"), true}}, {}},
        {s("power"), {s("reboot")}, {}, s("give HOST, --idle, --online or --all")},
        {s("power"),
         {s("IDLE"), s("reboot")},
         {{s("all"), true}},
         s("give HOST or --all, not both")},
        {s("power"),
         {s("IDLE"), s("dance")},
         {},
         s("dance is none of close, reboot, logoff, shutdown")},
        {s("url"), {s("BUSY"), s("file:///etc/passwd")}, {}, server::refusals::UrlNotWeb},
        {s("sendfile"),
         {s("BUSY"), s("notes.txt")},
         {},
         s("notes.txt is not a readable file (give its full path)")},
        {s("sendfile"), {s("BUSY"), plain}, {}, {}},
        {s("update"), {s("BUSY"), plain}, {}, s("You have selected an invalid Update File")},
        {s("freeze"),
         {s("BUSY"), s("timefreeze"), s("on")},
         {},
         s("You must set Timefreeze password from Settings.")},
        {s("freeze"), {s("BUSY"), s("usb"), s("maybe")}, {}, s("say on or off, not maybe")},
        {s("volume"), {s("BUSY"), s("101")}, {}, s("LEVEL must be between 0 and 100")},
        {s("volume"), {s("BUSY"), s("30")}, {}, {}},
        {s("terminate"), {s("BUSY"), s("12"), s("13")}, {}, {}},
        {s("wake"), {s("PC9")}, {}, s("the MAC address of PC9 is not known")},
        {s("shutdown-at"), {s("25:00")}, {}, s("give the time as HH:MM, or cancel")},
        {s("shutdown-at"), {s("cancel")}, {}, {}},
    };
    for (const auto& c : cases) {
        const QJsonObject answer = run(c.cmd, c.args, c.flags);
        // On failure, the whole compact answer is printed next to the expectation.
        SCOPED_TRACE(QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(answer.value(s("ok")).toBool(), c.error.isEmpty()) << c.cmd.toStdString();
        EXPECT_EQ(answer.value(s("error")).toString(), c.error);
    }
}

TEST_F(RemoteCommandsTest, AGroupCommandReachesOnlyItsGroup) {
    // Binding sockets on the PCs' own addresses at the remote port lets the test catch what each
    // PC would receive.
    const quint16 port = quint16(runtime->hub().settings().RemotePort);
    QUdpSocket idle, busy;
    ASSERT_TRUE(idle.bind(QHostAddress(s("127.0.0.2")), port));
    ASSERT_TRUE(busy.bind(QHostAddress(s("127.0.0.3")), port));
    // With AutoLog on, the command is written to Logging together with the operator's name.
    runtime->settingsStore().server().AutoLog = true;
    runtime->setOperatorName(s("Ayla"));

    // --idle selects only free PCs, so the datagram should reach IDLE alone.
    ASSERT_TRUE(run(s("power"), {s("reboot")}, {{s("idle"), true}}).value(s("ok")).toBool());
    ASSERT_TRUE(test::runUntil([&] { return idle.hasPendingDatagrams(); }));
    // The datagram must parse as a client record naming the reboot command and the target host.
    const auto record = net::readDatagram(idle.receiveDatagram().data());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->Command, net::cmReboot);
    EXPECT_EQ(record->Info.Host.text(), s("IDLE"));
    EXPECT_FALSE(busy.hasPendingDatagrams());

    QStringList logged;
    for (const QSqlRecord& r :
         runtime->database().rows(s("select DDesc from Logging where DType = 'Reboot'")))
        logged << r.value(0).toString();
    // The description is the command followed by the operator name.
    EXPECT_EQ(logged, QStringList{s("Reboot: Ayla")});
}

TEST_F(RemoteCommandsTest, ShutdownAtCountsTheMinutesToThatTime) {
    // The clock stands at noon.
    const QJsonObject answer = run(s("shutdown-at"), {s("12:30")});
    ASSERT_TRUE(answer.value(s("ok")).toBool());
    // From 12:00 to 12:30 is 30 minutes.
    EXPECT_EQ(answer.value(s("minutes")).toInt(), 30);
    EXPECT_TRUE(runtime->shutdownCountdown().running());
    // 11:00 has already passed at noon, so the countdown runs to the next 11:00: 23 hours, or 1380
    // minutes.
    EXPECT_EQ(run(s("shutdown-at"), {s("11:00")}).value(s("minutes")).toInt(), 23 * 60);
    run(s("shutdown-at"), {s("cancel")});
    // cancel stops the runtime's countdown.
    EXPECT_FALSE(runtime->shutdownCountdown().running());
}

} // namespace
