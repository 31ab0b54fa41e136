#pragma once

// Raw client-PC sockets for the TCP channel tests, and the event loop the channel needs
// while a peer runs on its own thread. Run the tests that use it under scripts/netns-run.

#include "net/payloads.h"
#include "settings/server_settings.h"
#include "support/event_loop.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <future>

namespace lanora::test {

// Runs a peer on its own thread while the event loop serves it; its result.
template <typename F> auto runPeer(F peer) {
    auto future = std::async(std::launch::async, peer);
    EXPECT_TRUE(runUntil([&] {
        return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    })) << "the peer did not finish";
    return future.get();
}

// A TCP connection from a given loopback address.
class TcpPeer {
public:
    TcpPeer(const QString& fromIp, quint16 port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, fromIp.toLatin1().constData(), &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~TcpPeer() { ::close(fd_); }
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    bool connected() const { return connected_; }

    bool send(const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::send(fd_, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // Tells the server nothing more will come.
    void finishSending() { ::shutdown(fd_, SHUT_WR); }

    // Up to `length` bytes, fewer when the server closes first.
    QByteArray read(qsizetype length) {
        QByteArray out;
        char buffer[8192];
        while (out.size() < length) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 30000) != 1)
                break;
            const ssize_t n = ::recv(
                fd_, buffer, size_t(std::min<qsizetype>(sizeof buffer, length - out.size())), 0);
            if (n <= 0)
                break;
            out.append(buffer, n);
        }
        return out;
    }

    // Everything until the server closes the connection.
    QByteArray readToEnd() { return read(qsizetype(1) << 30); }

private:
    int fd_ = -1;
    bool connected_ = false;
};

inline QByteArray requestHeader(quint8 kind, const QByteArray& data = {},
                                const QString& key = settings::DefaultKey) {
    net::TTransferRequest request;
    request.Key = net::ShortString<30>::fromText(key);
    request.Kind = kind;
    std::copy_n(data.constData(), std::min<qsizetype>(data.size(), net::CafeRecordSize),
                request.Data.begin());
    return request.encode();
}

inline QByteArray le32(qint32 value) {
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

inline QByteArray le64(qint64 value) {
    QByteArray out(8, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

} // namespace lanora::test
