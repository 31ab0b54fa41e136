// Opens sockets: skips outside scripts/netns-run.
#include "clientsim/client_simulator.h"
#include "clientsim/sim_commands.h"
#include "support/event_loop.h"
#include "support/private_network.h"

#include "net/cafe_record.h"
#include "net/capture_replies.h"
#include "net/payloads.h"
#include "net/tcp_request.h"
#include "platform/zlib.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace lanora::clientsim {
namespace {

using test::application;

using namespace net;
using enum TClientState;

// quiet() leaves SimOptions::group unchanged, so the PCs only hear multicastPing when their
// default group matches this address.
const QHostAddress Group(QStringLiteral("230.4.4.46"));

// One datagram the fake server received, decoded, with its sender and how it arrived.
struct Heard {
    TClientData record;
    QHostAddress from;
    quint16 fromPort = 0;
    // Set when the datagram's size differs from one plain record, which is how a zlib stream is
    // told apart.
    bool compressed = false;
};

// Test processes may run side by side in one namespace: each takes its own ports (free ones
// the system picks) and its own range of PC addresses, so none hears another's datagrams.
QHostAddress firstPcAddress() {
    return QHostAddress(quint32(0x7F000002 + ((1 + ::getpid() % 200) << 16)));
}

// A plain UDP socket on 127.0.0.1 playing the server.
class FakeServer {
public:
    // clientPort_ is a free port chosen up front for the PCs; the server's own socket binds to
    // port 0 so the system picks that one too.
    FakeServer() : clientPort_(test::freeUdpPort()) {
        application();
        socket_.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        // Loopback lets a group datagram sent from this socket reach the PCs that are listening on
        // the same machine.
        socket_.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    }
    bool bound() const {
        // A zero client port means no free port was found, so the fixture counts that as not
        // bound.
        return socket_.state() == QAbstractSocket::BoundState && clientPort_ != 0;
    }
    quint16 port() const { return socket_.localPort(); }
    quint16 clientPort() const { return clientPort_; }

    // Callers fill only the command and its info; the key, protocol mark and server version are
    // stamped here so every test command looks like it comes from a server using LANORAKEY.
    void send(const TClientData& record, const QHostAddress& to, bool compressed = false) {
        TClientData r = record;
        r.Key = TCafeKey::fromText(QStringLiteral("LANORAKEY"));
        r.Info.Protocol = ProtocolMark;
        r.Info.Version = TCafeKey::fromText(ServerVersion);
        const QByteArray plain = r.encode();
        // Every PC listens on the one shared client port and is told apart by its address.
        socket_.writeDatagram(compressed ? platform::zCompress(plain) : plain, to, clientPort_);
    }
    void multicastPing() {
        TClientData ping;
        ping.Command = cmPing;
        ping.Info.SendMode = smAll;
        send(ping, Group, true); // the server always compresses what goes to the group
    }

