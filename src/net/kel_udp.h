#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <stdexcept>

class QIODevice;
class QSocketNotifier;

namespace lanora::net {

// Activation failures: "rz1: " with the system's message when no socket can be made,
// "rz2: Can not activate socket" when the port cannot be bound.
class UdpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

// The one UDP socket of the server: binds the server port, is a member of the multicast
// group the clients listen on, sends a buffer to one address at a time and hands every
// datagram it receives to its owner on the thread that created it.
class TKelUdp : public QObject {
    Q_OBJECT
public:
    static constexpr int ReceiveBufferSize = 8192;
    static constexpr int MinSocketBuffer = 8192;
    static constexpr int MulticastTtl = 64;

    explicit TKelUdp(QObject* parent = nullptr);
    ~TKelUdp() override;

    bool Active() const { return FActive; }
    // Opening throws UdpError and leaves the component closed.
    void SetActive(bool value);
    int Socket() const { return FSocket; }

    int LocalPort() const { return FLocalPort; }
    void SetLocalPort(int port) { FLocalPort = port; } // takes effect at the next activation
    int RemotePort() const { return FRemotePort; }
    void SetRemotePort(int port) { FRemotePort = port; }

    // The destination of the next send; only a dotted quad is taken.
    QString IP() const { return FIP; }
    void SetIP(const QString& ip);
    QString Host() const { return FHost; }
    void SetHost(const QString& name);

    QString MultiCastIP() const { return FMultiCastIP; }
    void SetMultiCastIP(const QString& group);
    bool MultiCasted() const { return FMultiCasted; }
    QString LocalIp() const { return FLocalIp; }
    void SetLocalIp(const QString& ip);

    int ABufSize() const { return FABufSize; }
    void SetABufSize(int size) { FABufSize = size; }
    QString Version() const { return QStringLiteral("1.0.5"); }

    // Bytes sent, or -1 when the socket is closed (no system call then) or the send fails.
    int SendBuf(QByteArrayView bytes);
    // Sends the whole device from its start as one datagram.
    int SendStream(QIODevice& stream);

    // The broadcast address of the host's own network; LocalIp when it cannot be found.
    QString GetBroadCastIP() const;

Q_SIGNALS:
    // One datagram; raised on the owner's thread, so it must stay cheap.
    void dataReceived(QByteArray bytes, QString fromIp, quint16 fromPort);

private:
    void activate();
    void deactivate();
    void joinGroup();
    void leaveGroup();
    bool groupUsable() const;
    void receivePending();
    void chooseMulticastInterface();
    const QString& senderText(quint32 address);

    int FLocalPort = 710;
    int FRemotePort = 711;
    QString FHost;
    QString FIP;
    bool FActive = false;
    int FSocket = -1;
    QString FMultiCastIP;
    bool FMultiCasted = false;
    QString FLocalIp = QStringLiteral("0.0.0.0");
    int FABufSize = 0;

    QSocketNotifier* notifier_ = nullptr; // a child of this component
    QByteArray receiveBuffer_;
    quint32 lastSender_ = 0;
    QString lastSenderText_;
};

} // namespace lanora::net
