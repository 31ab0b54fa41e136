/*
 * Tests the address helpers: IPv4 and MAC text, name resolution, the fixed-size AdapterEntry
 * block, and the choices made from a HostNetwork snapshot. Most tests build HostNetwork by hand
 * from NetInterface values, so ListAdapters, ChooseMac, UpdateLocalIP, GetBroadCastIP and
 * chooseLocalIp run against known interfaces instead of the machine's own. ListAdapters refills an
 * AdapterList from the snapshot, and MacOfIp and IpOfMac read that list. UpdateLocalIP refills the
 * list too, then sets the chosen MAC and the UDP object's local address together. The ResolveHost,
 * LocalHost and HostNetwork tests depend on the machine running them.
 */
#include "net/adapters.h"
#include "net/kel_udp.h"

#include <gtest/gtest.h>

#include <optional>

namespace lanora::net {
namespace {

// Builds an interface that is up, with only name, hardware address, Ethernet flag and address set;
// netmask, broadcast and loopback keep NetInterface's defaults.
NetInterface nic(const char* name, QByteArray mac, const char* ip, bool ethernet = true) {
    NetInterface i;
    i.name = QString::fromLatin1(name);
    i.hardwareAddress = std::move(mac);
    i.ethernet = ethernet;
    i.ip = QString::fromLatin1(ip);
    i.up = true;
    return i;
}

// A six-byte hardware address whose first five bytes are fixed, so tests tell adapters apart by
// the last byte alone; hw(3) prints as "00-11-22-33-44-03".
QByteArray hw(quint8 last) {
    return QByteArray::fromHex("0011223344") + char(last);
}

QString macOf(quint8 last) {
    return macText(hw(last));
}

TEST(IsIp, AcceptsOnlyFourDecimalPartsBelow256) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"10.0.0.1", true},
        {"010.0.0.1", true},
        {" 192.168.1.255 ", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"1.2.3.256", false},
        {"1.2..4", false},
        {"a.b.c.d", false},
        {"", false},
        {"1.2.3.", false},
        {"1.2.3.-4", false},
        {"1.2.3.+4", false},
        {"1.2.3.0x1", false},
        {"1.2. 3.4", false},
        {"1.2.3.0004", false},
    };
    // Surrounding spaces are allowed, but each of the four parts must be one to three plain
    // decimal digits with a value up to 255: "010" passes, while "0004", signs, hex and inner
    // spaces fail.
    for (const auto& c : cases)
        EXPECT_EQ(IsIp(QString::fromLatin1(c.text)), c.valid) << c.text;
}

TEST(IsIp, LeadingZerosAreDecimalNotOctal) {
    // "010" and "011" are read as ten and eleven, and ipText prints them without the zeros.
    const auto address = parseIp(QStringLiteral("010.0.0.011"));
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(ipText(*address), QStringLiteral("10.0.0.11"));
}

TEST(ResolveHost, EmptyAddressNameAndUnknownName) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"", "0.0.0.0"},
        {"   ", "0.0.0.0"},
        {" 10.1.2.3 ", "10.1.2.3"},
        {"localhost", "127.0.0.1"},
        {"no-such-host.invalid", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveHost(QString::fromLatin1(c.name)), QString::fromLatin1(c.expected))
            << c.name;
}

TEST(LocalHost, NameIsReadAndResolves) {
    // Reads the real host: the name must be non-empty and at most 128 characters, and GetLocalIp
    // must pass IsIp.
    const QString host = GetLocalHost();
    EXPECT_FALSE(host.isEmpty());
    EXPECT_LE(host.size(), 128);
    EXPECT_TRUE(IsIp(GetLocalIp())) << GetLocalIp().toStdString();
}