    // Everything that arrived so far, decoded as the server's receive path does.
    const QList<Heard>& heard() {
        // Drains the socket into heard_, which only ever grows, so the list holds everything since
        // the server was built and callers can compare counts before and after a send.
        while (socket_.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket_.receiveDatagram();
            const auto record = readDatagram(d.data());
            // Datagrams that readDatagram rejects are dropped without a trace.
            if (record)
                heard_.append(Heard{*record, d.senderAddress(), quint16(d.senderPort()),
                                    d.data().size() != TClientData::RecordSize});
        }
        return heard_;
    }
    // Returns a filtered copy, so its size is taken fresh on every call.
    QList<Heard> heard(TCafeCommand command) {
        QList<Heard> out;
        for (const Heard& h : heard())
            if (h.record.Command == command)
                out.append(h);
        return out;
    }

private:
    quint16 clientPort_;
    QUdpSocket socket_;
    QList<Heard> heard_;
};

// smSelected addresses one PC; fill, when given, sets the command's info fields.
TClientData command(TCafeCommand cmd, const std::function<void(TAddInfo&)>& fill = {}) {
    TClientData d;
    d.Command = cmd;
    d.Info.SendMode = smSelected;
    if (fill)
        fill(d.Info);
    return d;
}

class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        LANORA_REQUIRE_PRIVATE_NETWORK();
        // The fake server is built only after the private-network check, so no socket is opened
        // before it.
        server_.emplace();
        ASSERT_TRUE(server().bound());
    }

    FakeServer& server() { return *server_; }

    // Periodic reports off, so every datagram the server hears is an answer.
    SimOptions quiet(int count) {
        SimOptions o;
        o.count = count;
        o.firstIp = firstPcAddress();
        o.serverPort = server().port();
        o.clientPort = server().clientPort();
        // Intervals of 0 switch periodic pings and online reports off.
        o.pingIntervalMs = 0;
        o.onlineIntervalMs = 0;
        o.seed = 7;
        return o;
    }

    // The unique_ptr closes the simulator's sockets when a test or loop pass ends.
    std::unique_ptr<ClientSimulator> startSim(const SimOptions& o) {
        auto sim = std::make_unique<ClientSimulator>(o);
        sim->start();
        return sim;
    }

    // Sends a unicast ping to PC i and returns its answer.
    std::optional<Heard> pingOne(ClientSimulator& sim, int i, bool compressed = false) {
        // Counts the pings heard before sending, so only a newer ping counts as the answer; with
        // periodic reports off in quiet(), that newest ping is PC i's.
        const auto before = server().heard(cmPing).size();
        server().send(command(cmPing), sim.pc(i).address(), compressed);
        // waitUntil returning false means no answer came, and the caller gets nullopt.
        if (!sim.waitUntil([&] { return server().heard(cmPing).size() > before; }))
            return std::nullopt;
        return server().heard(cmPing).last();
    }

    std::optional<FakeServer> server_;
};

TEST_F(SimulatorTest, GroupPingIsAnsweredByEveryPcFromItsOwnAddress) {
    // Three PCs with numberWidth 2 are named PC01, PC02 and PC03.
    SimOptions o = quiet(3);
    o.numberWidth = 2;
    o.version = QStringLiteral("4.0.40");
    auto sim = startSim(o);
    // Only index 1 gets a session; the others stay free, as checked below.
    sim->startSession(1);

    server().multicastPing();
    // The test waits for three answers, then insists on exactly three, so a duplicate answer would
    // fail.
    ASSERT_TRUE(sim->waitUntil([&] { return server().heard(cmPing).size() >= 3; }));

    QList<Heard> answers = server().heard(cmPing);
    ASSERT_EQ(answers.size(), 3);
    // Answers arrive in no fixed order; sorting by address lines answer i up with PC i.
    std::sort(answers.begin(), answers.end(), [](const Heard& a, const Heard& b) {
        return a.from.toIPv4Address() < b.from.toIPv4Address();
    });
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Heard& h = answers[i];
        EXPECT_EQ(h.from, QHostAddress(firstPcAddress().toIPv4Address() + quint32(i)));
        // Each PC answers from the shared client port on its own address.
        EXPECT_EQ(h.fromPort, server().clientPort());
        EXPECT_EQ(h.record.Info.SendMode, smServer);
        EXPECT_EQ(h.record.Info.Host.text(), QStringLiteral("PC0%1").arg(i + 1));
        EXPECT_EQ(h.record.Info.Mac.text(), macOf(i));
        EXPECT_EQ(h.record.Info.Version.text(), QStringLiteral("4.0.40"));
        EXPECT_EQ(h.record.Key.text(), QStringLiteral("LANORAKEY"));
        EXPECT_EQ(h.record.Info.Status, i == 1 ? csRunning : csFree);
        // 1 is the showPcName flag, which is on by default here.
        EXPECT_EQ(h.record.Info.ResInt1, 1);
        // A group ping tells nothing about how the server talks to this PC alone.
        EXPECT_FALSE(h.compressed);
        // Each PC files the group ping in its inbox exactly once.
        EXPECT_EQ(sim->pc(i).inbox().count(cmPing), 1);
    }
}

