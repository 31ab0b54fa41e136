/*
 * Drives the hub's receive path through OnData, mostly via deliver, and checks which datagrams
 * become client records. A datagram is taken either as a plain encoded record or as a compressed
 * stream that inflates to exactly one record; anything else is dropped without counting bytes.
 * Accepted reports create or update a client matched by exact host name, and a PC silent for 15 s
 * turns unreachable. A wrong key drops the datagram, counts it, logs it at most once a minute per
 * sender and lists the sender while it keeps speaking. An optional trace writes each step to the
 * dump log.
 */
#include "hub_fixture.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace lanora::test {
namespace {

using namespace net;
using enum net::TClientState;
using enum sessions::TClientIcon;

const QString PcIp = QStringLiteral("127.0.0.2");

class ReceivePathTest : public HubTest {};

// A report sent in smSelected mode only records its command and host as the last received; no
// client is created and no bytes are counted.
TEST_F(ReceivePathTest, ADatagramNotForTheServerOnlyUpdatesTheLastReceived) {
    TClientData rec = report(QStringLiteral("PC7"), cmLogin);
    rec.Info.SendMode = smSelected;
    deliver(rec, PcIp);
    EXPECT_EQ(hub->LastGet(), cmLogin);
    EXPECT_EQ(hub->LastClientGet(), QStringLiteral("PC7"));
    EXPECT_EQ(hub->VornClients().Count(), 0);
    EXPECT_EQ(hub->UDPRecv(), 0u);
}

// The case names mark plain.left(1336) as one byte short, so an encoded record is 1337 bytes; only
// that size, plain or inflated, is accepted.
TEST_F(ReceivePathTest, ADatagramIsTakenPlainOrAsAStreamThatInflatesToOneRecord) {
    const QByteArray plain = report(QStringLiteral("PC1"), cmPing).encode();
    // A payload of noise, just long enough for the compressed record to take 600 bytes.
    QByteArray compressed600;
    // Each seed refills Data with noise one byte at a time, recompressing after every byte until
    // the stream reaches 600 bytes; a seed that jumps past 600 is given up and the next one tried.
    for (quint32 seed = 1; seed < 100 && compressed600.size() != 600; ++seed) {
        QRandomGenerator noise(seed);
        TClientData rec = report(QStringLiteral("PC1"), cmPing);
        for (int n = 0; n < CafeRecordSize && compressed600.size() < 600; ++n) {
            rec.Info.Data[size_t(n)] = char(noise.bounded(256));
            compressed600 = platform::zCompress(rec.encode());
        }
    }
    ASSERT_EQ(compressed600.size(), 600);
    const QByteArray shortRecord = platform::zCompress(plain.left(1336));
    const QByteArray longRecord = platform::zCompress(plain + QByteArray(1, 'x'));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool processed;
    };
    const Case cases[] = {
        {"plain", plain, true},
        {"600 bytes inflating to a record", compressed600, true},
        {"not a stream", QByteArray(600, 'x'), false},
        {"inflates one byte short", shortRecord, false},
        {"inflates one byte long", longRecord, false},
        {"one byte short", plain.left(1336), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh hub without the trace switch for each case, so the client count and byte counter
        // start at zero.
        makeHub(false);
        hub->OnData(c.bytes, PcIp);
        EXPECT_EQ(hub->VornClients().Count(), c.processed ? 1 : 0);
        // UDPRecv counts the bytes as they arrived, 600 for the compressed case, not the inflated
        // size.
        EXPECT_EQ(hub->UDPRecv(), c.processed ? quint32(c.bytes.size()) : 0u);
    }
}

TEST_F(ReceivePathTest, HostNamesAreMatchedExactly) {
    int added = 0;
    QObject::connect(hub.get(), &server::TVornClass::onClientAdd, [&] { ++added; });
    deliver(report(QStringLiteral("PC1"), cmPing), PcIp);
    // The host differs only in case, so pc1 becomes a second client; the third report finds PC1
    // and adds nothing.
    deliver(report(QStringLiteral("pc1"), cmPing), QStringLiteral("127.0.0.3"));
    deliver(report(QStringLiteral("PC1"), cmPing), PcIp);
    EXPECT_EQ(hub->VornClients().Count(), 2);
    EXPECT_EQ(added, 2);
    ASSERT_NE(client(QStringLiteral("pc1")), nullptr);
    EXPECT_EQ(client(QStringLiteral("pc1"))->Ip(), QStringLiteral("127.0.0.3"));
}

TEST_F(ReceivePathTest, TheReportedFieldsAreTakenOver) {
    TClientData rec = report(QStringLiteral("PC1"), cmPing, csRunning, QStringLiteral("4.0.40"));
    rec.Info.Mac = TMacAdStr::fromText(QStringLiteral("00-11-22-33-44-55"));
    rec.Info.WinUser = THostName::fromText(QStringLiteral("kiosk"));
    deliver(rec, PcIp);
    sessions::TVornClient* pc = client(QStringLiteral("PC1"));
    ASSERT_NE(pc, nullptr);
    // The next report resets this expiry date to 0, besides taking over the other fields and the
    // new address.
    pc->setExpireDate(46000);
    deliver(rec, QStringLiteral("127.0.0.8"));
    EXPECT_EQ(pc->Status(), csRunning);
    EXPECT_EQ(pc->MacAddr(), QStringLiteral("00-11-22-33-44-55"));
    EXPECT_EQ(pc->Ip(), QStringLiteral("127.0.0.8"));
    EXPECT_EQ(pc->WinUser(), QStringLiteral("kiosk"));
    EXPECT_EQ(pc->Version(), QStringLiteral("4.0.40"));
    EXPECT_EQ(pc->ExpireDate(), 0.0);
    EXPECT_EQ(pc->LastCommand(), cmPing);
}

TEST_F(ReceivePathTest, APcSilentForFifteenSecondsIsUnreachableUntilItReportsAgain) {
    deliver(report(QStringLiteral("PC1"), cmPing, csRunning), PcIp);
    sessions::TVornClient* pc = client(QStringLiteral("PC1"));
    // The 15000 ms silence counts from the latest report: after the report at 10000 ms the PC
    // stays running for 14999 ms more and turns unreachable at 15000.
    clock.advanceMs(10000);
    deliver(report(QStringLiteral("PC1"), cmPing, csRunning), PcIp); // the silence starts again
    clock.advanceMs(14999);
    hub->serviceTimers();
    EXPECT_EQ(pc->Status(), csRunning);
    clock.advanceMs(1);
    hub->serviceTimers();
    EXPECT_EQ(pc->Status(), csUnreachable);
    EXPECT_EQ(pc->Icon(), icUnreachable);
    // Any report brings the PC back, and its status and icon follow what it reports.
    deliver(report(QStringLiteral("PC1"), cmPing, csFree), PcIp);
    EXPECT_EQ(pc->Status(), csFree);
    EXPECT_EQ(pc->Icon(), icFree);
}

// ---- the key ---------------------------------------------------------------------------

TEST_F(ReceivePathTest, AWrongKeyIsDroppedCountedAndLoggedOncePerSenderAMinute) {
    const QString logName = platform::files::DataErrorLog;
    auto wrong = [](const QString& key) {
        TClientData rec = report(QStringLiteral("PC1"), cmPing);
        rec.Key = TCafeKey::fromText(key);
        return rec;
    };
    // Case, a prefix and a longer word are all other keys.
    deliver(wrong(settings::DefaultKey.toLower()), PcIp);
    deliver(wrong(settings::DefaultKey.left(4)), PcIp);
    deliver(wrong(settings::DefaultKey + QStringLiteral("X")), QStringLiteral("127.0.0.3"));
    EXPECT_EQ(hub->BadKeyCount(), 3u);
    EXPECT_EQ(hub->VornClients().Count(), 0);
    EXPECT_EQ(hub->UDPRecv(), 0u);
    // A dropped datagram does not update the last received host.
    EXPECT_NE(hub->LastClientGet(), QStringLiteral("PC1"));

    QStringList lines = readFile(logName).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral(" :: 127.0.0.2 :: PC1 :: wrong key :: PCs with another key: 1")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("127.0.0.3")));
    // The log names the sender but never the server's key, in any letter case.
    EXPECT_FALSE(readFile(logName).contains(settings::DefaultKey, Qt::CaseInsensitive));

    // The minute runs from the sender's last logged line: at 59999 ms a new wrong key is counted
    // but not logged, at 60000 ms it is logged again.
    clock.advanceMs(59999);
    deliver(wrong(QStringLiteral("OTHER")), PcIp);
    EXPECT_EQ(readFile(logName).count(QStringLiteral("wrong key")), 2);
    clock.advanceMs(1);
    deliver(wrong(QStringLiteral("OTHER")), PcIp);
    EXPECT_EQ(readFile(logName).count(QStringLiteral("wrong key")), 3);
    EXPECT_EQ(hub->BadKeyCount(), 5u);

    // The right key, also the café's own one, is taken.
    deliver(report(QStringLiteral("PC1"), cmPing), PcIp);
    // The key comes from the current settings, so after the change a record carrying Cafe42 is
    // accepted; the two accepted records make 2 * RecordSize received bytes.
    changeSettings([](settings::ServerSettings& s) { s.Key = QStringLiteral("Cafe42"); });
    deliver(wrong(QStringLiteral("Cafe42")), PcIp);
    EXPECT_EQ(hub->BadKeyCount(), 5u);
    EXPECT_EQ(hub->UDPRecv(), 2u * TClientData::RecordSize);
}

