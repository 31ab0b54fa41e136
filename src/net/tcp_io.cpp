/*
 * Implements StopSignal as an eventfd plus an atomic flag, and TcpLink as a non-blocking socket
 * whose reads and writes wait through pollWithStop. Each wait polls the socket together with the
 * stop descriptor, so setting the signal from another thread wakes a waiting transfer. TcpLink
 * counts the bytes it moves and applies its stall time to each piece. The free functions connect,
 * listen on, accept and close raw IPv4 descriptors that a TcpLink can then take over.
 */
#include "net/tcp_io.h"

#include <QIODevice>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace lanora::net {

namespace {

// EINTR counts as would-block, so an interrupted send or recv is retried after a wait.
bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

void makeNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// poll takes an int of milliseconds. Forever becomes -1 (no limit) and an expired deadline becomes
// 0. Longer waits are capped at 2^30 ms so that the value fits.
int pollTimeout(QDeadlineTimer deadline) {
    if (deadline.isForever())
        return -1;
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, 1 << 30));
}

// Waits for `events` on fd or for the stop signal. 1 ready, 0 time-out, -1 stopped or failed.
int pollWithStop(int fd, short events, const StopSignal& stop, QDeadlineTimer deadline) {
    for (;;) {
        if (stop.isSet())
            return -1;
        // The stop descriptor becomes readable once set writes to it, and it stays readable
        // because nothing reads the counter back.
        std::array<pollfd, 2> fds{pollfd{fd, events, 0}, pollfd{stop.fd(), POLLIN, 0}};
        const int n = ::poll(fds.data(), fds.size(), pollTimeout(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        // Any event on the stop descriptor wins, even when the socket is ready too.
        if (n < 0 || fds[1].revents != 0)
            return -1;
        if (n == 0)
            return 0;
        return 1;
    }
}

} // namespace

// If eventfd fails, fd_ stays -1 and poll ignores that entry, so a stop is then seen only through
// the flag checked before each poll.
StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
    if (fd_ >= 0)
        ::close(fd_);
}

void StopSignal::set() {
    // The flag is stored before the wake-up write, so a waiter woken by the descriptor already
    // sees isSet true.
    set_.store(true);
    const quint64 one = 1;
    if (fd_ >= 0) {
        // Only fails when the counter is already full, which wakes the waits just as well.
        [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
    }
}

TcpLink::TcpLink(int fd, const StopSignal& stop, int stallTimeoutMs)
    : fd_(fd), stop_(stop), stallTimeoutMs_(stallTimeoutMs) {
    if (fd_ >= 0)
        makeNonBlocking(fd_);
}

TcpLink::~TcpLink() {
    closeTcp(fd_);
}

quint32 TcpLink::peerIp() const {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET)
        return 0;
    return ntohl(peer.sin_addr.s_addr);
}

bool TcpLink::waitFor(short events, QDeadlineTimer deadline) {
    // The stall deadline starts anew on each call, so each piece gets up to stallTimeoutMs;
    // std::min takes whichever of it and the caller's deadline ends first.
    const QDeadlineTimer stall(stallTimeoutMs_);
    return pollWithStop(fd_, events, stop_, std::min(deadline, stall)) == 1;
}

TcpLink::Wait TcpLink::waitReadable(QDeadlineTimer deadline) {
    switch (pollWithStop(fd_, POLLIN, stop_, deadline)) {
    case 1:
        return Wait::Ready;
    case 0:
        return Wait::TimedOut;
    default:
        // pollWithStop gives -1 both for a stop and for a failure; the flag tells them apart.
        return stop_.isSet() ? Wait::Stopped : Wait::Failed;
    }
}

qint64 TcpLink::sendAll(QByteArrayView bytes) {
    qint64 done = 0;
    while (done < bytes.size() && !stop_.isSet()) {
        const qint64 piece = std::min<qint64>(TcpPieceSize, bytes.size() - done);
        // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE; send fails instead and the loop
        // ends.
        const ssize_t n = ::send(fd_, bytes.data() + done, size_t(piece), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            sent_ += n;
        } else if (n < 0 && wouldBlock(errno)) {
            // A stall, stop or error ends the loop, and the bytes sent so far are returned.
            if (!waitFor(POLLOUT))
                break;
        } else {
            break;
        }
    }
    return done;
}