TEST_F(SimulatorTest, LoginAndPauseMoveOnlyTheAddressedPc) {
    auto sim = startSim(quiet(2));
    // Index 1 is the second PC; every command in this test goes to its address alone.
    const QHostAddress pc2 = sim->pc(1).address();

    server().send(command(cmLogin,
                          [](TAddInfo& i) {
                              i.User = THostName::fromText(QStringLiteral("anna"));
                              i.RemainTime = 60;
                              i.AccountType = atPrePaid;
                          }),
                  pc2);
    // The PC answers a login with a login report carrying its new state.
    ASSERT_TRUE(sim->waitUntil([&] { return !server().heard(cmLogin).isEmpty(); }));
    const Heard login = server().heard(cmLogin).first();
    EXPECT_EQ(login.from, pc2);
    EXPECT_EQ(login.record.Info.Status, csRunning);
    EXPECT_EQ(login.record.Info.User.text(), QStringLiteral("anna"));
    EXPECT_EQ(login.record.Info.RemainTime, 60);
    EXPECT_EQ(login.record.Info.AccountType, atPrePaid);
    // The other PC must neither change state nor receive anything.
    EXPECT_EQ(sim->pc(0).state().status, csFree);
    EXPECT_EQ(sim->pc(0).inbox().total(), 0);

    const std::pair<TPauseMode, TClientState> steps[] = {
        {pmPause, csPaused}, {pmResume, csRunning}, {pmPause, csPaused}};
    int pausesSent = 0;
    for (const auto& [mode, status] : steps) {
        SCOPED_TRACE(int(status));
        const TPauseMode m = mode;
        // The pause mode travels in the first byte of the data field.
        server().send(command(cmPause, [m](TAddInfo& i) { i.Data[0] = char(m); }), pc2);
        // A ping after each pause command reads back the status the PC now reports.
        const auto answer = pingOne(*sim, 1);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->record.Info.Status, status);
        EXPECT_EQ(sim->pc(1).state().status, status);
        // The inbox count is cumulative, so it rises by one each step.
        EXPECT_EQ(sim->pc(1).inbox().count(cmPause), ++pausesSent);
    }

    server().send(command(cmLogout), pc2);
    ASSERT_TRUE(sim->waitUntil([&] { return !server().heard(cmLogout).isEmpty(); }));
    EXPECT_EQ(server().heard(cmLogout).first().record.Info.Status, csFree);
}

// A PC answers in the form the server last used with it alone, or always compressed when told.
TEST_F(SimulatorTest, CompressedServerDatagramsAreUnderstoodAndMirrored) {
    struct Case {
        bool serverCompresses;
        bool forced;
        bool answerCompressed;
    };
    // Plain from the server gives a plain answer, compressed gives compressed, and the compress
    // option forces compressed even after plain.
    for (const Case c :
         {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.serverCompresses << c.forced);
        SimOptions o = quiet(1);
        o.compress = c.forced;
        // A new simulator for each case starts with no memory of earlier datagrams; the previous
        // one has already closed at the end of the last pass.
        auto sim = startSim(o);
        TClientData message = command(cmMessage);
        ASSERT_TRUE(putDataText(message.Info.Data, QStringLiteral("Hello PC")));
        server().send(message, sim->pc(0).address(), c.serverCompresses);
        ASSERT_TRUE(sim->waitUntil([&] { return sim->pc(0).inbox().count(cmMessage) == 1; }));
        EXPECT_EQ(sim->pc(0).state().message, QStringLiteral("Hello PC"));
        // The PC remembers whether the server's last datagram to it alone was compressed.
        EXPECT_EQ(sim->pc(0).serverCompresses(), c.serverCompresses);

        // The ping is sent in the same form as the message, so the PC's memory of that form does
        // not change before it answers.
        const auto answer = pingOne(*sim, 0, c.serverCompresses);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->compressed, c.answerCompressed);
        EXPECT_EQ(answer->record.Info.Host.text(), QStringLiteral("PC1"));
    }
}

TEST_F(SimulatorTest, SilentPcStopsAnsweringUntilItComesBack) {
    auto sim = startSim(quiet(3));
    // Index 1 is silenced before the group ping, so only two answers can come.
    sim->pc(1).goSilent();

    server().multicastPing();
    ASSERT_TRUE(sim->waitUntil([&] { return server().heard(cmPing).size() >= 2; }));
    // The group ping reached all three PCs in one pass; the silent one has had its turn.
    for (const Heard& h : server().heard(cmPing))
        EXPECT_NE(h.from, sim->pc(1).address());
    // A silent PC neither sends nor files anything it receives.
    EXPECT_EQ(sim->pc(1).sentCount(cmPing), 0);
    EXPECT_EQ(sim->pc(1).inbox().total(), 0);
    // Sending from a silent PC is refused and returns false.
    EXPECT_FALSE(sim->pc(1).sendPing());

    sim->pc(1).comeBack();
    const auto answer = pingOne(*sim, 1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->from, sim->pc(1).address());
}

