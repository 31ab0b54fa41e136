#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>

class QSocketNotifier;

namespace lanora::clientsim {

class EndpointError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One bound UDP socket whose datagrams arrive as a signal on the owner's thread. Plain POSIX
// so that thousands of them stay cheap and the group membership names its interface exactly.
class UdpEndpoint : public QObject {
    Q_OBJECT
public:
    // Binds address:port; throws EndpointError with the system's reason when it cannot.
    UdpEndpoint(const QHostAddress& address, quint16 port, QObject* parent = nullptr);
    ~UdpEndpoint() override;

    // Joins a multicast group on the loopback interface.
    void joinGroup(const QHostAddress& group);

    // Bytes sent, or -1.
    qint64 sendTo(const QByteArray& bytes, const QHostAddress& address, quint16 port);

Q_SIGNALS:
    void datagram(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort);

private:
    void receivePending();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr; // a child of this object
};

// Lets this process open at least `wanted` files (up to the hard limit). False when the limit
// stays below it.
bool raiseFileLimit(quint64 wanted);

} // namespace lanora::clientsim
