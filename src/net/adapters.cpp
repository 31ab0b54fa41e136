/*
 * Finds the host's network interfaces and chooses the local IPv4 address and MAC the program works
 * with. HostNetwork::current merges the link-layer and IPv4 entries that share an interface name
 * into one snapshot, and it picks the local IP with the default-route interface first. The
 * listing, broadcast and MAC choices then work only from that snapshot. UpdateLocalIP rebuilds the
 * adapter list, settles on a MAC and its IP, and hands the IP to the UDP object.
 */
#include "net/adapters.h"

#include "net/kel_udp.h"
#include "net/wire.h"

#include <QFile>
#include <QStringList>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace lanora::net {

namespace {

const QString AnyAddress = QStringLiteral("0.0.0.0");
const QString LoopbackAddress = QStringLiteral("127.0.0.1");
const QString NoMac = QStringLiteral("00-00-00-00-00-00");

// Only IPv4 yields text; a null address or another family yields an empty string, which callers
// treat as no address.
QString addressText(const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET)
        return {};
    return ipText(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

// First IPv4 address of a name, through the system's resolver.
QString firstIpv4Of(const QByteArray& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || found == nullptr)
        return {};
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const QString ip = addressText(a->ai_addr);
        if (!ip.isEmpty())
            return ip;
    }
    return {};
}

// getifaddrs gives one entry per address, so all entries of one name fold into one NetInterface.
// That interface is appended the first time its name appears.
NetInterface& interfaceNamed(QList<NetInterface>& list, const QString& name) {
    for (NetInterface& i : list)
        if (i.name == name)
            return i;
    NetInterface added;
    added.name = name;
    list.append(added);
    return list.last();
}

bool usableLocalIp(const QString& ip) {
    return !ip.isEmpty() && ip != AnyAddress && ip != LoopbackAddress;
}

} // namespace

std::optional<quint32> parseIp(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 hostOrder = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        const uint value = part.toUInt();
        if (value > 255)
            return std::nullopt;
        hostOrder = (hostOrder << 8) | value;
    }
    return htonl(hostOrder);
}

bool IsIp(const QString& text) {
    return parseIp(text).has_value();
}

QString ipText(quint32 networkOrder) {
    const quint32 a = ntohl(networkOrder);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg(a & 0xFF);
}

QString ResolveHost(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return AnyAddress;
    if (IsIp(trimmed))
        return trimmed;
    return firstIpv4Of(trimmed.toLocal8Bit());
}

QString GetLocalHost() {
    // The zeroed buffer and the length one short of it keep a zero byte after even a truncated
    // name.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name).left(128);
}

QString GetLocalIp() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return firstIpv4Of(QByteArray(name));
}

// Prefers the default-route interface if it is up, not loopback and has an IPv4 address. Otherwise
// it takes the first such interface in list order, and failing that the resolver's address for the
// host name, which may be empty.
QString chooseLocalIp(const QList<NetInterface>& interfaces, const QString& defaultRouteInterface,
                      const QString& resolved) {
    auto usable = [](const NetInterface& i) { return i.up && !i.loopback && !i.ip.isEmpty(); };
    for (const NetInterface& i : interfaces)
        if (i.name == defaultRouteInterface && usable(i))
            return i.ip;
    for (const NetInterface& i : interfaces)
        if (usable(i))
            return i.ip;
    return resolved;
}

QString defaultRouteInterface() {
    // Lines of "Iface Destination Gateway Flags ...", hexadecimal; the default route's
    // destination is 00000000.
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return {};
    routes.readLine(); // the heading
    while (!routes.atEnd()) {
        const QList<QByteArray> fields = routes.readLine().simplified().split(' ');
        // Field 1 is the destination and field 3 the flags; only a route with the lowest flag bit
        // (up) set counts.
        if (fields.size() > 3 && fields.at(1) == "00000000" &&
            (fields.at(3).toUInt(nullptr, 16) & 1))
            return QString::fromLocal8Bit(fields.at(0));
    }
    return {};
}

HostNetwork HostNetwork::current() {
    HostNetwork net;
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0)
        return net;
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(first, &freeifaddrs);
    for (const ifaddrs* a = first; a != nullptr; a = a->ifa_next) {
        NetInterface& i = interfaceNamed(net.interfaces, QString::fromLocal8Bit(a->ifa_name));
        i.up = (a->ifa_flags & IFF_UP) != 0;
        i.broadcast = (a->ifa_flags & IFF_BROADCAST) != 0;
        i.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        if (a->ifa_addr == nullptr)
            continue;
        if (a->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            i.ethernet = link->sll_hatype == ARPHRD_ETHER;
            // The length is capped at the size of sll_addr, so a larger sll_halen cannot read past
            // the array.
            i.hardwareAddress = QByteArray(reinterpret_cast<const char*>(link->sll_addr),
                                           qMin(int(link->sll_halen), int(sizeof link->sll_addr)));
        } else if (a->ifa_addr->sa_family == AF_INET && i.ip.isEmpty()) {
            i.ip = addressText(a->ifa_addr);
            i.netmask = addressText(a->ifa_netmask);
        }
    }
    net.localIp = chooseLocalIp(net.interfaces, defaultRouteInterface(), GetLocalIp());
    return net;
}