// A PC started with an administrator account takes a new key only with that account, and
// then speaks it in every datagram, at once and in every answer after.
TEST_F(SimulatorTest, ANewKeyIsSpokenFromThenOnOnlyWithThePcsAdministrator) {
    SimOptions o = quiet(1);
    o.adminUser = QStringLiteral("owner");
    o.adminPass = QStringLiteral("right");
    auto sim = startSim(o);
    EXPECT_EQ(sim->pc(0).state().adminUser, QStringLiteral("owner"));
    // Builds an admin command that names the PC's administrator, with the given password and
    // NEWKEY as the new key.
    auto keyChange = [](const char* pass) {
        TAdminInfo a;
        a.User = ShortString<20>::fromText(QStringLiteral("owner"));
        a.Pass = ShortString<20>::fromText(QString::fromLatin1(pass));
        a.Key = ShortString<20>::fromText(QStringLiteral("NEWKEY"));
        a.Tag = 1;
        return command(cmAdminInfo, [a](TAddInfo& i) { putPayload(i.Data, a); });
    };
    const auto keyOf = [](const Heard& h) { return h.record.Key.text(); };

    server().send(keyChange("wrong"), sim->pc(0).address());
    // The command with the wrong password is still filed in the inbox, yet the key stays as it
    // was.
    ASSERT_TRUE(sim->waitUntil([&] { return sim->pc(0).inbox().count(cmAdminInfo) == 1; }));
    const auto refused = pingOne(*sim, 0);
    ASSERT_TRUE(refused);
    // quiet() does not set a key, so o.key is the default LANORAKEY.
    EXPECT_EQ(keyOf(*refused), o.key);

    server().send(keyChange("right"), sim->pc(0).address());
    // The first ping came from the refused attempt; a second one appears only when the PC
    // announces the new key on its own.
    ASSERT_TRUE(sim->waitUntil([&] { return server().heard(cmPing).size() == 2; }));
    EXPECT_EQ(keyOf(server().heard(cmPing).last()), QStringLiteral("NEWKEY")); // said at once
    // The fake server still stamps LANORAKEY on its ping, yet the PC answers it with NEWKEY.
    const auto after = pingOne(*sim, 0);
    ASSERT_TRUE(after);
    EXPECT_EQ(keyOf(*after), QStringLiteral("NEWKEY"));
}

TEST_F(SimulatorTest, ShutdownSilencesAndRebootReturnsAtTheLockScreen) {
    SimOptions o = quiet(2);
    // A delay of 0 lets the rebooted PC come back at once.
    o.rebootDelayMs = 0;
    auto sim = startSim(o);
    sim->startSession(0);
    sim->startSession(1);

    server().send(command(cmShutdown), sim->pc(0).address());
    server().send(command(cmReboot), sim->pc(1).address());
    ASSERT_TRUE(sim->waitUntil([&] { return sim->pc(0).isSilent(); }));
    // This wait comes first because the PC is not silent before the reboot arrives either, so
    // waiting for !isSilent alone could pass at once.
    ASSERT_TRUE(sim->waitUntil([&] { return sim->pc(1).inbox().count(cmReboot) == 1; }));
    ASSERT_TRUE(sim->waitUntil([&] { return !sim->pc(1).isSilent(); }));
    EXPECT_EQ(sim->pc(1).state().status, csFree);
    // Shutdown, unlike reboot, has no way back.
    EXPECT_TRUE(sim->pc(0).isSilent());
    const auto answer = pingOne(*sim, 1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->record.Info.Status, csFree);
}

