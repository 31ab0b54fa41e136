#include "net/kel_udp.h"

#include "net/adapters.h"

#include <QIODevice>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lanora::net {

namespace {

const QString NoGroup = QStringLiteral("0.0.0.0");
const QString LoopbackAddress = QStringLiteral("127.0.0.1");

// Under a flood the socket never runs dry; handing back to the event loop after this many
// datagrams keeps timers and the window alive. The notifier fires again at once while more
// are queued.
constexpr int DatagramsPerNotification = 256;

in_addr addressOrAny(const QString& text) {
    in_addr a{};
    a.s_addr = parseIp(text).value_or(htonl(INADDR_ANY));
    return a;
}

void setByteOption(int socket, int level, int option, unsigned char value) {
    setsockopt(socket, level, option, &value, sizeof value);
}

void setIntOption(int socket, int level, int option, int value) {
    setsockopt(socket, level, option, &value, sizeof value);
}

void raiseBufferToAtLeast(int socket, int option, int minimum) {
    int size = 0;
    socklen_t length = sizeof size;
    if (getsockopt(socket, SOL_SOCKET, option, &size, &length) == 0 && size < minimum)
        setIntOption(socket, SOL_SOCKET, option, minimum);
}

} // namespace

TKelUdp::TKelUdp(QObject* parent) : QObject(parent), receiveBuffer_(ReceiveBufferSize, '\0') {}

TKelUdp::~TKelUdp() {
    if (FActive || FSocket != -1)
        deactivate();
}

void TKelUdp::SetActive(bool value) {
    if (value && FSocket == -1)
        activate();
    else if (!value && FSocket != -1)
        deactivate();
}

void TKelUdp::activate() {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        throw UdpError(std::string("rz1: ") + std::strerror(errno));
    FSocket = s;

    // Linux takes SO_REUSEADDR as an int only; the time-to-live is a single byte.
    setIntOption(s, SOL_SOCKET, SO_REUSEADDR, 1);
    setByteOption(s, IPPROTO_IP, IP_MULTICAST_TTL, MulticastTtl);
    // Linux hands a socket bound to any address the datagrams of every group some socket on
    // the machine joined; the component hears only the group it joined itself.
    setIntOption(s, IPPROTO_IP, IP_MULTICAST_ALL, 0);
    raiseBufferToAtLeast(s, SO_RCVBUF, MinSocketBuffer);
    raiseBufferToAtLeast(s, SO_SNDBUF, MinSocketBuffer);

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(quint16(FLocalPort));
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(s);
        FSocket = -1;
        throw UdpError("rz2: Can not activate socket");
    }
    FActive = true;

    notifier_ = new QSocketNotifier(s, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TKelUdp::receivePending);
    joinGroup();
}

void TKelUdp::deactivate() {
    leaveGroup();
    // The owner may close the socket from inside dataReceived, that is from inside the
    // notifier's own signal: it is switched off now and freed once that signal has returned.
    if (notifier_ != nullptr) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    shutdown(FSocket, SHUT_RDWR);
    close(FSocket);
    FSocket = -1;
    FActive = false;
    FMultiCasted = false;
}

bool TKelUdp::groupUsable() const {
    return FSocket != -1 && !FMultiCastIP.isEmpty() && FMultiCastIP != NoGroup;
}

void TKelUdp::joinGroup() {
    if (!groupUsable() || FMultiCasted)
        return;
    ip_mreq request{};
    request.imr_multiaddr = addressOrAny(FMultiCastIP);
    request.imr_interface = addressOrAny(FLocalIp);
    FMultiCasted =
        setsockopt(FSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
    setByteOption(FSocket, IPPROTO_IP, IP_MULTICAST_TTL, MulticastTtl);
}

void TKelUdp::leaveGroup() {
    if (groupUsable() && FMultiCasted) {
        ip_mreq request{};
        request.imr_multiaddr = addressOrAny(FMultiCastIP);
        request.imr_interface = addressOrAny(FLocalIp);
        setsockopt(FSocket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof request);
    }
    FMultiCasted = false;
}

void TKelUdp::SetIP(const QString& ip) {
    if (IsIp(ip) && ip != FIP)
        FIP = ip;
}

void TKelUdp::SetHost(const QString& name) {
    FHost = name;
    SetIP(IsIp(name) ? name : ResolveHost(name));
}

void TKelUdp::SetMultiCastIP(const QString& group) {
    leaveGroup();
    if (group.isEmpty() || group == NoGroup) {
        FMultiCastIP = group;
        return;
    }
    if (!IsIp(group))
        return;
    FMultiCastIP = group;
    joinGroup();
}

void TKelUdp::SetLocalIp(const QString& ip) {
    if (ip == FLocalIp)
        return;
    // The membership is dropped with the interface it was made on, then made again on the new
    // one; dropping with the new address would leave the old membership behind.
    leaveGroup();
    FLocalIp = ip;
    joinGroup();
}

void TKelUdp::chooseMulticastInterface() {
    auto usable = [](const QString& ip) {
        return IsIp(ip) && ip != NoGroup && ip != LoopbackAddress;
    };
    if (!usable(FLocalIp))
        FLocalIp = GetLocalIp();
    in_addr chosen = usable(FLocalIp) ? addressOrAny(FLocalIp) : addressOrAny(QString());
    if (setsockopt(FSocket, IPPROTO_IP, IP_MULTICAST_IF, &chosen, sizeof chosen) != 0) {
        chosen.s_addr = htonl(INADDR_ANY);
        setsockopt(FSocket, IPPROTO_IP, IP_MULTICAST_IF, &chosen, sizeof chosen);
    }
}

int TKelUdp::SendBuf(QByteArrayView bytes) {
    if (FSocket == -1)
        return -1;
    const auto destination = parseIp(FIP);
    if (!destination)
        return -1;
    chooseMulticastInterface();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = *destination;
    to.sin_port = htons(quint16(FRemotePort));
    return int(sendto(FSocket, bytes.data(), size_t(bytes.size()), 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to));
}

int TKelUdp::SendStream(QIODevice& stream) {
    if (!stream.isSequential())
        stream.seek(0);
    return SendBuf(stream.readAll());
}

QString TKelUdp::GetBroadCastIP() const {
    return net::GetBroadCastIP(FLocalIp);
}

const QString& TKelUdp::senderText(quint32 address) {
    if (address != lastSender_ || lastSenderText_.isEmpty()) {
        lastSender_ = address;
        lastSenderText_ = ipText(address);
    }
    return lastSenderText_;
}

void TKelUdp::receivePending() {
    for (int n = 0; n < DatagramsPerNotification && FSocket != -1; ++n) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC reports the datagram's real length: one that does not fit is dropped
        // whole rather than handed on cut short.
        const ssize_t count =
            recvfrom(FSocket, receiveBuffer_.data(), size_t(receiveBuffer_.size()), MSG_TRUNC,
                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: the queue is empty; anything else: nothing more to read now
        }
        if (count > receiveBuffer_.size())
            continue;
        Q_EMIT dataReceived(QByteArray(receiveBuffer_.constData(), count),
                            senderText(from.sin_addr.s_addr), ntohs(from.sin_port));
    }
}

} // namespace lanora::net
