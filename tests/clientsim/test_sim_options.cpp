/*
 * Tests the simulator's settings: how host names, addresses and MAC strings follow from a PC's
 * index, which option sets validate() refuses, and how parseCommandLine turns an argument list
 * into SimOptions plus per-PC lists and run flags. Each validation case starts from default
 * options and changes one thing, so a refusal points at that change. Command lines are written as
 * one string and split on spaces.
 */
#include "clientsim/sim_options.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace lanora::clientsim {
namespace {

TEST(SimOptions, NamesAndAddressesFollowTheIndex) {
    SimOptions o;
    // Indexes are zero-based while names are one-based: index 11 becomes PC12.
    EXPECT_EQ(hostNameOf(o, 0), QStringLiteral("PC1"));
    EXPECT_EQ(hostNameOf(o, 11), QStringLiteral("PC12"));
    o.hostPattern = QStringLiteral("Desk-%1");
    o.numberWidth = 3;
    // numberWidth pads with zeros: index 4 is number 5, written 005.
    EXPECT_EQ(hostNameOf(o, 4), QStringLiteral("Desk-005"));
    // A number wider than numberWidth is kept whole, not cut to three digits.
    EXPECT_EQ(hostNameOf(o, 1233), QStringLiteral("Desk-1234"));

    EXPECT_EQ(addressOf(o, 0), QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_EQ(addressOf(o, 254), QHostAddress(QStringLiteral("127.0.1.0")));

    const QRegularExpression macForm(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$"));
    QSet<QString> macs;
    // These indexes straddle the 255/256 and 65535/65536 boundaries, so the MACs only stay
    // distinct if more than the lowest byte depends on the index.
    for (int i : {0, 1, 255, 256, 65535, 65536}) {
        const QString mac = macOf(i);
        EXPECT_TRUE(macForm.match(mac).hasMatch()) << mac.toStdString();
        macs.insert(mac);
    }
    EXPECT_EQ(macs.size(), 6);
}

TEST(SimOptions, OnlyLoopbackAndTheGroupAreAccepted) {
    struct Case {
        const char* name;
        std::function<void(SimOptions&)> change;
        bool usable;
    };
    const Case cases[] = {
        {"defaults", [](SimOptions&) {}, true},
        {"2,000 PCs", [](SimOptions& o) { o.count = 2000; }, true},
        {"PCs on a LAN address",
         [](SimOptions& o) { o.firstIp = QHostAddress(QStringLiteral("192.168.0.2")); }, false},
        {"the last PC beyond 127.255.255.254",
         [](SimOptions& o) {
             o.firstIp = QHostAddress(QStringLiteral("127.255.255.250"));
             o.count = 6;
         },
         false},
        {"the last PC on 127.255.255.254",
         [](SimOptions& o) {
             // With 5 PCs the last one lands exactly on .254 and is accepted.
             o.firstIp = QHostAddress(QStringLiteral("127.255.255.250"));
             o.count = 5;
         },
         true},
        {"a server off the machine",
         [](SimOptions& o) { o.server = QHostAddress(QStringLiteral("10.0.0.1")); }, false},
        {"a group that is not multicast",
         [](SimOptions& o) { o.group = QHostAddress(QStringLiteral("127.0.0.9")); }, false},
        {"a broadcast group",
         [](SimOptions& o) { o.group = QHostAddress(QStringLiteral("255.255.255.255")); }, false},
        {"no PCs", [](SimOptions& o) { o.count = 0; }, false},
        {"a pattern without number", [](SimOptions& o) { o.hostPattern = QStringLiteral("PC"); },
         false},
        {"a key of 11 characters", [](SimOptions& o) { o.key = QStringLiteral("ABCDEFGHIJK"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimOptions o;
        c.change(o);
        // validate() returns an empty string for usable options and a message otherwise; the
        // message is printed when a case fails.
        EXPECT_EQ(validate(o).isEmpty(), c.usable) << validate(o).toStdString();
    }
}

// SkipEmptyParts drops the empty pieces that doubled spaces would give.
QStringList split(const char* line) {
    return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(SimOptions, TheFullCommandLineIsRead) {
    QString error;
    // Each continued piece of the line starts with a space, so the joined string still splits into
    // separate words.
    const auto c = parseCommandLine(
        split("--count 20 --first-ip 127.0.1.2 --host-pattern CAFE%1 --version 4.0.37 --state 0"
              " --server 127.0.0.1:17710 --client-port 17711 --group 230.4.4.47 --key K"
              " --ping-interval 500 --online-interval 2000 --silent 3,4 --running 1,2"
              " --paused 20 --duration 30 --stats --admin-user owner --admin-pass pw"
              " --sync-root /tmp/a/../sims/"),
        &error);
    ASSERT_TRUE(c) << error.toStdString();
    const SimOptions& o = c->options;
    EXPECT_EQ(o.count, 20);
    EXPECT_EQ(o.firstIp, QHostAddress(QStringLiteral("127.0.1.2")));
    EXPECT_EQ(o.hostPattern, QStringLiteral("CAFE%1"));
    EXPECT_EQ(o.version, QStringLiteral("4.0.37"));
    // The test expects --state 0 to mean the running state.
    EXPECT_EQ(o.initialState, net::TClientState::csRunning);
    // --server host:port is split into the address and serverPort.
    EXPECT_EQ(o.server, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(o.serverPort, 17710);
    EXPECT_EQ(o.clientPort, 17711);
    EXPECT_EQ(o.group, QHostAddress(QStringLiteral("230.4.4.47")));
    EXPECT_EQ(o.key, QStringLiteral("K"));
    EXPECT_EQ(o.adminUser, QStringLiteral("owner"));
    EXPECT_EQ(o.adminPass, QStringLiteral("pw"));
    EXPECT_EQ(o.pingIntervalMs, 500);
    EXPECT_EQ(o.onlineIntervalMs, 2000);
    EXPECT_EQ(c->silent, (QList<int>{3, 4}));
    EXPECT_EQ(c->running, (QList<int>{1, 2}));
    // PC numbers in these lists count from 1, so 20 is valid with --count 20 while 0 or a number
    // above the count is refused below.
    EXPECT_EQ(c->paused, (QList<int>{20}));
    EXPECT_EQ(c->durationSeconds, 30);
    EXPECT_TRUE(c->stats);
    // The sync root is normalised: the ".." step is resolved and the trailing slash dropped.
    EXPECT_EQ(o.syncRoot, QStringLiteral("/tmp/sims"));
}

TEST(SimOptions, DefaultsWithoutArguments) {
    // A null error pointer must be accepted when nothing goes wrong.
    const auto c = parseCommandLine({}, nullptr);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->options.count, 1);
    EXPECT_EQ(c->options.serverPort, 710);
    EXPECT_EQ(c->options.clientPort, 711);
    EXPECT_EQ(c->options.key, QStringLiteral("LANORAKEY"));
    EXPECT_EQ(c->options.pingIntervalMs, 3000);
    EXPECT_EQ(c->options.onlineIntervalMs, 10000);
    EXPECT_EQ(c->durationSeconds, 0);
    EXPECT_FALSE(c->stats);

    // A --server address without ":port" keeps the default server port 710.
    const auto portless = parseCommandLine(split("--server 127.0.0.9"), nullptr);
    ASSERT_TRUE(portless);
    EXPECT_EQ(portless->options.serverPort, 710);
}

TEST(SimOptions, UnusableCommandLinesAreRefused) {
    // Each line is wrong in one way: a bad count, a non-loopback PC or server address, a port of 0
    // or above 65535, a non-multicast group, a PC number outside 1..count, a negative interval, an
    // unknown option, an option without its value, or a stray word.
    const char* lines[] = {
        "--count 0",
        "--count many",
        "--first-ip 10.1.1.1",
        "--first-ip 127.0.0",
        "--server 192.168.1.1:710",
        "--server 127.0.0.1:0",
        "--server 127.0.0.1:70000",
        "--group 127.0.0.1",
        "--client-port 70000",
        "--count 4 --silent 5",
        "--count 4 --running 0",
        "--paused x",
        "--ping-interval -1",
        "--colour blue",
        "--sync-root",
        "stray",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        QString error;
        // Every refusal must come with a message, not just an empty result.
        EXPECT_FALSE(parseCommandLine(split(line), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
} // namespace lanora::clientsim