TEST(HostNetwork, SeesTheLoopbackInterface) {
    const HostNetwork net = HostNetwork::current();
    // The running machine needs an interface named "lo", or the test fails.
    const NetInterface* lo = nullptr;
    for (const NetInterface& i : net.interfaces)
        if (i.name == QStringLiteral("lo"))
            lo = &i;
    ASSERT_NE(lo, nullptr);
    EXPECT_TRUE(lo->up);
    EXPECT_TRUE(lo->loopback);
    EXPECT_FALSE(lo->ethernet);
    EXPECT_EQ(lo->ip, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(lo->netmask, QStringLiteral("255.0.0.0"));

    // Loopback has an all-zero hardware address, so no adapter and no Ethernet choice.
    AdapterList list{AdapterEntry{QStringLiteral("stale"), QString(), QStringLiteral("1.1.1.1")}};
    ListAdapters(list, QString(), net);
    EXPECT_TRUE(list.isEmpty());
    // With no usable adapter, the current MAC comes back as given.
    EXPECT_EQ(ChooseMac(QStringLiteral("00-11-22-33-44-55"), net),
              QStringLiteral("00-11-22-33-44-55"));
}

TEST(MacText, LowerCaseTwoDigitPairsJoinedByHyphens) {
    EXPECT_EQ(macText(QByteArray::fromHex("000aFFb07c01")), QStringLiteral("00-0a-ff-b0-7c-01"));
}

TEST(AdapterEntry, EncodesThreeShortStringsAtTheirOffsets) {
    const AdapterEntry entry{QStringLiteral("00-1a-2b-3c-4d-5e"), QString(140, QLatin1Char('d')),
                             QStringLiteral("192.168.10.200")};
    const QByteArray block = entry.encode();
    ASSERT_EQ(block.size(), AdapterEntry::Size);
    EXPECT_EQ(block[0], 17);
    EXPECT_EQ(block.mid(1, 17), QByteArray("00-1a-2b-3c-4d-5e"));
    // The layout has a length byte at 0 with the MAC from 1, a length byte at 21 with up to 132
    // description bytes from 22, zero padding up to 533, and a length byte at 533 with the address
    // from 534; the 140-character description keeps only its first 132.
    EXPECT_EQ(block[21], char(132)) << "the description is cut to 132 characters";
    EXPECT_EQ(block.mid(22, 132), QByteArray(132, 'd'));
    EXPECT_EQ(block.mid(22 + 132, 533 - 22 - 132), QByteArray(533 - 22 - 132, '\0'));
    EXPECT_EQ(block[533], 14);
    // mid(534) is 15 bytes, so the block is 549 bytes long and the address field holds at most 15
    // characters.
    EXPECT_EQ(block.mid(534), QByteArray("192.168.10.200") + '\0');

    const auto back = AdapterEntry::decode(block);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->mac, entry.mac);
    EXPECT_EQ(back->description, QString(132, QLatin1Char('d')));
    EXPECT_EQ(back->ip, entry.ip);
}

TEST(AdapterEntry, DecodeRejectsShortBlocksAndClampsLengths) {
    // Any block shorter than Size is refused.
    EXPECT_FALSE(AdapterEntry::decode(QByteArray(AdapterEntry::Size - 1, '\0')).has_value());

    QByteArray block = AdapterEntry{}.encode();
    // Length bytes of 255 are clamped to the field sizes: 20 for the MAC, which spans bytes 1 to
    // 20, and 15 for the address.
    block[0] = char(255);
    block[533] = char(255);
    block.replace(534, 15, QByteArray(15, '9'));
    const auto entry = AdapterEntry::decode(block);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->mac.size(), 20);
    EXPECT_EQ(entry->ip, QString(15, QLatin1Char('9')));
}

