#pragma once

#include <QCoreApplication>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QUdpSocket>

#include <unistd.h>

#include <cstdlib>

namespace lanora::e2e {

// Everything here opens sockets; outside the private namespace of scripts/netns-run the
// server's group pings would leave the machine.
inline bool inPrivateNetwork() {
    const char* flag = std::getenv("LANORA_IN_NETNS");
    return flag != nullptr && QLatin1String(flag) == QLatin1String("1");
}

inline const char* const NotInNamespace =
    "opens sockets: runs only inside scripts/netns-run (LANORA_IN_NETNS=1)";

inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "e2e_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Ports the system hands out as free, so that test processes running side by side in one
// namespace never hear each other.
inline quint16 freeUdpPort() {
    QUdpSocket probe;
    return probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0) ? probe.localPort() : 0;
}

inline quint16 freeTcpPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress(QHostAddress::AnyIPv4), 0) ? probe.serverPort() : 0;
}

// A range of PC addresses and a group of this process's own (the simulator's unit tests use
// 127.n.0.x; these use 127.n.200.x).
inline QHostAddress firstPcAddress() {
    return QHostAddress(quint32(0x7F00C802 + ((1 + ::getpid() % 250) << 16)));
}

inline QHostAddress groupAddress() {
    return QHostAddress(quint32(0xE64D0001 + ((::getpid() % 250) << 8))); // 230.77.n.1
}

// The command-line settings that put a server on these ports and this group.
inline QStringList networkSettings(quint16 serverUdp, quint16 clientUdp, quint16 serverTcp) {
    return {QStringLiteral("ServerUdp=%1").arg(serverUdp),
            QStringLiteral("ClientUdp=%1").arg(clientUdp),
            QStringLiteral("ServerTcp=%1").arg(serverTcp),
            QStringLiteral("MultiCastIP=%1").arg(groupAddress().toString())};
}

} // namespace lanora::e2e