// A PC that missed a change of the key is cut off: the desk counts such PCs and names each by
// the host its datagrams give and the address they come from, as long as it keeps speaking
// the other key.
TEST_F(ReceivePathTest, PcsSpeakingAnotherKeyAreCountedAndNamedWhileTheyDo) {
    auto withKey = [](const char* host, const char* key) {
        TClientData rec = report(QString::fromLatin1(host), cmPing);
        rec.Key = TCafeKey::fromText(QString::fromLatin1(key));
        return rec;
    };
    // Lists each wrong-key sender as host and address, in the order WrongKeyPcs gives them.
    auto named = [this] {
        QStringList out;
        for (const server::WrongKeySenders::Sender& pc : hub->WrongKeyPcs())
            out << pc.host + QLatin1Char(' ') + pc.ip;
        return out;
    };
    deliver(withKey("PC10", "OLDKEY"), QStringLiteral("127.0.0.10"));
    deliver(withKey("PC2", "OLDKEY"), PcIp);
    clock.advanceMs(3000);
    deliver(withKey("PC10", "OLDKEY"), QStringLiteral("127.0.0.10")); // still one PC
    EXPECT_EQ(named(),
              (QStringList{QStringLiteral("PC2 127.0.0.2"), QStringLiteral("PC10 127.0.0.10")}));
    const QStringList lines =
        readFile(platform::files::DataErrorLog).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // PC10's second datagram within its minute adds no line; each line carries the number of
    // senders listed at that moment, 1 and then 2.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral(" :: 127.0.0.10 :: PC10 :: wrong key :: PCs with another key: 1")));
    EXPECT_TRUE(lines[1].endsWith(
        QStringLiteral(" :: 127.0.0.2 :: PC2 :: wrong key :: PCs with another key: 2")));

    // PC2 learns the server's key: it counts no more, and is listed as any PC.
    deliver(report(QStringLiteral("PC2"), cmPing), PcIp);
    // A datagram with the right key takes PC2 off the list and makes it a client, while PC10 never
    // becomes one.
    EXPECT_EQ(named(), QStringList{QStringLiteral("PC10 127.0.0.10")});
    EXPECT_NE(client(QStringLiteral("PC2")), nullptr);
    EXPECT_EQ(client(QStringLiteral("PC10")), nullptr);

    // PC10 is switched off: once it is silent as long as an unreachable PC, it counts no more.
    clock.advanceMs(server::WrongKeySenders::SpeakingMs - 1);
    EXPECT_EQ(hub->WrongKeyPcs().size(), 1);
    clock.advanceMs(1);
    EXPECT_TRUE(hub->WrongKeyPcs().isEmpty());
    // Back with the old key, it is named again at once.
    deliver(withKey("PC10", "OLDKEY"), QStringLiteral("127.0.0.10"));
    EXPECT_EQ(named(), QStringList{QStringLiteral("PC10 127.0.0.10")});
}