TEST_F(SimulatorTest, ScriptedRequestsReachTheServer) {
    auto sim = startSim(quiet(1));
    SimulatedPc& pc = sim->pc(0);
    // Each call returns true when the datagram was sent.
    ASSERT_TRUE(pc.sendLoginRequest(QStringLiteral("member7"), QStringLiteral("pw")));
    ASSERT_TRUE(pc.sendRequestForLogin(3));
    // The port given here comes back in the offer payload, with Value set to 1.
    ASSERT_TRUE(pc.sendOffer(cmScreen, 17720));
    ASSERT_TRUE(pc.sendLogoutRequest());
    ASSERT_TRUE(pc.sendClose());
    ASSERT_TRUE(sim->waitUntil([&] { return server().heard().size() >= 5; }));

    const auto request = server().heard(cmLoginRequest);
    ASSERT_EQ(request.size(), 1);
    EXPECT_EQ(request[0].record.Info.User.text(), QStringLiteral("member7"));
    EXPECT_EQ(request[0].record.Info.Password.text(), QStringLiteral("pw"));
    ASSERT_EQ(server().heard(cmRequestForLogin).size(), 1);
    EXPECT_EQ(server().heard(cmRequestForLogin)[0].record.Info.ResInt1, 3);
    ASSERT_EQ(server().heard(cmScreen).size(), 1);
    const auto offer = takePayload<TTransferOffer>(server().heard(cmScreen)[0].record.Info.Data);
    EXPECT_EQ(offer.Port, 17720);
    EXPECT_EQ(offer.Value, 1);
    EXPECT_EQ(server().heard(cmLogoutRequest).size(), 1);
    EXPECT_EQ(server().heard(cmClose).size(), 1);
    // Closing leaves the PC silent.
    EXPECT_TRUE(pc.isSilent());
}

TEST_F(SimulatorTest, CommandLinesActAtTheNamedPcOrChangeNothing) {
    auto sim = startSim(quiet(2));
    // Each line is refused with exactly this message and sends nothing; PC numbers run from 1 to
    // the PC count, so 0 and 3 are refused with two PCs.
    const struct {
        const char* line;
        const char* answer;
    } refused[] = {{"", "error: empty line"},
                   {"dance 1", "error: unknown command dance"},
                   {"login 1 onlyname", "error: wrong number of words for login"},
                   {"login 3 a b", "error: no PC number 3"},
                   {"login 0 a b", "error: no PC number 0"},
                   {"call 1 -5", "error: MINUTES must be a whole number"},
                   {"traffic 1 x 2", "error: RECV and SENT must be whole numbers"},
                   {"order 1 COLA", "error: wrong number of words for order"},
                   {"order 1 COLA two", "error: QTY must be a whole number"},
                   {"order 1 COLA 2 cheap", "error: TOTAL must be a number"},
                   {"banner 1 a b", "error: wrong number of words for banner"},
                   {"sync-rate 1 fast", "error: BYTES must be a whole number"},
                   {"sync-rate 1", "error: wrong number of words for sync-rate"}};
    for (const auto& c : refused)
        EXPECT_EQ(runSimCommand(*sim, QString::fromUtf8(c.line)), QString::fromUtf8(c.answer))
            << c.line;
    // No refused line may have sent anything to the server.
    EXPECT_TRUE(server().heard().isEmpty());

    const QString ok = QStringLiteral("ok");
    // PC 2 on the command line is index 1 in the simulator.
    EXPECT_EQ(runSimCommand(*sim, QStringLiteral("login 2 member7 pw")), ok);
    EXPECT_EQ(runSimCommand(*sim, QStringLiteral("call 1 30")), ok);
    EXPECT_EQ(runSimCommand(*sim, QStringLiteral("traffic 1 5000 700")), ok);
    ASSERT_TRUE(sim->waitUntil([&] { return server().heard().size() >= 2; }));
    const auto login = server().heard(cmLoginRequest);
    ASSERT_EQ(login.size(), 1);
    EXPECT_EQ(login[0].from, sim->pc(1).address());
    EXPECT_EQ(login[0].record.Info.User.text(), QStringLiteral("member7"));
    ASSERT_EQ(server().heard(cmRequestForLogin).size(), 1);
    EXPECT_EQ(server().heard(cmRequestForLogin)[0].record.Info.ResInt1, 30);
    // The traffic command sets the PC's received byte counter.
    EXPECT_EQ(sim->pc(0).bytesReceived(), 5000u);
    EXPECT_EQ(runSimCommand(*sim, QStringLiteral("sync-rate 2 50000")), ok);
    // sync-rate changes only the named PC; the other keeps 0.
    EXPECT_EQ(sim->pc(1).syncRate(), 50000);
    EXPECT_EQ(sim->pc(0).syncRate(), 0);

    // off silences PC 1; a request from a silent PC is then refused with an error.
    EXPECT_EQ(runSimCommand(*sim, QStringLiteral("off 1")), ok);
    EXPECT_TRUE(sim->pc(0).isSilent());
    EXPECT_TRUE(
        runSimCommand(*sim, QStringLiteral("logout 1")).startsWith(QStringLiteral("error:")));
    EXPECT_EQ(runSimCommand(*sim, QStringLiteral("on 1")), ok);
    EXPECT_FALSE(sim->pc(0).isSilent());
}