TEST(AdapterList, LookupsTakeTheFirstMatchAndGiveEmptyOtherwise) {
    const AdapterList list{
        {QStringLiteral("m1"), QString(), QStringLiteral("10.0.0.1")},
        {QStringLiteral("m2"), QString(), QStringLiteral("10.0.0.1")},
        {QStringLiteral("m1"), QString(), QStringLiteral("10.0.0.3")},
    };
    // Duplicates are allowed; each lookup scans in order and returns the first hit, or an empty
    // string when nothing matches or the list is empty.
    EXPECT_EQ(MacOfIp(list, QStringLiteral("10.0.0.1")), QStringLiteral("m1"));
    EXPECT_EQ(IpOfMac(list, QStringLiteral("m1")), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(IpOfMac(list, QStringLiteral("m3")), QString());
    EXPECT_EQ(MacOfIp(list, QStringLiteral("10.0.0.9")), QString());
    EXPECT_EQ(IpOfMac(AdapterList{}, QStringLiteral("m1")), QString());
}

// A host with loopback (all-zero address), a tunnel without a hardware address, a wireless adapter
// without an IP, a VLAN reusing eth0's address, and a second Ethernet adapter; only localIp varies
// between tests.
HostNetwork cafeNetwork(const char* localIp) {
    HostNetwork net;
    net.localIp = QString::fromLatin1(localIp);
    net.interfaces = {
        nic("lo", QByteArray(6, '\0'), "127.0.0.1", false),
        nic("eth0", hw(1), "192.168.1.5"),
        nic("tun0", QByteArray(), "10.8.0.1", false),
        nic("wlan0", hw(2), ""),
        nic("eth0.10", hw(1), "192.168.10.5"), // a VLAN shares its parent's address
        nic("eth1", hw(3), "172.16.0.9"),
    };
    return net;
}

TEST(ListAdapters, ListsEachHardwareAddressOnce) {
    AdapterList list{AdapterEntry{QStringLiteral("stale"), QString(), QStringLiteral("1.1.1.1")}};
    ListAdapters(list, QString(), cafeNetwork("192.168.1.5"));
    const AdapterList expected{
        {macOf(1), QStringLiteral("eth0"), QStringLiteral("192.168.1.5")},
        {macOf(2), QStringLiteral("wlan0"), QStringLiteral("0.0.0.0")},
        {macOf(3), QStringLiteral("eth1"), QStringLiteral("172.16.0.9")},
    };
    EXPECT_EQ(list, expected);
}

TEST(ListAdapters, ResultPrefersPreferredThenLocalAddressThenAddressless) {
    const struct {
        const char* preferred;
        const char* localIp;
        QString expected;
    } cases[] = {
        {"00-11-22-33-44-03", "192.168.1.5", macOf(3)},
        {"00-11-22-33-44-99", "192.168.1.5", macOf(1)},
        {"", "172.16.0.9", macOf(3)},
        {"", "10.9.9.9", macOf(2)},
        {"", "127.0.0.1", macOf(2)},
    };
    for (const auto& c : cases) {
        AdapterList list;
        EXPECT_EQ(ListAdapters(list, QString::fromLatin1(c.preferred), cafeNetwork(c.localIp)),
                  c.expected)
            << c.preferred << " " << c.localIp;
    }

    HostNetwork allAddressed = cafeNetwork("10.9.9.9");
    allAddressed.interfaces.removeIf(
        [](const NetInterface& i) { return i.name == QStringLiteral("wlan0"); });
    AdapterList list;
    EXPECT_EQ(ListAdapters(list, QString(), allAddressed), QString());
}

TEST(ChooseMac, KeepsCurrentElseTakesTheAdapterOfTheLocalAddress) {
    const struct {
        const char* current;
        const char* localIp;
        QString expected;
    } cases[] = {
        {"00-11-22-33-44-03", "192.168.1.5", macOf(3)}, // still present: kept
        {"", "172.16.0.9", macOf(3)},
        {"aa-bb-cc-dd-ee-ff", "192.168.1.5", macOf(1)},
        {"aa-bb-cc-dd-ee-ff", "192.168.10.5", macOf(1)}, // the VLAN's address, parent's MAC
        {"", "10.8.0.1", macOf(1)},                      // only on a non-Ethernet link: first
        {"", "", macOf(1)},
    };
    // A current MAC is kept only while an adapter has it; otherwise the adapter of localIp is
    // taken, and when that address is on a non-Ethernet link or empty, the first Ethernet adapter,
    // hw(1).
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMac(QString::fromLatin1(c.current), cafeNetwork(c.localIp)), c.expected)
            << c.current << " " << c.localIp;
}

TEST(ChooseMac, IgnoresNonEthernetAndZeroAddresses) {
    HostNetwork net;
    net.localIp = QStringLiteral("10.0.0.2");
    // lo is flagged Ethernet here but has an all-zero address, and ppp0 isn't Ethernet, so there
    // is no candidate and "keep" comes back unchanged.
    net.interfaces = {nic("lo", QByteArray(6, '\0'), "127.0.0.1"),
                      nic("ppp0", hw(7), "10.0.0.2", false)};
    EXPECT_EQ(ChooseMac(QStringLiteral("keep"), net), QStringLiteral("keep"));
    net.interfaces.append(nic("eth0", hw(8), "192.168.0.2"));
    EXPECT_EQ(ChooseMac(QString(), net), macOf(8));
}

TEST(UpdateLocalIP, MovesToTheAdapterThatCarriesTheHostAddress) {
    HostNetwork net;
    net.localIp = QStringLiteral("192.168.5.10");
    net.interfaces = {nic("dummy0", hw(1), "127.0.0.1"), nic("eth0", hw(2), "192.168.5.10"),
                      nic("eth1", hw(3), ""), nic("eth2", hw(4), "10.0.0.4")};

    const struct {
        QString macAddress;
        LocalAddressChoice expected;
    } cases[] = {
        {macOf(1), {macOf(2), QStringLiteral("192.168.5.10")}}, // chosen adapter on 127.0.0.1
        {macOf(3), {macOf(2), QStringLiteral("192.168.5.10")}}, // chosen adapter without address
        {QStringLiteral("aa-aa-aa-aa-aa-aa"), {macOf(2), QStringLiteral("192.168.5.10")}},
        {macOf(4), {macOf(4), QStringLiteral("10.0.0.4")}},      // its own address is kept
        {QString(), {macOf(2), QStringLiteral("192.168.5.10")}}, // chosen on first run
    };
    for (const auto& c : cases) {
        AdapterList list;
        TKelUdp udp;
        const auto choice = UpdateLocalIP(list, c.macAddress, udp, net);
        ASSERT_TRUE(choice.has_value()) << c.macAddress.toStdString();
        EXPECT_EQ(choice->macAddress, c.expected.macAddress) << c.macAddress.toStdString();
        EXPECT_EQ(choice->localIp, c.expected.localIp) << c.macAddress.toStdString();
        EXPECT_EQ(udp.LocalIp(), c.expected.localIp);
        EXPECT_EQ(list.size(), 4);
    }
}

