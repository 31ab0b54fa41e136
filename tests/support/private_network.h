#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace lanora::test {

// A test that opens sockets runs only inside the private namespace of scripts/netns-run:
// outside it the server's group pings would leave the machine.
inline bool inPrivateNetwork() {
    const char* flag = std::getenv("LANORA_IN_NETNS");
    return flag != nullptr && QLatin1String(flag) == QLatin1String("1");
}

inline const char* const NotInNamespace =
    "opens sockets: runs only inside scripts/netns-run (LANORA_IN_NETNS=1)";

// In SetUp or a test body: skips the test with the reason outside the private namespace.
#define LANORA_REQUIRE_PRIVATE_NETWORK()                                                           \
    do {                                                                                           \
        if (!::lanora::test::inPrivateNetwork())                                                   \
            GTEST_SKIP() << ::lanora::test::NotInNamespace;                                        \
    } while (false)

// A port the system hands out as free, so that test processes running side by side in one
// namespace never hear each other. 0 when no socket can be had.
inline quint16 freePort(int type) {
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

inline quint16 freeUdpPort() {
    return freePort(SOCK_DGRAM);
}

inline quint16 freeTcpPort() {
    return freePort(SOCK_STREAM);
}

// A multicast group of this process's own (230.77.n.1).
inline QHostAddress groupAddress() {
    return QHostAddress(quint32(0xE64D0001 + ((::getpid() % 250) << 8)));
}

// The command-line settings that put a server on these ports and this process's group.
inline QStringList networkSettings(quint16 serverUdp, quint16 clientUdp, quint16 serverTcp) {
    return {QStringLiteral("ServerUdp=%1").arg(serverUdp),
            QStringLiteral("ClientUdp=%1").arg(clientUdp),
            QStringLiteral("ServerTcp=%1").arg(serverTcp),
            QStringLiteral("MultiCastIP=%1").arg(groupAddress().toString())};
}

// The same on ports free now (two different ones for the server and the PCs).
inline QStringList privateNetworkSettings() {
    const quint16 serverUdp = freeUdpPort();
    quint16 clientUdp = freeUdpPort();
    while (clientUdp == serverUdp)
        clientUdp = freeUdpPort();
    return networkSettings(serverUdp, clientUdp, freeTcpPort());
}

} // namespace lanora::test