QString macText(QByteArrayView hardwareAddress) {
    QStringList pairs;
    for (char byte : hardwareAddress)
        pairs.append(QStringLiteral("%1").arg(uint(quint8(byte)), 2, 16, QLatin1Char('0')));
    return pairs.join(QLatin1Char('-'));
}

QString GetBroadCastIP(const QString& fallback, const HostNetwork& net) {
    for (const NetInterface& i : net.interfaces) {
        // Only the interface holding the chosen local IP can give the address, and only when it is
        // up, broadcast-capable and not loopback.
        if (i.ip != net.localIp || !i.up || !i.broadcast || i.loopback)
            continue;
        const auto address = parseIp(i.ip);
        const auto mask = parseIp(i.netmask);
        if (address && mask)
            return ipText((*address & *mask) | ~*mask);
    }
    return fallback;
}

QByteArray AdapterEntry::encode() const {
    WireWriter w(Size);
    w.put(MacOffset, ShortString<MacLength>::fromText(mac));
    w.put(DescriptionOffset, ShortString<DescriptionLength>::fromText(description));
    w.put(IpOffset, ShortString<IpLength>::fromText(ip));
    return w.take();
}

std::optional<AdapterEntry> AdapterEntry::decode(QByteArrayView block) {
    // A short block gives nothing instead of reading past its end; bytes after Size are ignored.
    if (block.size() < Size)
        return std::nullopt;
    const WireReader r(block);
    return AdapterEntry{.mac = r.shortString<MacLength>(MacOffset).text(),
                        .description = r.shortString<DescriptionLength>(DescriptionOffset).text(),
                        .ip = r.shortString<IpLength>(IpOffset).text()};
}

QString IpOfMac(const AdapterList& list, const QString& mac) {
    for (const AdapterEntry& e : list)
        if (e.mac == mac)
            return e.ip;
    return {};
}

QString MacOfIp(const AdapterList& list, const QString& ip) {
    for (const AdapterEntry& e : list)
        if (e.ip == ip)
            return e.mac;
    return {};
}

QString ListAdapters(AdapterList& list, const QString& preferred, const HostNetwork& net) {
    list.clear();
    QString preferredMac, localMac, addresslessMac;
    for (const NetInterface& i : net.interfaces) {
        // Only 6-byte hardware addresses are listed. All-zero and repeated MACs are skipped, so
        // the first interface showing a MAC keeps it.
        if (i.hardwareAddress.size() != 6)
            continue;
        const QString mac = macText(i.hardwareAddress);
        const bool listed = std::any_of(list.cbegin(), list.cend(),
                                        [&](const AdapterEntry& e) { return e.mac == mac; });
        if (mac == NoMac || listed)
            continue;
        const QString ip = i.ip.isEmpty() ? AnyAddress : i.ip;
        list.append(AdapterEntry{
            .mac = mac, .description = i.name.left(AdapterEntry::DescriptionLength), .ip = ip});
        if (mac == preferred)
            preferredMac = mac;
        if (ip == net.localIp)
            localMac = mac;
        if (ip == AnyAddress)
            addresslessMac = mac;
    }
    if (!preferredMac.isEmpty())
        return preferredMac;
    return localMac.isEmpty() ? addresslessMac : localMac;
}

QString ChooseMac(const QString& current, const HostNetwork& net) {
    QStringList macs;
    qsizetype chosen = 0;
    for (const NetInterface& i : net.interfaces) {
        // An empty hardware address also counts as zero, since its zero-byte count of 0 equals its
        // size.
        const bool zero = i.hardwareAddress.count('\0') == i.hardwareAddress.size();
        if (!i.ethernet || zero)
            continue;
        const QString mac = macText(i.hardwareAddress);
        if (!macs.contains(mac))
            macs.append(mac);
        // chosen stays 0, the first MAC, when no interface carries the local IP.
        if (!net.localIp.isEmpty() && i.ip == net.localIp)
            chosen = macs.indexOf(mac);
    }
    // A current MAC that is still present is kept. With no Ethernet MAC at all, the current one
    // comes back even if it has gone.
    if (macs.isEmpty() || macs.contains(current))
        return current;
    return macs[chosen];
}

std::optional<LocalAddressChoice> UpdateLocalIP(AdapterList& macList, const QString& macAddress,
                                                TKelUdp& udp, const HostNetwork& net) {
    ListAdapters(macList, QString(), net);
    QString mac = macAddress;
    if (mac.isEmpty())
        mac = ChooseMac(mac, net);
    if (mac.isEmpty())
        return std::nullopt;

    QString ip = IpOfMac(macList, mac);
    if (!usableLocalIp(ip))
        ip = net.localIp;
    // The MAC is then replaced by the listed adapter carrying that IP, when one exists, so that
    // the MAC and the IP belong to the same adapter.
    const QString carrier = MacOfIp(macList, ip);
    if (!carrier.isEmpty())
        mac = carrier;

    udp.SetLocalIp(ip);
    return LocalAddressChoice{.macAddress = mac, .localIp = ip};
}

} // namespace lanora::net
