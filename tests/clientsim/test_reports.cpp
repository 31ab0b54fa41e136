/*
 * Checks the records a simulated PC builds for the server by encoding each one with wireBytes and
 * decoding it again with readDatagram, the way the server reads it. Every report builder gets the
 * same fixed Identity and running() state, so each test only compares decoded fields against those
 * inputs. The last test compares the plain and zlib-compressed forms of one record.
 */
#include "clientsim/report.h"

#include "net/cafe_record.h"
#include "net/payloads.h"

#include <gtest/gtest.h>

namespace lanora::clientsim {
namespace {

using namespace net;
using enum TClientState;

const Identity Pc{QStringLiteral("PC07"), QStringLiteral("02-4C-00-00-00-07"),
                  QStringLiteral("4.0.37"), QStringLiteral("CAFEKEY"), QStringLiteral("guest")};

ClientState running() {
    ClientState s;
    s.status = csRunning;
    s.user = QStringLiteral("anna");
    s.startTime = 46000.5;
    s.remainTime = 25;
    s.usedTime = 35;
    s.accountType = atPrePaid;
    return s;
}

// What the server reads back from the bytes a PC sends.
TClientData asServerReads(const TClientData& record, bool compressed) {
    // Round trip through the real encoder and the server-side decoder, so a field that is dropped
    // or misplaced on either side shows up as a mismatch.
    const auto read = readDatagram(wireBytes(record, compressed));
    EXPECT_TRUE(read);
    // A failed read has already been reported above; the empty record lets the field checks fail
    // instead of dereferencing an empty optional.
    return read.value_or(TClientData{});
}

TEST(Reports, EveryDatagramCarriesThePcAndItsSession) {
    for (TCafeCommand command : {cmLogin, cmLogout, cmLoginRequest, cmClose}) {
        SCOPED_TRACE(commandName(command).toStdString());
        const TClientData r = asServerReads(clientRecord(Pc, running(), command), false);
        EXPECT_EQ(r.Command, command);
        EXPECT_EQ(r.Key.text(), QStringLiteral("CAFEKEY"));
        // smServer marks the datagram as a PC's report to the server, whatever command it carries.
        EXPECT_EQ(r.Info.SendMode, smServer);
        EXPECT_EQ(r.Info.Host.text(), QStringLiteral("PC07"));
        EXPECT_EQ(r.Info.Mac.text(), QStringLiteral("02-4C-00-00-00-07"));
        EXPECT_EQ(r.Info.Version.text(), QStringLiteral("4.0.37"));
        EXPECT_EQ(r.Info.WinUser.text(), QStringLiteral("guest"));
        EXPECT_EQ(r.Info.Status, csRunning);
        EXPECT_EQ(r.Info.User.text(), QStringLiteral("anna"));
        EXPECT_EQ(r.Info.StartTime, 46000.5);
        EXPECT_EQ(r.Info.RemainTime, 25);
        EXPECT_EQ(r.Info.UsedTime, 35);
        EXPECT_EQ(r.Info.AccountType, atPrePaid);
    }
}

TEST(Reports, PingCarriesForegroundOsAdminStyleAndPcNameState) {
    ClientState s = running();
    s.adminUser = QStringLiteral("admin");
    s.style = QStringLiteral("Dark");
    s.showPcName = false;
    const Foreground fg{QStringLiteral("game.exe"), QStringLiteral("Spiel – Level 2"),
                        QStringLiteral("Linux 6")};
    // Sent compressed, so the ping payload is also checked to survive zlib packing.
    const TClientData r = asServerReads(pingReport(Pc, s, fg), true);
    EXPECT_EQ(r.Command, cmPing);
    // ResInt1 mirrors showPcName: false gives 0 here, and true gives 1 a few lines below.
    EXPECT_EQ(r.Info.ResInt1, 0);
    const auto report = takePayload<TPingReport>(r.Info.Data);
    EXPECT_EQ(report.App.FileName.text(), QStringLiteral("game.exe"));
    EXPECT_EQ(report.App.Text.utf8(), QStringLiteral("Spiel – Level 2"));
    EXPECT_EQ(report.OS.text(), QStringLiteral("Linux 6"));
    EXPECT_EQ(report.AdminUser.text(), QStringLiteral("admin"));
    EXPECT_TRUE(report.AdminPass.isEmpty());
    EXPECT_EQ(report.Style.text(), QStringLiteral("Dark"));

    s.showPcName = true;
    EXPECT_EQ(pingReport(Pc, s, fg).Info.ResInt1, 1);
}

TEST(Reports, OnlineCarriesTheTrafficCounters) {
    // 4,000,000,000 is above 2,147,483,647, so this only passes if the received counter keeps all
    // 32 bits unsigned.
    const TClientData r = asServerReads(onlineReport(Pc, running(), 4000000000u, 123456), false);
    EXPECT_EQ(r.Command, cmOnline);
    const TrafficReport t = dataTraffic(r.Info.Data);
    EXPECT_EQ(t.Received, 4000000000u);
    EXPECT_EQ(t.Sent, 123456u);
}

TEST(Reports, CompressedBytesAreAZlibStreamOfTheRecord) {
    const TClientData r = clientRecord(Pc, running(), cmLogin);
    const QByteArray plain = wireBytes(r, false);
    const QByteArray packed = wireBytes(r, true);
    // An uncompressed datagram is exactly one fixed-size record; the server's receive path treats
    // any other size as compressed.
    EXPECT_EQ(plain.size(), TClientData::RecordSize);
    EXPECT_LT(packed.size(), TClientData::RecordSize);
    EXPECT_EQ(uchar(packed[0]), 0x78); // zlib header, no length prefix
    // Decompressing and re-encoding must give back byte for byte the plain form.
    EXPECT_EQ(asServerReads(r, true).encode(), plain);
}

} // namespace
} // namespace lanora::clientsim
