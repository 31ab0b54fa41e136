/*
 * Wraps one raw, non-blocking IPv4 UDP socket. The constructor creates, configures and binds it,
 * throwing EndpointError with the system's errno text when a step fails, then hands the descriptor
 * to a QSocketNotifier so that readiness calls receivePending on the owner's event loop.
 * receivePending drains a bounded batch of datagrams and emits each with its sender's address and
 * port, while sendTo and joinGroup act directly on the same descriptor. raiseFileLimit stands
 * apart and lifts the process's soft open-file limit so that many endpoints can exist at once.
 */
#include "clientsim/udp_endpoint.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lanora::clientsim {

namespace {

// Converts host-order Qt values to network order, e.g. port 5000 is stored as htons(5000).
sockaddr_in socketAddress(const QHostAddress& address, quint16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address.toIPv4Address());
    return a;
}

// Formats errno at the moment of the call, so callers must not run anything that changes errno in
// between.
[[noreturn]] void fail(const QString& what) {
    throw EndpointError(QStringLiteral("%1: %2")
                            .arg(what, QString::fromLocal8Bit(std::strerror(errno)))
                            .toStdString());
}

// Enough for a burst of answers from the server to a whole room without losing any.
constexpr int ReceiveBuffer = 256 * 1024;
// Bigger than any datagram of the protocol, compressed or not.
constexpr int MaxDatagram = 8192;

} // namespace

UdpEndpoint::UdpEndpoint(const QHostAddress& address, quint16 port, QObject* parent)
    : QObject(parent) {
    // Non-blocking, so recvfrom returns -1 once the queue is empty instead of stalling the event
    // loop.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        fail(QStringLiteral("socket"));
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &ReceiveBuffer, sizeof ReceiveBuffer);
    const sockaddr_in a = socketAddress(address, port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        // close may overwrite errno, so the bind error is saved and restored before fail reads it.
        const int saved = errno;
        ::close(fd_);
        fd_ = -1;
        errno = saved;
        fail(QStringLiteral("bind %1:%2").arg(address.toString()).arg(port));
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UdpEndpoint::receivePending);
}

UdpEndpoint::~UdpEndpoint() {
    // Stops the notifier watching the descriptor before it is closed.
    if (notifier_)
        notifier_->setEnabled(false);
    if (fd_ >= 0)
        ::close(fd_);
}

void UdpEndpoint::joinGroup(const QHostAddress& group) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = htonl(group.toIPv4Address());
    // Binds the membership to the loopback interface, where the simulated PCs and the server
    // exchange traffic.
    m.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0)
        fail(QStringLiteral("join %1 on loopback").arg(group.toString()));
}

qint64 UdpEndpoint::sendTo(const QByteArray& bytes, const QHostAddress& address, quint16 port) {
    const sockaddr_in a = socketAddress(address, port);
    return ::sendto(fd_, bytes.constData(), size_t(bytes.size()), 0,
                    reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

void UdpEndpoint::receivePending() {
    QByteArray buffer(MaxDatagram, Qt::Uninitialized);
    // A bounded batch per wake-up keeps one busy socket from starving the others.
    for (int i = 0; i < 64; ++i) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buffer.data(), size_t(buffer.size()), 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        // Ends the batch on any error, including the would-block result of an empty queue.
        if (n < 0)
            return;
        Q_EMIT datagram(buffer.first(n), QHostAddress(ntohl(from.sin_addr.s_addr)),
                        ntohs(from.sin_port));
    }
}

bool raiseFileLimit(quint64 wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= wanted)
        return true;
    // Lowers nothing: with soft 1024, hard 4096 and wanted 10000 it sets 4096 and returns false;
    // an unlimited hard limit takes wanted exactly.
    limit.rlim_cur =
        limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    return limit.rlim_cur >= wanted;
}

} // namespace lanora::clientsim