TEST(UpdateLocalIP, WithoutAnyAdapterNothingChanges) {
    HostNetwork net;
    net.localIp = QStringLiteral("127.0.0.1");
    net.interfaces = {nic("lo", QByteArray(6, '\0'), "127.0.0.1", false)};
    AdapterList list{AdapterEntry{QStringLiteral("stale"), QString(), QStringLiteral("1.1.1.1")}};
    TKelUdp udp;
    udp.SetLocalIp(QStringLiteral("10.1.1.1"));
    // With no adapter there is no choice, and the UDP object keeps its earlier address.
    EXPECT_FALSE(UpdateLocalIP(list, QString(), udp, net).has_value());
    EXPECT_TRUE(list.isEmpty()) << "the list is refilled even then";
    EXPECT_EQ(udp.LocalIp(), QStringLiteral("10.1.1.1"));
}

TEST(GetBroadCastIP, UsesTheUpBroadcastInterfaceOfTheLocalAddress) {
    // Builds a host whose eth0 carries the local address with the given flags and mask; eth1 is
    // there to be ignored.
    auto with = [](bool up, bool broadcast, bool loopback, const char* mask) {
        HostNetwork net;
        net.localIp = QStringLiteral("192.168.1.77");
        NetInterface i = nic("eth0", hw(1), "192.168.1.77");
        i.netmask = QString::fromLatin1(mask);
        i.up = up;
        i.broadcast = broadcast;
        i.loopback = loopback;
        net.interfaces = {nic("eth1", hw(2), "10.0.0.1"), i};
        return net;
    };
    const QString fallback = QStringLiteral("0.0.0.0");
    const struct {
        HostNetwork net;
        const char* expected;
    } cases[] = {
        {with(true, true, false, "255.255.255.0"), "192.168.1.255"},
        {with(true, true, false, "255.255.240.0"), "192.168.15.255"},
        {with(true, true, false, "255.255.255.255"), "192.168.1.77"},
        {with(false, true, false, "255.255.255.0"), "0.0.0.0"},
        {with(true, false, false, "255.255.255.0"), "0.0.0.0"},
        {with(true, true, true, "255.255.255.0"), "0.0.0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetBroadCastIP(fallback, c.net), QString::fromLatin1(c.expected));
}

// A stock Debian resolves its own name to 127.0.1.1: the server's address comes from the
// interfaces, preferring the one of the default route.
TEST(ChooseLocalIp, TheDefaultRouteFirstThenAnyInterfaceUpThenTheName) {
    NetInterface lo = nic("lo", {}, "127.0.0.1", false);
    lo.loopback = true;
    NetInterface wifi = nic("wlan0", hw(1), "10.0.0.5");
    NetInterface lan = nic("eth0", hw(2), "192.168.1.10");
    NetInterface down = nic("eth1", hw(3), "172.16.0.1");
    down.up = false;
    NetInterface bare = nic("eth2", hw(4), "");
    const struct {
        QList<NetInterface> interfaces;
        const char* route;
        const char* expected;
    } cases[] = {
        {{lo, wifi, lan}, "eth0", "192.168.1.10"},       {{lo, wifi, lan}, "", "10.0.0.5"},
        {{lo, down, bare, lan}, "eth1", "192.168.1.10"}, {{lo}, "", "127.0.1.1"},
        {{lo, down, bare}, "lo", "127.0.1.1"},
    };
    // The route's interface is used when it is up and has an address; otherwise the first up,
    // non-loopback interface with an address is used; otherwise the name-based fallback. eth1 is
    // down, so lan wins, and a route naming lo still gives the fallback.
    for (const auto& c : cases)
        EXPECT_EQ(
            chooseLocalIp(c.interfaces, QString::fromLatin1(c.route), QStringLiteral("127.0.1.1")),
            QString::fromLatin1(c.expected))
            << c.route << " " << c.expected;
}

} // namespace
} // namespace lanora::net