TEST_F(SimulatorTest, PeriodicReportsArriveWithGrowingTraffic) {
    // Short 20 ms intervals make several reports arrive quickly.
    SimOptions o = quiet(2);
    o.pingIntervalMs = 20;
    o.onlineIntervalMs = 20;
    auto sim = startSim(o);
    const QHostAddress pc1 = sim->pc(0).address();
    auto onlineFromPc1 = [&] {
        QList<TrafficReport> out;
        for (const Heard& h : server().heard(cmOnline))
            if (h.from == pc1)
                out.append(dataTraffic(h.record.Info.Data));
        return out;
    };
    // Only PC1's online reports are compared, since each PC keeps its own counters.
    ASSERT_TRUE(sim->waitUntil([&] { return onlineFromPc1().size() >= 3; }));
    ASSERT_TRUE(sim->waitUntil([&] { return server().heard(cmPing).size() >= 4; }));
    const auto reports = onlineFromPc1();
    // Every report must show both counters strictly larger than the report before.
    for (qsizetype i = 1; i < reports.size(); ++i) {
        EXPECT_GT(reports[i].Received, reports[i - 1].Received);
        EXPECT_GT(reports[i].Sent, reports[i - 1].Sent);
    }
}

TEST_F(SimulatorTest, DatagramsThatAreNoCommandAreIgnored) {
    auto sim = startSim(quiet(1));
    // An unbound socket sends from a system-chosen port; 600 bytes of filler that readDatagram
    // cannot read as a record.
    QUdpSocket raw;
    raw.writeDatagram(QByteArray(600, 'x'), sim->pc(0).address(), server().clientPort());
    TClientData report = command(cmLogin);
    report.Info.SendMode = smServer; // another client's report, not a command
    server().send(report, sim->pc(0).address());
    // The online command is the only real command of the three and is sent last.
    server().send(command(cmOnline, [](TAddInfo& i) { putOnlineCost(i.Data, 4.5); }),
                  sim->pc(0).address());
    // The test waits for one filed command, then requires exactly one: neither the filler nor the
    // report may be counted.
    ASSERT_TRUE(sim->waitUntil([&] { return sim->pc(0).inbox().total() >= 1; }));
    EXPECT_EQ(sim->pc(0).inbox().total(), 1);
    EXPECT_EQ(sim->pc(0).inbox().lastCommand(), cmOnline);
    EXPECT_EQ(sim->pc(0).state().cost, 4.5);
    // The status stays free, so the login report was not acted on.
    EXPECT_EQ(sim->pc(0).state().status, csFree);
}