TEST_F(ReceivePathTest, ALoggedHostCannotStartALineOfItsOwn) {
    // The host carries a CR LF and a forged log line; the wrong-key log still holds a single line,
    // with one CR LF and no other line feed.
    TClientData rec = report(QStringLiteral("PC1\r\n2030-01-01 00:00:00 :: forged"), cmPing);
    rec.Key = TCafeKey::fromText(QStringLiteral("nope"));
    deliver(rec, PcIp);
    const QString log = readFile(platform::files::DataErrorLog);
    EXPECT_EQ(log.count(QStringLiteral("\r\n")), 1);
    EXPECT_EQ(log.count(QLatin1Char('\n')), 1);
}

// ---- the trace -------------------------------------------------------------------------

TEST_F(ReceivePathTest, TheTraceFollowsTheStepsAndMarksANewClientOnce) {
    // makeHub(true) turns the trace on; only the first report, for an unknown PC, logs ClientNIL.
    makeHub(true);
    deliver(report(QStringLiteral("PC1"), cmPing), PcIp);
    deliver(report(QStringLiteral("PC1"), cmPing), PcIp);
    const QString log = readFile(platform::files::DumpLog);
    EXPECT_EQ(log.count(QStringLiteral("OnData:ClientNIL")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Start On: ")));

    // The steps of one datagram from a known PC (no price computed for a free PC), in order.
    QStringList steps;
    const QStringList lines = log.split(QStringLiteral("\r\n"));
    // Starts from the last OnData:Start, so only the second datagram's steps are collected, each
    // with the text before the first " :: " cut off.
    const qsizetype secondStart =
        lines.lastIndexOf(QRegularExpression(QStringLiteral(".* :: OnData:Start$")));
    for (qsizetype i = secondStart; i < lines.size(); ++i) {
        const qsizetype at = lines[i].indexOf(QStringLiteral(" :: "));
        if (at >= 0 && lines[i].mid(at + 4).startsWith(QStringLiteral("OnData:")))
            steps.append(lines[i].mid(at + 4));
    }
    const QStringList expected = {
        QStringLiteral("OnData:Start"),          QStringLiteral("OnData:StreamCreate"),
        QStringLiteral("OnData:StreamWrite"),    QStringLiteral("OnData:StreamPos"),
        QStringLiteral("OnData:StreamRead1"),    QStringLiteral("OnData:StreamRead2"),
        QStringLiteral("OnData:SafeData1"),      QStringLiteral("OnData:SafeData2"),
        QStringLiteral("OnData:Command:cmPing"), QStringLiteral("OnData:FindClient1"),
        QStringLiteral("OnData:FindClient2"),    QStringLiteral("OnData:SetGlobalData1"),
        QStringLiteral("OnData:SetGlobalData2"), QStringLiteral("OnData:DoCmd1"),
        QStringLiteral("OnData:DoCmd2"),         QStringLiteral("OnData:CalcPrice3"),
        QStringLiteral("OnData:Exit"),
    };
    EXPECT_EQ(steps, expected);
    // The trace of a datagram ends with Exit followed by two empty lines.
    EXPECT_TRUE(log.endsWith(QStringLiteral("OnData:Exit\r\n\r\n\r\n")));
}

TEST_F(ReceivePathTest, WithoutTheSwitchNoTraceIsWritten) {
    deliver(report(QStringLiteral("PC1"), cmPing), PcIp);
    hub->SendData(report(QStringLiteral("PC1"), cmMessage), PcIp);
    // Neither receiving nor sending writes the dump log unless the hub was made with
    // makeHub(true).
    EXPECT_FALSE(QFile::exists(home.file(platform::files::DumpLog)));
}

} // namespace
} // namespace lanora::test
