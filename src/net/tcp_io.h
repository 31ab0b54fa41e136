#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>

#include <atomic>
#include <optional>

class QIODevice;

// Blocking-style TCP transfers for worker threads. Every wait also watches a stop signal, so
// a thread told to stop leaves any transfer at once; the sockets themselves stay
// non-blocking, and "would block" simply means waiting again.
namespace lanora::net {

// Every transfer moves data in pieces of at most this many bytes.
inline constexpr qint64 TcpPieceSize = 8192;
// A transfer that moves no byte for this long is given up: a PC that lost power in the
// middle of one must not hold the thread that serves it.
inline constexpr int TcpStallTimeoutMs = 30000;

// Set once, stays set; wakes every wait that watches it.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void set();
    bool isSet() const { return set_.load(); }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::atomic<bool> set_{false};
};

// One TCP connection as a worker thread sees it. Owns the descriptor (shut down in both
// directions and closed when the link goes) and counts every byte it moves. Every read and
// write waits at most `stallTimeoutMs` for the peer to take or give the next piece.
class TcpLink {
public:
    enum class Wait { Ready, Stopped, TimedOut, Failed };

    TcpLink(int fd, const StopSignal& stop, int stallTimeoutMs = TcpStallTimeoutMs);
    ~TcpLink();
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The peer's IPv4 address as a number in host order; 0 when unknown.
    quint32 peerIp() const;

    // Until there is something to read (or the peer closed), the stop signal or the deadline.
    Wait waitReadable(QDeadlineTimer deadline = QDeadlineTimer::Forever);

    // Each returns the bytes moved; fewer than asked means the peer closed, an error, a stop,
    // the deadline or a stall.
    qint64 sendAll(QByteArrayView bytes);
    QByteArray recvExact(qint64 length, QDeadlineTimer deadline = QDeadlineTimer::Forever);
    qint64 recvInto(QIODevice& out, qint64 length);
    // One piece of at most `max` bytes: 0 when the peer closed, on an error, a stop or a
    // stall.
    qint64 recvSome(char* buffer, qint64 max);
    // The device from its start.
    qint64 sendDevice(QIODevice& in);
    // From `offset` for about `sliceMs`, so that the caller can report progress between
    // slices; returns the new offset.
    qint64 sendFileFrom(QIODevice& in, qint64 offset, int sliceMs);

    qint64 sent() const { return sent_; }
    qint64 received() const { return received_; }

private:
    // Until the socket is ready for `events`, within the stall time and the deadline.
    bool waitFor(short events, QDeadlineTimer deadline = QDeadlineTimer::Forever);

    int fd_;
    const StopSignal& stop_;
    const int stallTimeoutMs_;
    qint64 sent_ = 0;
    qint64 received_ = 0;
};

// Connects to ip:port within timeoutMs (or until the stop signal); the descriptor or -1.
int connectTcp(const QString& ip, quint16 port, int timeoutMs, const StopSignal& stop);

// A non-blocking listening socket on every local address; -1 on failure.
int listenTcp(quint16 port, int backlog);
// The local port a socket is bound to (0 when unknown).
quint16 boundPort(int fd);

struct AcceptedPeer {
    int fd;
    QString ip; // dotted
};
// The next waiting connection of a listening socket, non-blocking; nothing when none waits.
std::optional<AcceptedPeer> acceptTcp(int listenFd);
// Shuts a descriptor down in both directions and closes it.
void closeTcp(int fd);

} // namespace lanora::net