// A café-sized room needs more sockets than the usual soft limit of 1024 files allows.
// The server's side of a download: connects to the PC's offer, asks, and inflates the answer.
QByteArray downloadFrom(ClientSimulator& sim, const QHostAddress& pc, quint16 port) {
    // Qt delivers the connected and readyRead slots while waitUntil spins its loop.
    QTcpSocket socket;
    socket.connectToHost(pc, port);
    QByteArray answer;
    // The request is written only once the connection stands.
    QObject::connect(&socket, &QTcpSocket::connected,
                     [&] { socket.write(downloadRequest(tmScreen)); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    // The PC closes the connection after sending its answer, which ends the wait.
    EXPECT_TRUE(sim.waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    const auto length = readLengthPrefix(answer);
    // The answer is a 4-byte length prefix followed by that many bytes; any other length gives a
    // "broken:" string that no check will accept.
    if (!length || *length != answer.size() - 4)
        return "broken: " + answer.left(16);
    // The stream is inflated with a limit of 1 MiB (1 << 20); an unreadable stream gives a marker
    // string.
    return platform::zInflate(answer.mid(4), 1 << 20).value_or("not a stream");
}

TEST_F(SimulatorTest, CapturesAreOfferedOverTcpFromTheFilesFolderOrOfTheirOwn) {
    QTemporaryDir folder;
    // Only a screen capture is put in the files folder; the app list and visited list must be made
    // up by the PC.
    QFile screen(folder.filePath(QStringLiteral("screen.bmp")));
    ASSERT_TRUE(screen.open(QIODevice::WriteOnly));
    const QByteArray picture = QByteArray("BM") + QByteArray(5000, 'p');
    screen.write(picture);
    screen.close();
    SimOptions o = quiet(2);
    o.filesFolder = folder.path();
    // The screen file must come back byte for byte, while the two lists are only checked for their
    // decoded rows.
    auto sim = startSim(o);

    const struct {
        TCafeCommand command;
        int pc;
        std::function<void(const QByteArray&)> check;
    } cases[] = {
        {cmScreen, 1, [&](const QByteArray& got) { EXPECT_EQ(got, picture); }},
        {cmAppList, 0,
         [](const QByteArray& got) {
             const auto rows = decodeAppList(got, true); // version 4.1.16: the wide layout
             ASSERT_EQ(rows.size(), 2);
             EXPECT_EQ(rows[0].Path, QStringLiteral("C:\\Windows\\explorer.exe"));
         }},
        {cmVisited, 0,
         [](const QByteArray& got) { EXPECT_EQ(TVisitedList::decode(got).Urls.size(), 2); }},
    };
    // Each case asks one PC for a capture, reads the port from its offer and downloads over TCP.
    for (const auto& c : cases) {
        SCOPED_TRACE(commandName(c.command).toStdString());
        const auto before = server().heard(c.command).size();
        // The count from before the send makes sure the reply taken is a new one.
        server().send(command(c.command), sim->pc(c.pc).address());
        ASSERT_TRUE(sim->waitUntil([&] { return server().heard(c.command).size() > before; }));
        const Heard reply = server().heard(c.command).last();
        EXPECT_EQ(reply.from, sim->pc(c.pc).address());
        // Value 1 means the PC has something to offer.
        const auto offer = takePayload<TTransferOffer>(reply.record.Info.Data);
        ASSERT_EQ(offer.Value, 1);
        c.check(downloadFrom(*sim, sim->pc(c.pc).address(), quint16(offer.Port)));
    }
}

TEST_F(SimulatorTest, AFileTheServerOffersIsFetchedCheckedAndAcknowledged) {
    auto sim = startSim(quiet(1));
    const QByteArray content = QByteArray("MZ") + QByteArray(3000, 'f');
    // This TCP server plays the server's file source on a port the system picks.
    QTcpServer tcp;
    ASSERT_TRUE(tcp.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QByteArray header;
    // The header is collected until a whole request record has arrived; only then is the file
    // sent, as a length prefix plus content, and the connection closed.
    QObject::connect(&tcp, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = tcp.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&, peer] {
            header += peer->readAll();
            if (header.size() < TTransferRequest::RecordSize)
                return;
            peer->write(lengthPrefix(qint32(content.size())) + content);
            peer->disconnectFromHost();
        });
    });

    TFileOffer offer;
    // The PC is told to fetch from this port; the file name is sent back in the request as a path.
    offer.Port = tcp.serverPort();
    offer.Run = true;
    offer.FileName = ShortString<255>::fromText(QStringLiteral("/srv/files/setup.exe"));
    TClientData sendFile = command(cmSendFile);
    putPayload(sendFile.Info.Data, offer);
    server().send(sendFile, sim->pc(0).address());

    ASSERT_TRUE(sim->waitUntil([&] { return !server().heard(cmSendFile).isEmpty(); }));
    // The PC acknowledges with ResInt1 = 1 once the fetch has finished.
    EXPECT_EQ(server().heard(cmSendFile)[0].record.Info.ResInt1, 1);
    const TTransferRequest request = TTransferRequest::decode(header);
    // The request names the file by path and carries the key the PC uses.
    EXPECT_EQ(request.Kind, quint8(TransferKind::FileByPath));
    EXPECT_EQ(request.Key.text(), QStringLiteral("LANORAKEY"));
    EXPECT_EQ(requestPath(header), QStringLiteral("/srv/files/setup.exe"));
    // One fetched entry, whose size and SHA-256 must match what was sent.
    ASSERT_EQ(sim->pc(0).fetchedFiles().size(), 1);
    const Fetched& f = sim->pc(0).fetchedFiles()[0];
    EXPECT_EQ(f.bytes, content.size());
    EXPECT_EQ(f.sha256, QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

TEST_F(SimulatorTest, SyncCommandsOpenAnExchangeOnThePortTheyNameWhenThePcHasASyncFolder) {
    QTemporaryDir root;
    SimOptions o = quiet(2);
    o.syncRoot = root.path();
    auto sim = startSim(o);
    QTcpServer tcp;
    ASSERT_TRUE(tcp.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    // One entry per connection, in the order they arrive.
    struct Asked {
        QHostAddress from;
        QByteArray header;
    };
    QList<Asked> asked;
    // The index is copied into the slot, not a reference to the entry, since appending to asked
    // may move its elements.
    QObject::connect(&tcp, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = tcp.nextPendingConnection();
        asked.append(Asked{peer->peerAddress(), {}});
        const qsizetype at = asked.size() - 1;
        QObject::connect(peer, &QTcpSocket::readyRead, [&, peer, at] {
            // The server closes as soon as a full request has arrived and never sends a list, so
            // no exchange completes.
            asked[at].header += peer->readAll();
            if (asked[at].header.size() >= TTransferRequest::RecordSize)
                peer->disconnectFromHost(); // a server without a list
        });
    });
    // The sync command carries the TCP port as decimal text in its data field.
    const auto sync = [&](TCafeCommand cmd, int pc) {
        TClientData d = command(cmd);
        ASSERT_TRUE(putDataText(d.Info.Data, QString::number(tcp.serverPort())));
        server().send(d, sim->pc(pc).address());
    };
    // The two commands are sent one after the other, each waiting for its report, so asked[0]
    // belongs to PC index 0 and asked[1] to index 1.
    sync(cmSyncCheck, 0);
    ASSERT_TRUE(sim->waitUntil([&] { return sim->pc(0).syncReports().size() == 1; }));
    sync(cmSync, 1);
    ASSERT_TRUE(sim->waitUntil([&] { return sim->pc(1).syncReports().size() == 1; }));
    // Exactly one connection per sync command.
    ASSERT_EQ(asked.size(), 2);
    const struct {
        int pc;
        TransferKind kind;
    } expected[] = {{0, TransferKind::SyncCheck}, {1, TransferKind::SyncRun}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.pc);
        EXPECT_EQ(asked[e.pc].from, sim->pc(e.pc).address());
        const TTransferRequest request = TTransferRequest::decode(asked[e.pc].header);
        EXPECT_EQ(request.Kind, quint8(e.kind));
        EXPECT_EQ(request.Key.text(), QStringLiteral("LANORAKEY"));
        EXPECT_FALSE(sim->pc(e.pc).syncReports()[0].complete);
    }
    // Each PC's sync folder is its host name under the sync root.
    EXPECT_EQ(sim->pc(1).syncFolder(), root.path() + QStringLiteral("/PC2"));
}

TEST_F(SimulatorTest, TwoThousandPcsFitUnderALowFileLimit) {
    // The original limits are saved so they can be restored at the end.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Without a hard limit of at least 2100 there is no room above the lowered soft limit for 2000
    // PCs, so the test is skipped.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 2100)
        GTEST_SKIP() << "the hard file limit is below 2100";
    rlimit low = saved;
    // The soft limit is lowered to 1024, below the number of PCs.
    low.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);

    SimOptions o = quiet(2000);
    o.hostPattern = QStringLiteral("PC%1");
    o.numberWidth = 4;
    std::unique_ptr<ClientSimulator> sim;
    // A failed start is reported but does not end the test, so the limits are still restored
    // below.
    EXPECT_NO_THROW(sim = startSim(o));
    if (sim) {
        const auto answer = pingOne(*sim, 1999);
        ASSERT_TRUE(answer);
        // Index 1999 is the last PC: the first address plus 1999, named PC2000.
        EXPECT_EQ(answer->from, QHostAddress(firstPcAddress().toIPv4Address() + 1999));
        EXPECT_EQ(answer->record.Info.Host.text(), QStringLiteral("PC2000"));
    }
    // The simulator is destroyed before the limits are restored, so its sockets close under the
    // lowered limit.
    sim.reset();
    setrlimit(RLIMIT_NOFILE, &saved);
}

} // namespace
} // namespace lanora::clientsim