qint64 TcpLink::recvSome(char* buffer, qint64 max) {
    while (!stop_.isSet()) {
        const ssize_t n = ::recv(fd_, buffer, size_t(std::min(max, TcpPieceSize)), 0);
        if (n > 0) {
            received_ += n;
            return n;
        }
        // recv returning 0 means the peer closed.
        if (n == 0 || !wouldBlock(errno))
            return 0;
        if (!waitFor(POLLIN))
            return 0;
    }
    return 0;
}

QByteArray TcpLink::recvExact(qint64 length, QDeadlineTimer deadline) {
    QByteArray out;
    std::array<char, TcpPieceSize> piece{};
    // The caller's deadline bounds the whole read, while the stall time bounds each wait. Example:
    // a length of 20000 is read in at most 8192, 8192 and 3616 bytes.
    while (out.size() < length) {
        if (!waitFor(POLLIN, deadline))
            break;
        const ssize_t n =
            ::recv(fd_, piece.data(), size_t(std::min(length - out.size(), TcpPieceSize)), 0);
        if (n > 0) {
            received_ += n;
            out.append(piece.data(), n);
        } else if (n == 0 || !wouldBlock(errno)) {
            break;
        }
    }
    return out;
}

qint64 TcpLink::recvInto(QIODevice& out, qint64 length) {
    std::array<char, TcpPieceSize> piece{};
    qint64 done = 0;
    while (done < length) {
        const qint64 n = recvSome(piece.data(), std::min(length - done, TcpPieceSize));
        // A short write to the device also ends the transfer, so done counts only bytes both
        // received and written.
        if (n <= 0 || out.write(piece.data(), n) != n)
            break;
        done += n;
    }
    return done;
}

qint64 TcpLink::sendDevice(QIODevice& in) {
    if (!in.seek(0))
        return 0;
    std::array<char, TcpPieceSize> piece{};
    qint64 done = 0;
    for (;;) {
        const qint64 n = in.read(piece.data(), TcpPieceSize);
        if (n <= 0)
            break;
        const qint64 went = sendAll(QByteArrayView(piece.data(), n));
        done += went;
        // When sendAll stops early, the unsent rest of the piece is not retried.
        if (went < n)
            break;
    }
    return done;
}

qint64 TcpLink::sendFileFrom(QIODevice& in, qint64 offset, int sliceMs) {
    // On a failed seek the offset comes back unchanged, so the caller sees no progress.
    if (!in.seek(offset))
        return offset;
    const QDeadlineTimer slice(sliceMs);
    std::array<char, TcpPieceSize> piece{};
    // The slice is checked only between pieces, so one sendAll can run past it by up to the stall
    // time per wait.
    while (!slice.hasExpired() && !stop_.isSet()) {
        const qint64 n = in.read(piece.data(), TcpPieceSize);
        if (n <= 0)
            break;
        const qint64 went = sendAll(QByteArrayView(piece.data(), n));
        offset += went;
        if (went < n)
            break;
    }
    return offset;
}

int connectTcp(const QString& ip, quint16 port, int timeoutMs, const StopSignal& stop) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // Only dotted IPv4 text is accepted; a host name fails here.
    if (::inet_pton(AF_INET, ip.toLatin1().constData(), &to.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return fd;
    // A non-blocking connect normally fails with EINPROGRESS, and writability then only means the
    // attempt finished.
    if (errno == EINPROGRESS && pollWithStop(fd, POLLOUT, stop, QDeadlineTimer(timeoutMs)) == 1) {
        int error = 0;
        socklen_t size = sizeof error;
        // SO_ERROR tells whether the finished attempt succeeded.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return fd;
    }
    ::close(fd);
    return -1;
}

int listenTcp(quint16 port, int backlog) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// After listenTcp with port 0, this gives the port the system chose.
quint16 boundPort(int fd) {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

std::optional<AcceptedPeer> acceptTcp(int listenFd) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    // accept4 makes the new descriptor non-blocking and close-on-exec in one call; with no
    // connection waiting it fails and nothing is returned.
    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &size,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::array<char, INET_ADDRSTRLEN> text{};
    ::inet_ntop(AF_INET, &peer.sin_addr, text.data(), text.size());
    return AcceptedPeer{fd, QString::fromLatin1(text.data())};
}

void closeTcp(int fd) {
    // A negative descriptor, such as the -1 from a failed connectTcp, is ignored.
    if (fd < 0)
        return;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace lanora::net
