// The saved-session record: its bytes at the offsets other installations read.
#include "test_session_owner.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <bit>
#include <cstring>

using namespace lanora;
using namespace lanora::test;
using sessions::TSureRec;
using enum net::TClientState;

namespace {

qint32 int32At(const QByteArray& b, int at) {
    return qFromLittleEndian<qint32>(b.constData() + at);
}
qint64 int64At(const QByteArray& b, int at) {
    return qFromLittleEndian<qint64>(b.constData() + at);
}
double doubleAt(const QByteArray& b, int at) {
    return std::bit_cast<double>(qFromLittleEndian<quint64>(b.constData() + at));
}
QByteArray shortAt(const QByteArray& b, int at) {
    return b.mid(at + 1, quint8(b[at]));
}

class SureRecTest : public ::testing::Test {
protected:
    SessionOwner owner;

    // A client whose every saved field holds a value of its own.
    sessions::TVornClient& fullClient() {
        sessions::TVornClient& c =
            addPc(owner, QStringLiteral("PC-07"), csRunning, QStringLiteral("192.168.10.107"));
        c.setMacAddr(QStringLiteral("AA-BB-CC-DD-EE-07"));
        c.setVersion(QStringLiteral("4.0.37"));
        c.setUser(QStringLiteral("Müller"));
        c.setStartTime(46000.25);
        c.setExpireDate(46100);
        c.setPrice(12.5);
        c.setHourPrice(3.75);
        // The top bit is set, so this checks that a count above the signed 32-bit range survives
        // as the same four bytes; the test compares it through a quint32 cast.
        c.setBytesReceived(0xFEDCBA98u);
        c.setBytesSent(123456);
        c.setAccountType(net::atCustomPrepaid);
        c.setPricingType(net::poCustom);
        c.setPaymentType(net::ptPlayPay);
        c.setTicket(true);
        c.setTotalTime(0x1'0000'0005LL); // only the low 32 bits are kept
        // Wider than 32 bits, so it checks that this field keeps all eight bytes, unlike
        // TotalTime.
        c.setPausedSec(0x1'2345'6789LL);
        c.setPauseTime(46000.5);
        c.setLastTime(46000.75);
        c.setDiscount(15);
        return c;
    }
};

// CopyReg stores the record as one binary value named after the client. The raw bytes are read
// back from the registry so that offsets are checked rather than a decode of them.
TEST_F(SureRecTest, SavedBytesSitAtTheRecordOffsets) {
    sessions::TVornClient& c = fullClient();
    owner.store.CopyReg(c);
    const QByteArray b = *owner.registry.readBinary(
        platform::RegRoot::CurrentUser,
        QStringLiteral("Software\\Lanora\\Server\\Clients\\SynClients"), QStringLiteral("PC-07"));
    // The offset helpers read without checking bounds, so the size must be asserted first. ASSERT
    // stops the test here if it is wrong.
    ASSERT_EQ(b.size(), 2072);

    EXPECT_EQ(shortAt(b, 0), QByteArray("PC-07"));
    EXPECT_EQ(shortAt(b, 31), QByteArray("M\xFC"
                                         "ller")); // single-byte code page
    EXPECT_EQ(shortAt(b, 62), QByteArray("192.168.10.107"));
    // The fields at 78, 98 and 102 are written as zero even though the client is full.
    EXPECT_EQ(int32At(b, 78), 0);
    EXPECT_EQ(doubleAt(b, 82), 46000.25);
    EXPECT_EQ(doubleAt(b, 90), 46100.0);
    EXPECT_EQ(int32At(b, 98), 0);
    EXPECT_EQ(int32At(b, 102), 0);
    EXPECT_EQ(doubleAt(b, 106), 12.5);
    EXPECT_EQ(doubleAt(b, 114), 3.75);
    EXPECT_EQ(quint32(int32At(b, 122)), 0xFEDCBA98u);
    EXPECT_EQ(int32At(b, 126), 123456);
    EXPECT_EQ(quint8(b[130]), quint8(net::atCustomPrepaid));
    EXPECT_EQ(quint8(b[131]), quint8(net::poCustom));
    EXPECT_EQ(quint8(b[132]), quint8(net::ptPlayPay));
    EXPECT_EQ(shortAt(b, 133), QByteArray("4.0.37"));
    // The ticket flag takes a single byte, 1 for true.
    EXPECT_EQ(quint8(b[144]), 1);
    EXPECT_EQ(shortAt(b, 145), QByteArray("AA-BB-CC-DD-EE-07"));
    EXPECT_EQ(int32At(b, 163), 15);
    EXPECT_EQ(int32At(b, 167), 5);
    EXPECT_EQ(int64At(b, 171), 0x1'2345'6789LL);
    EXPECT_EQ(doubleAt(b, 203), 46000.5);
    EXPECT_EQ(doubleAt(b, 219), 46000.75);
    // The discount of 15 appears twice: as an int32 at 163 and as a double 15.0 here.
    EXPECT_EQ(doubleAt(b, 789), 15.0);

    // Everything the server does not write is zero: the unused tail of each short string,
    // the fixed-zero fields and the reserved areas.
    QByteArray expectedZero(2072, '\0');
    // Each clear covers a field checked above. For a short string it clears the length byte plus
    // the text. For example, clear(106, 16 + 8 + 3) wipes the two price doubles, the two 4-byte
    // byte counts and the three type bytes, which is bytes 106 through 132.
    QByteArray masked = b;
    const auto clear = [&](int at, int size) { std::memset(masked.data() + at, 0, size_t(size)); };
    clear(0, 1 + 5);
    clear(31, 1 + 6);
    clear(62, 1 + 14);
    clear(82, 16);
    clear(106, 16 + 8 + 3);
    clear(133, 1 + 6);
    clear(144, 1);
    clear(145, 1 + 17 + 4 + 4 + 8);
    clear(203, 8);
    clear(219, 8);
    clear(789, 8);
    EXPECT_EQ(masked, expectedZero);
}

// The round trip is byte-exact: re-encoding the decoded record gives the same bytes. RemainTime
// and UsedTime are set by hand so that those fields carry nonzero values too.
TEST_F(SureRecTest, DecodingGivesBackWhatWasEncoded) {
    TSureRec rec = TSureRec::of(fullClient());
    rec.RemainTime = 9;
    rec.UsedTime = 4;
    const TSureRec back = TSureRec::decode(rec.encode());
    EXPECT_EQ(back.encode(), rec.encode());
    EXPECT_EQ(back.User.text(), QStringLiteral("Müller"));
    EXPECT_EQ(back.TotalTime, 5);
    EXPECT_EQ(back.RemainTime, 9);
    EXPECT_EQ(back.UsedTime, 4);
}

// Only exactly 2072 bytes decode. One byte short, one byte long and empty all give a default
// record with Version 0 that is not valid.
TEST_F(SureRecTest, BytesOfAnotherLengthAreNoRecord) {
    const QByteArray good = TSureRec::of(fullClient()).encode();
    for (const QByteArray& bytes : {good.left(2071), good + QByteArray(1, '\0'), QByteArray()}) {
        const TSureRec rec = TSureRec::decode(bytes);
        EXPECT_EQ(rec.Version, 0) << bytes.size();
        EXPECT_FALSE(rec.valid()) << bytes.size();
    }
}

// Only version 15 passes. With it, an anonymous record is valid only when RemainTime is 0, while
// the limited and prepaid cases shown pass with 1 and 2.
TEST_F(SureRecTest, ValidityFollowsVersionAndTheRemainingTimeMark) {
    struct Case {
        qint32 version;
        net::TAccountType type;
        qint32 remain;
        bool valid;
    } cases[] = {
        {15, net::atAnonymous, 0, true},   {15, net::atAnonymous, 1, false},
        {15, net::atAnonLimited, 1, true}, {15, net::atPrePaid, 2, true},
        {14, net::atAnonymous, 0, false},  {16, net::atAnonLimited, 0, false},
    };
    for (const Case& c : cases) {
        // A default record with only three fields set is encoded and decoded, so validity is
        // judged on the decoded bytes.
        TSureRec rec;
        rec.Version = c.version;
        rec.AccountType = c.type;
        rec.RemainTime = c.remain;
        EXPECT_EQ(TSureRec::decode(rec.encode()).valid(), c.valid)
            << c.version << " " << int(c.type) << " " << c.remain;
    }
}

} // namespace
