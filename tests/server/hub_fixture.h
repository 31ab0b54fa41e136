#pragma once

// A started hub on loopback ports, client PCs that report to it, and peers that catch what
// it sends. The tests that use it skip outside scripts/netns-run.

#include "support/manual_clock.h"
#include "support/private_network.h"
#include "support/temp_home.h"

#include "net/adapters.h"
#include "net/cafe_record.h"
#include "net/client_data.h"
#include "platform/zlib.h"
#include "server/vorn_class.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace lanora::test {

// Ports and a group of this test process's own, so tests run side by side in one namespace.
inline const quint16 ServerPort = freeUdpPort();
inline const quint16 ClientPort = [] {
    quint16 port = freeUdpPort();
    while (port == ServerPort)
        port = freeUdpPort();
    return port;
}();
inline const QString Group = groupAddress().toString();

// A client PC's socket on the clients' port: collects what the server sends to it.
class UdpPeer {
public:
    // `group`: also a member of the multicast group (then bound to any address).
    explicit UdpPeer(const QString& ip, bool group = false) : ip_(ip) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(ClientPort);
        local.sin_addr.s_addr = group ? htonl(INADDR_ANY) : *net::parseIp(ip);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            ADD_FAILURE() << "cannot bind the peer at " << ip.toStdString();
        if (group) {
            ip_mreq request{};
            request.imr_multiaddr.s_addr = *net::parseIp(Group);
            request.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
            if (setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) != 0)
                ADD_FAILURE() << "cannot join the group";
        }
    }
    ~UdpPeer() { close(fd_); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    // Everything that arrived before a fence datagram the test sends now: loopback keeps
    // the order, so nothing the server sent earlier is still on its way.
    QList<QByteArray> received() {
        sendFence();
        QList<QByteArray> out;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 5000) != 1) {
                ADD_FAILURE() << "fence datagram lost";
                return out;
            }
            QByteArray buffer(8192, '\0');
            const ssize_t n = recv(fd_, buffer.data(), size_t(buffer.size()), 0);
            if (n < 0)
                continue;
            buffer.truncate(n);
            if (buffer == fence())
                return out;
            out.append(buffer);
        }
    }

private:
    static QByteArray fence() { return QByteArrayLiteral("fence"); }
    void sendFence() const {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(ClientPort);
        to.sin_addr.s_addr = ip_ == Group ? htonl(INADDR_LOOPBACK) : *net::parseIp(ip_);
        sendto(s, fence().constData(), size_t(fence().size()), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
        close(s);
    }

    QString ip_;
    int fd_ = -1;
};

// A datagram as the server sent it: inflated when compressed.
inline net::TClientData decodeSent(const QByteArray& bytes) {
    if (bytes.size() == net::TClientData::RecordSize)
        return net::TClientData::decode(bytes);
    const auto plain = platform::zInflate(bytes, net::TClientData::RecordSize);
    EXPECT_TRUE(plain.has_value());
    return net::TClientData::decode(plain.value_or(QByteArray()));
}

inline QList<net::TCafeCommand> commandsOf(const QList<QByteArray>& datagrams) {
    QList<net::TCafeCommand> out;
    for (const QByteArray& d : datagrams)
        out.append(decodeSent(d).Command);
    return out;
}

// A report of a client PC as it arrives at the server.
inline net::TClientData report(const QString& host, net::TCafeCommand command,
                               net::TClientState status = net::TClientState::csFree,
                               const QString& version = QStringLiteral("4.1.0")) {
    net::TClientData rec;
    rec.Key = net::TCafeKey::fromText(settings::DefaultKey);
    rec.Command = command;
    rec.Info.SendMode = net::smServer;
    rec.Info.Host = net::THostName::fromText(host);
    rec.Info.Status = status;
    rec.Info.Version = net::TCafeKey::fromText(version);
    rec.Info.ResInt1 = 1; // shows its PC name, as the server's default asks
    return rec;
}

class HubTest : public ::testing::Test {
protected:
    HubTest() { makeHub(false); }
    void SetUp() override { LANORA_REQUIRE_PRIVATE_NETWORK(); }

    // `debug`: as started with "-DUMP".
    void makeHub(bool debug) {
        hub.reset();
        auto s = settings::ServerSettings();
        s.LocalPort = ServerPort;
        s.RemotePort = ClientPort;
        s.MulticastIP = Group;
        hub = std::make_unique<server::TVornClass>(clock, home.home(), debug);
        hub->setNetworkSource([] { return net::HostNetwork{}; });
        hub->setSettings(s);
    }

    void changeSettings(const std::function<void(settings::ServerSettings&)>& change) {
        auto s = hub->settings();
        change(s);
        hub->setSettings(s);
    }

    void start() { hub->SetActive(true); }

    // Hands a datagram to the receive path as if it came from `ip`.
    void deliver(const net::TClientData& rec, const QString& ip) {
        hub->OnData(rec.encode(), ip, ClientPort);
    }

    sessions::TVornClient* client(const QString& host) {
        return hub->VornClients().GetFromHost(host);
    }

    QString readFile(const QString& relative) const {
        QFile f(home.file(relative));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

    ManualClock clock;
    TempHome home;
    std::unique_ptr<server::TVornClass> hub;
};

} // namespace lanora::test
