// The sending test opens a socket: it skips outside scripts/netns-run.
#include "net/wake_on_lan.h"
#include "support/private_network.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lanora::net {
namespace {

// The expected packet: six 0xFF bytes, then the six-byte address sixteen times, 6 + 16 * 6 = 102
// bytes in all, which WakeOnLanPacketSize must equal.
QByteArray expectedPacket(const QByteArray& mac) {
    QByteArray packet(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        packet += mac;
    return packet;
}

TEST(WakeOnLanPacket, SixFfThenTheMacSixteenTimes) {
    const auto packet = wakeOnLanPacket(QStringLiteral("00-11-22-33-44-55"));
    ASSERT_TRUE(packet.has_value());
    ASSERT_EQ(packet->size(), WakeOnLanPacketSize);
    EXPECT_EQ(*packet, expectedPacket(QByteArray::fromHex("001122334455")));

    // Hex digits are accepted in either letter case.
    const auto upper = wakeOnLanPacket(QStringLiteral("aB-cD-eF-09-fa-CE"));
    ASSERT_TRUE(upper.has_value());
    EXPECT_EQ(*upper, expectedPacket(QByteArray::fromHex("abcdef09face")));
}

TEST(WakeOnLanPacket, RejectsEverythingButSixHexPairsJoinedByHyphens) {
    // Each text breaks one rule: colons, a pair of one or three digits, a trailing or misplaced
    // hyphen, a mixed separator, a non-hex digit, a sign or blank inside a pair, nothing at all,
    // or no separators. The sign and blank cases are ones a lenient number conversion would
    // accept.
    const char* invalid[] = {
        "00:11:22:33:44:55",
        "00-11-22-33-44-5",
        "00-11-22-33-44-555",
        "00-11-22-33-44-55-",
        "0011-22-33-44-556",
        "00-11-22:33-44-55",
        "00-11-22-33-44-5g",
        "+0-11-22-33-44-55",
        " 0-11-22-33-44-55",
        "00-11-22-33-44- 5",
        "",
        "001122334455",
    };
    for (const char* text : invalid)
        EXPECT_FALSE(wakeOnLanPacket(QString::fromLatin1(text)).has_value()) << text;
    // Arabic-Indic digits are digits, but not hexadecimal ones.
    EXPECT_FALSE(wakeOnLanPacket(QString::fromUtf8("\u0660\u0660-11-22-33-44-55")).has_value());
}

TEST(WakeOnLan, SendsThePacketOnceAndNothingForABadText) {
    LANORA_REQUIRE_PRIVATE_NETWORK();
    const quint16 port = 21100;
    const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(receiver, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const QString loopback = QStringLiteral("127.0.0.1");
    // A text with colons, or a destination that is not a dotted quad, makes WakeOnLan return false
    // with nothing sent.
    EXPECT_FALSE(WakeOnLan(QStringLiteral("00:11:22:33:44:55"), port, loopback));
    EXPECT_FALSE(WakeOnLan(QStringLiteral("00-11-22-33-44-55"), port, QStringLiteral("abc")));
    EXPECT_TRUE(WakeOnLan(QStringLiteral("00-11-22-33-44-55"), port, loopback));

    // The bad texts went first: the first datagram to arrive must be the good one.
    pollfd ready{receiver, POLLIN, 0};
    // Waits up to 5 seconds for a datagram on the loopback receiver.
    ASSERT_EQ(poll(&ready, 1, 5000), 1) << "nothing arrived";
    char buffer[512];
    const ssize_t count = recv(receiver, buffer, sizeof buffer, 0);
    ASSERT_EQ(count, WakeOnLanPacketSize);
    EXPECT_EQ(QByteArray(buffer, int(count)), expectedPacket(QByteArray::fromHex("001122334455")));
    // A non-blocking read that finds nothing shows that no second copy was queued.
    EXPECT_EQ(recv(receiver, buffer, sizeof buffer, MSG_DONTWAIT), -1) << "sent once";
    close(receiver);
}

} // namespace
} // namespace lanora::net
