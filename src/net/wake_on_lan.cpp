/*
 * Parses a hyphenated MAC text into a magic packet and sends that packet once as a UDP datagram.
 * wakeOnLanPacket checks the text and builds the bytes. WakeOnLan pairs the packet with a parsed
 * destination address, opens a datagram socket with broadcast enabled, sends, and closes the
 * socket.
 */
#include "net/wake_on_lan.h"

#include "net/adapters.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lanora::net {

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // -1 marks any non-hex character, and the caller rejects the whole text on it.
    return -1;
}

} // namespace

std::optional<QByteArray> wakeOnLanPacket(const QString& macText) {
    constexpr int TextLength = 17;
    // 17 characters are six two-digit pairs plus five hyphens.
    if (macText.size() != TextLength)
        return std::nullopt;
    QByteArray mac;
    for (int pair = 0; pair < 6; ++pair) {
        const int at = pair * 3;
        // Each pair after the first must follow a hyphen. The third pair starts at 6, so character
        // 5 must be '-'.
        if (pair > 0 && macText[at - 1] != QLatin1Char('-'))
            return std::nullopt;
        const int high = hexDigit(macText[at]);
        const int low = hexDigit(macText[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For example, "A5" gives 10 * 16 + 5 = 165.
        mac.append(char(high * 16 + low));
    }
    QByteArray packet(6, char(0xFF));
    packet.reserve(WakeOnLanPacketSize);
    for (int i = 0; i < 16; ++i)
        packet.append(mac);
    return packet;
}

bool WakeOnLan(const QString& macText, quint16 port, const QString& destination) {
    const auto packet = wakeOnLanPacket(macText);
    const auto address = parseIp(destination);
    if (!packet || !address)
        return false;
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    const int on = 1;
    // Without SO_BROADCAST, sending to a broadcast address is refused. The result of this call is
    // not checked.
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = *address;
    to.sin_port = htons(port);
    const ssize_t sent = sendto(s, packet->constData(), size_t(packet->size()), 0,
                                reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(s);
    // A partial send counts as failure.
    return sent == packet->size();
}

} // namespace lanora::net
