// Opens sockets: skips outside scripts/netns-run.
#include "net/kel_udp.h"
#include "support/event_loop.h"
#include "support/private_network.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace lanora::net {
namespace {

using test::application;
using test::runUntil;

// A multicast address (230/8 lies in the IPv4 multicast range) that the group tests join and send
// to.
const QString Group = QStringLiteral("230.4.4.46");
const QString Loopback = QStringLiteral("127.0.0.1");

// Every component here opens a socket.
class KelUdp : public ::testing::Test {
protected:
    // Each test of this fixture is skipped unless the private network is available.
    void SetUp() override { LANORA_REQUIRE_PRIVATE_NETWORK(); }
};

// One received datagram, with the sender address and port as dataReceived reported them.
struct Datagram {
    QByteArray bytes;
    QString fromIp;
    quint16 fromPort = 0;
};

// Collects what one component receives.
struct Inbox {
    // Records every dataReceived of udp in arrival order. The connection captures this, so an
    // Inbox must stay where it was built for as long as udp can emit.
    explicit Inbox(TKelUdp& udp) {
        QObject::connect(&udp, &TKelUdp::dataReceived,
                         [this](const QByteArray& b, const QString& ip, quint16 port) {
                             got.append(Datagram{b, ip, port});
                         });
    }
    bool has(const QByteArray& bytes) const {
        return std::any_of(got.cbegin(), got.cend(),
                           [&](const Datagram& d) { return d.bytes == bytes; });
    }
    QList<Datagram> got;
};

// A component bound to `port`, sending to `remotePort`.
void open(TKelUdp& udp, int port, int remotePort) {
    application();
    // Ports must be set before activation, which binds them.
    udp.SetLocalPort(port);
    udp.SetRemotePort(remotePort);
    udp.SetActive(true);
    // A failing ASSERT here only leaves this helper; the calling test goes on and fails later on
    // its own checks.
    ASSERT_TRUE(udp.Active());
}

// Some kernels answer certain IP options, such as IP_MULTICAST_TTL, with a single byte. Only that
// byte is written then, so it is read on its own rather than as the zeroed int.
int intOption(int socket, int level, int option) {
    int value = 0;
    socklen_t length = sizeof value;
    EXPECT_EQ(getsockopt(socket, level, option, &value, &length), 0);
    return length == 1 ? int(*reinterpret_cast<unsigned char*>(&value)) : value;
}

// Only a four-part dotted decimal address with parts up to 255 replaces the destination; any other
// text leaves the previous one in place.
TEST_F(KelUdp, DestinationTakesOnlyDottedQuads) {
    TKelUdp udp;
    const struct {
        const char* set;
        const char* ip;
    } steps[] = {
        {"10.0.0.7", "10.0.0.7"},       {"abc", "10.0.0.7"},
        {"1.2.3.256", "10.0.0.7"},      {"", "10.0.0.7"},
        {"192.168.1.2", "192.168.1.2"}, {"1.2.3", "192.168.1.2"},
    };
    for (const auto& s : steps) {
        udp.SetIP(QString::fromLatin1(s.set));
        EXPECT_EQ(udp.IP(), QString::fromLatin1(s.ip)) << "after " << s.set;
    }

    // SetHost keeps the name and resolves it into the destination IP.
    udp.SetHost(QStringLiteral("localhost"));
    EXPECT_EQ(udp.Host(), QStringLiteral("localhost"));
    EXPECT_EQ(udp.IP(), Loopback);
    udp.SetHost(QStringLiteral("no-such-host.invalid"));
    EXPECT_EQ(udp.IP(), Loopback) << "a name that does not resolve leaves the destination";
}

// Socket() is -1 and SendBuf returns -1 both before the first activation and after a deactivation.
TEST_F(KelUdp, ClosedComponentSendsNothing) {
    TKelUdp udp;
    udp.SetIP(Loopback);
    EXPECT_FALSE(udp.Active());
    EXPECT_EQ(udp.Socket(), -1);
    EXPECT_EQ(udp.SendBuf(QByteArray("x")), -1);

    open(udp, 21010, 21011);
    udp.SetActive(false);
    EXPECT_EQ(udp.Socket(), -1);
    EXPECT_EQ(udp.SendBuf(QByteArray("x")), -1);
}

// Activation binds the local port on every interface (INADDR_ANY).
TEST_F(KelUdp, ActivationBindsANonBlockingSocketWithItsOptions) {
    TKelUdp udp;
    open(udp, 21020, 21021);
    const int s = udp.Socket();
    ASSERT_GE(s, 0);

    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(ntohs(bound.sin_port), 21020);
    EXPECT_EQ(bound.sin_addr.s_addr, htonl(INADDR_ANY));

    // The socket must be non-blocking. The options checked are address reuse, a multicast TTL of
    // 64 and buffers of at least 8192 bytes; the kernel may report more than was asked.
    EXPECT_NE(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(intOption(s, SOL_SOCKET, SO_REUSEADDR), 1);
    EXPECT_EQ(intOption(s, IPPROTO_IP, IP_MULTICAST_TTL), 64);
    EXPECT_GE(intOption(s, SOL_SOCKET, SO_RCVBUF), 8192);
    EXPECT_GE(intOption(s, SOL_SOCKET, SO_SNDBUF), 8192);

    udp.SetActive(false);
    EXPECT_FALSE(udp.Active());
    EXPECT_EQ(udp.Socket(), -1);
    // F_GETFD fails on a descriptor that is no longer open. Nothing opens a file between the close
    // and this check, so the number cannot have been reused.
    EXPECT_EQ(fcntl(s, F_GETFD), -1) << "the socket is closed";
}

TEST_F(KelUdp, PortTakenWithoutSharingFailsWithRz2) {
    // A socket bound without SO_REUSEADDR does not share its port.
    const int blocker = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(blocker, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(21030);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    application();
    TKelUdp udp;
    udp.SetLocalPort(21030);
    try {
        // A failed bind throws UdpError with the rz2 text and leaves the component closed.
        udp.SetActive(true);
        ADD_FAILURE() << "activation succeeded on a taken port";
    } catch (const UdpError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("rz2: Can not activate socket"));
    }
    EXPECT_FALSE(udp.Active());
    EXPECT_EQ(udp.Socket(), -1);

    close(blocker);
    // Once the port is free, activation succeeds on the same component, so the failed attempt left
    // nothing behind.
    udp.SetActive(true);
    EXPECT_TRUE(udp.Active());
}

// With the soft descriptor limit at zero, socket() fails with EMFILE. The error text is rz1
// followed by the system's message for that errno.
TEST_F(KelUdp, NoSocketToBeHadFailsWithRz1AndTheSystemMessage) {
    application();
    TKelUdp udp;
    udp.SetLocalPort(21035);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    QString text;
    try {
        udp.SetActive(true);
    } catch (const UdpError& e) {
        // Restored first: the sanitizers need descriptors to check the call on `e`.
        setrlimit(RLIMIT_NOFILE, &saved);
        text = e.text();
    }
    // Restored again for the path where nothing was thrown. In that case text stays empty and the
    // check below fails.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(text, QStringLiteral("rz1: Too many open files"));
    EXPECT_FALSE(udp.Active());
    EXPECT_EQ(udp.Socket(), -1);
}

// Server and client each send to the other's port. SetLocalIp makes the client join the group
// through the loopback interface.
TEST_F(KelUdp, GroupSendReachesTheClientAndItsAnswerComesBack) {
    TKelUdp server, client;
    Inbox toServer(server), toClient(client);
    server.SetMultiCastIP(Group);
    client.SetMultiCastIP(Group);
    client.SetLocalIp(Loopback);
    EXPECT_FALSE(client.MultiCasted()) << "no membership while closed";

    open(server, 21040, 21041);
    open(client, 21041, 21040);
    EXPECT_TRUE(client.MultiCasted());
    EXPECT_TRUE(server.MultiCasted());

    // 1337 bytes with marked bytes in the middle and at the end, so a truncated or altered
    // datagram shows.
    QByteArray record(1337, '\0');
    record[11] = 3;
    record[1336] = 'z';
    server.SetIP(Group);
    EXPECT_EQ(server.SendBuf(record), 1337);
    ASSERT_TRUE(runUntil([&] { return !toClient.got.isEmpty(); }));
    EXPECT_EQ(toClient.got[0].bytes, record);
    EXPECT_EQ(toClient.got[0].fromPort, 21040);

    client.SetIP(Loopback);
    EXPECT_EQ(client.SendBuf(QByteArray("answer")), 6);
    ASSERT_TRUE(runUntil([&] { return !toServer.got.isEmpty(); }));
    EXPECT_EQ(toServer.got[0].bytes, QByteArray("answer"));
    EXPECT_EQ(toServer.got[0].fromIp, Loopback);
    EXPECT_EQ(toServer.got[0].fromPort, 21041);
    // The answer went only to the server's port, so the client still holds just the group
    // datagram.
    EXPECT_EQ(toClient.got.size(), 1);
}

TEST_F(KelUdp, QueuedDatagramsAllArriveInOrderAndOversizedOnesAreDropped) {
    TKelUdp sender, receiver;
    Inbox inbox(receiver);
    open(sender, 21050, 21051);
    open(receiver, 21051, 21050);
    sender.SetIP(Loopback);

    // The receive buffer bounds what one datagram may carry: one byte over is dropped and exactly
    // that size is delivered. SendBuf reports both as fully sent.
    const QByteArray tooBig(TKelUdp::ReceiveBufferSize + 1, 'x');
    const QByteArray fits(TKelUdp::ReceiveBufferSize, 'y');
    QList<QByteArray> expected;
    for (int i = 0; i < 50; ++i) {
        expected.append(QByteArray::number(i));
        ASSERT_EQ(sender.SendBuf(expected.last()), expected.last().size());
    }
    ASSERT_EQ(sender.SendBuf(tooBig), tooBig.size());
    ASSERT_EQ(sender.SendBuf(fits), fits.size());
    expected.append(fits);

    // Waits for the 51 expected datagrams (50 numbers plus fits). The exact count and the
    // per-index comparison then show that order was kept and that tooBig never arrived.
    ASSERT_TRUE(runUntil([&] { return inbox.got.size() >= expected.size(); }));
    ASSERT_EQ(inbox.got.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(inbox.got[i].bytes, expected[i]) << "datagram " << i;
}

// Whether `client` receives what the server sends to the group: a group datagram followed
// by a unicast marker; loopback keeps them in order, so the marker shows the group's fate.
bool receivesGroup(TKelUdp& server, Inbox& inbox, const QByteArray& tag) {
    // The destination is switched between the two sends. A missing marker records a failure
    // through EXPECT_TRUE.
    server.SetIP(Group);
    server.SendBuf(QByteArray("group ") + tag);
    server.SetIP(Loopback);
    server.SendBuf(QByteArray("marker ") + tag);
    const bool marked = runUntil([&] { return inbox.has(QByteArray("marker ") + tag); });
    EXPECT_TRUE(marked);
    return inbox.has(QByteArray("group ") + tag);
}

TEST_F(KelUdp, ChangingTheGroupLeavesAndJoinsAsTheTextSays) {
    TKelUdp server, client;
    Inbox inbox(client);
    open(server, 21060, 21061);
    client.SetMultiCastIP(Group);
    open(client, 21061, 21060);
    // A baseline: the client, which joined at activation, hears the group.
    ASSERT_TRUE(receivesGroup(server, inbox, "1"));

    const struct {
        const char* set;
        const char* stored;
        bool member;
    } steps[] = {
        {"0.0.0.0", "0.0.0.0", false},
        {"abc", "0.0.0.0", false},
        {"230.4.4.46", "230.4.4.46", true},
        {"230.4.4.300", "230.4.4.46", false}, // an invalid text still leaves the group
        {"230.4.4.46", "230.4.4.46", true},
        {"", "", false},
    };
    // Tags start at 2 so that each round's marker and group text differ from earlier ones, and an
    // old datagram cannot satisfy a later round.
    int n = 2;
    for (const auto& s : steps) {
        client.SetMultiCastIP(QString::fromLatin1(s.set));
        EXPECT_EQ(client.MultiCastIP(), QString::fromLatin1(s.stored)) << "after " << s.set;
        EXPECT_EQ(client.MultiCasted(), s.member) << "after " << s.set;
        EXPECT_EQ(receivesGroup(server, inbox, QByteArray::number(n++)), s.member)
            << "after " << s.set;
    }
}

TEST_F(KelUdp, AGroupOnlyAnotherSocketJoinedIsNotHeard) {
    // Another program on the machine (here a second component) is a member of the group; the
    // client that left it must not hear it through that membership.
    TKelUdp server, client, bystander;
    Inbox inbox(client);
    bystander.SetMultiCastIP(Group);
    open(bystander, 21112, 21110);
    ASSERT_TRUE(bystander.MultiCasted());
    open(server, 21110, 21111);
    client.SetMultiCastIP(QStringLiteral("0.0.0.0"));
    open(client, 21111, 21110);
    EXPECT_FALSE(receivesGroup(server, inbox, "bystander"));
}

TEST_F(KelUdp, MembershipFollowsANewLocalAddress) {
    TKelUdp server, client;
    Inbox inbox(client);
    open(server, 21070, 21071);
    client.SetMultiCastIP(Group);
    open(client, 21071, 21070);
    EXPECT_EQ(client.LocalIp(), QStringLiteral("0.0.0.0"));

    // Changing the local address while active rejoins the group on the new interface at once.
    client.SetLocalIp(Loopback);
    EXPECT_TRUE(client.MultiCasted());
    EXPECT_TRUE(receivesGroup(server, inbox, "a"));

    // An address of no interface here: the join fails and says so.
    client.SetLocalIp(QStringLiteral("10.99.0.1"));
    EXPECT_FALSE(client.MultiCasted());

    client.SetLocalIp(QStringLiteral("0.0.0.0"));
    EXPECT_TRUE(client.MultiCasted());
    EXPECT_TRUE(receivesGroup(server, inbox, "b"));

    // Closing drops the membership as well.
    client.SetActive(false);
    EXPECT_FALSE(client.MultiCasted());
}

TEST_F(KelUdp, ReceiverMayCloseTheComponentFromItsHandler) {
    TKelUdp sender, receiver;
    open(sender, 21080, 21081);
    open(receiver, 21081, 21080);
    int calls = 0;
    // The handler closes the receiver on its first call. Three datagrams are sent, yet only one
    // reaches the handler, so delivery stops as soon as the component is closed from inside it.
    QObject::connect(&receiver, &TKelUdp::dataReceived, [&] {
        ++calls;
        receiver.SetActive(false);
    });
    sender.SetIP(Loopback);
    for (int i = 0; i < 3; ++i)
        sender.SendBuf(QByteArray("close"));
    ASSERT_TRUE(runUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(receiver.Active());

    // Reopening on the same ports after a close from the handler works and delivers again.
    open(receiver, 21081, 21080);
    sender.SendBuf(QByteArray("again"));
    ASSERT_TRUE(runUntil([&] { return calls > 1; }));
}

TEST_F(KelUdp, SendStreamSendsTheWholeStreamFromItsStart) {
    TKelUdp sender, receiver;
    Inbox inbox(receiver);
    open(sender, 21090, 21091);
    open(receiver, 21091, 21090);
    sender.SetIP(Loopback);

    QByteArray content("whole stream content");
    QBuffer stream(&content);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    // The read position is moved to 6, yet all 20 bytes arrive and SendStream returns 20, because
    // it sends from the stream's start.
    stream.seek(6);
    EXPECT_EQ(sender.SendStream(stream), content.size());
    ASSERT_TRUE(runUntil([&] { return !inbox.got.isEmpty(); }));
    EXPECT_EQ(inbox.got[0].bytes, content);
}

} // namespace
} // namespace lanora::net
