#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace lanora::net {

class TKelUdp;

// True for a dotted quad: four non-empty parts of digits 0-9, each below 256. Blanks around
// the text are ignored and leading zeros are accepted (010.0.0.1 is ten, not eight).
bool IsIp(const QString& text);

// The address of a dotted quad in network byte order, read with IsIp's rules; nothing for
// any other text.
std::optional<quint32> parseIp(const QString& text);
// Network byte order to dotted text.
QString ipText(quint32 networkOrder);

// "0.0.0.0" for an empty name, the text itself for a dotted quad, else the first IPv4
// address the name resolves to, or an empty text when it does not resolve.
QString ResolveHost(const QString& name);
// The first IPv4 address of this computer's name; empty when the name cannot be read.
QString GetLocalIp();
// The computer name, at most 128 characters.
QString GetLocalHost();

// One network interface as the adapter helpers need it.
struct NetInterface {
    QString name;
    QByteArray hardwareAddress; // empty when the interface has none
    bool ethernet = false;      // hardware type Ethernet
    QString ip;                 // first IPv4 address, empty when none
    QString netmask;            // of that address
    bool up = false;
    bool broadcast = false;
    bool loopback = false;
};

// What the helpers look at: the interfaces and the host's local address. Tests hand in their
// own; the program uses current().
struct HostNetwork {
    QList<NetInterface> interfaces;
    QString localIp;

    static HostNetwork current();
};

// The host's local address, taken from the interfaces themselves: the address of the
// interface that carries the default route, else the first IPv4 address of an interface that
// is up and not a loopback, else `resolved` (the address of the computer's name, which on a
// stock system is a loopback address and useless to the café's PCs).
QString chooseLocalIp(const QList<NetInterface>& interfaces, const QString& defaultRouteInterface,
                      const QString& resolved);
// The name of the interface of the IPv4 default route; empty when there is none.
QString defaultRouteInterface();

// Six bytes as "00-1a-2b-3c-4d-5e".
QString macText(QByteArrayView hardwareAddress);

// The broadcast address of the interface that carries the host's local address and is up,
// broadcast-capable and not a loopback; `fallback` when there is none.
QString GetBroadCastIP(const QString& fallback, const HostNetwork& net = HostNetwork::current());

// One adapter of the server's adapter list, stored as a 549-byte block.
struct AdapterEntry {
    static constexpr int Size = 549;
    static constexpr int MacOffset = 0;
    static constexpr int MacLength = 20;
    static constexpr int DescriptionOffset = 21;
    static constexpr int DescriptionLength = 132;
    static constexpr int IpOffset = 533;
    static constexpr int IpLength = 15;

    QString mac;
    QString description;
    QString ip = QStringLiteral("0.0.0.0");

    QByteArray encode() const;
    // Reads a block of at least Size bytes; nothing for a shorter one.
    static std::optional<AdapterEntry> decode(QByteArrayView block);

    friend bool operator==(const AdapterEntry&, const AdapterEntry&) = default;
};
using AdapterList = QList<AdapterEntry>;

// The other column of the first entry that matches; empty when none does.
QString IpOfMac(const AdapterList& list, const QString& mac);
QString MacOfIp(const AdapterList& list, const QString& ip);

// Refills `list` with the adapters that have a hardware address. Returns the preferred MAC
// when it is listed, else the MAC of the adapter carrying the host's local address, else
// the MAC of an adapter without an address.
QString ListAdapters(AdapterList& list, const QString& preferred,
                     const HostNetwork& net = HostNetwork::current());

// The server's adapter: `current` while it is still an Ethernet adapter of this computer,
// else the last Ethernet adapter carrying the host's local address, else the first one;
// `current` unchanged when there is no Ethernet adapter.
QString ChooseMac(const QString& current, const HostNetwork& net = HostNetwork::current());

struct LocalAddressChoice {
    QString macAddress;
    QString localIp;
};

// Picks the adapter and local address the server works on: refills `macList`, chooses an
// adapter when `macAddress` is empty and moves to the adapter that carries the host's
// address when the chosen one has no usable address. The result is applied to `udp`
// (LocalIp) and returned for the caller to keep (the MAC as its setting, the IP as its
// LocalIP); nothing is returned and nothing changes when no adapter can be chosen.
std::optional<LocalAddressChoice> UpdateLocalIP(AdapterList& macList, const QString& macAddress,
                                                TKelUdp& udp,
                                                const HostNetwork& net = HostNetwork::current());

} // namespace lanora::net
