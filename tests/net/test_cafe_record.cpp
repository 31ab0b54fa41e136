/*
 * Tests the helpers that read and write the 1025-byte TCafeRecord area: text in ANSI or UTF-8,
 * decimal numbers, a system time, a cost, an integer and a traffic pair. Each reader must give
 * back what its writer stored. Text and number writers clear the bytes after what they write, and
 * a text that doesn't fit leaves the area untouched.
 */
#include "net/cafe_record.h"

#include <gtest/gtest.h>

using namespace lanora::net;

namespace {

// Copies the whole area, so byte comparisons cover every byte.
QByteArray dataBytes(const TCafeRecord& data) {
    return QByteArray(data.data(), data.size());
}

} // namespace

TEST(CafeRecord, TextFitsUpTo1024BytesAndIsRefusedBeyond) {
    struct Case {
        const char* what;
        QString text;
        bool utf8;
        bool fits;
    };
    const QString euro = QStringLiteral("\u20ac"); // one ANSI byte, three UTF-8 bytes
    // A text fits when it encodes to at most 1024 bytes: 341 euro signs in UTF-8 are 1023 bytes,
    // and the "a" makes 1024; 342 euro signs are 1026 bytes and are refused.
    const Case cases[] = {
        {"empty", QString(), false, true},
        {"1024 ANSI", QString(1024, QLatin1Char('a')), false, true},
        {"1025 ANSI", QString(1025, QLatin1Char('a')), false, false},
        {"1024 euro signs in ANSI", euro.repeated(1024), false, true},
        {"341 euro signs in UTF-8", euro.repeated(341) + QStringLiteral("a"), true, true},
        {"342 euro signs in UTF-8", euro.repeated(342), true, false},
    };
    for (const Case& c : cases) {
        TCafeRecord data;
        data.fill('\x55'); // what a refused text must leave alone
        const bool put = c.utf8 ? putDataUtf8(data, c.text) : putDataText(data, c.text);
        ASSERT_EQ(put, c.fits) << c.what;
        if (!put) {
            EXPECT_EQ(dataBytes(data), QByteArray(1025, '\x55')) << c.what;
            continue;
        }
        EXPECT_EQ(c.utf8 ? dataUtf8(data) : dataText(data), c.text) << c.what;
        // After a fitting text, everything from the first zero byte on is zero, so none of the
        // 0x55 filler remains.
        const qsizetype end = dataBytes(data).indexOf('\0');
        EXPECT_EQ(dataBytes(data).mid(end), QByteArray(1025 - end, '\0')) << c.what;
    }
}

TEST(CafeRecord, NumbersAsDecimalText) {
    TCafeRecord data{};
    putDataNumber(data, 717);
    EXPECT_EQ(dataBytes(data).left(4), QByteArray("717", 4));
    putDataNumber(data, 0);
    // Writing 0 after 717 leaves no trace of the longer number.
    EXPECT_EQ(dataBytes(data), QByteArray("0") + QByteArray(1024, '\0'));
    putDataNumber(data, 4294967295u);
    EXPECT_EQ(dataText(data), QStringLiteral("4294967295"));
}

TEST(CafeRecord, ReceivedTextWithoutTerminatorReadsTheWholeArea) {
    TCafeRecord data;
    data.fill('w');
    // Without a zero byte, all 1025 bytes are read as text.
    EXPECT_EQ(dataText(data), QString(1025, QLatin1Char('w')));
}

TEST(CafeRecord, SystemTimeForTheClockCommand) {
    TCafeRecord data{};
    // 2026-03-01 is a Sunday: day of week 0.
    putSystemTime(data, QDateTime(QDate(2026, 3, 1), QTime(23, 59, 58, 999)));
    const char expected[] = {'\xEA', '\x07', 3, 0, 0, 0, 1, 0, 23, 0, 59, 0, 58, 0, '\xE7', '\x03'};
    // The time fills the first 16 bytes, the other 1009 stay zero, and the milliseconds survive
    // the round trip.
    EXPECT_EQ(dataBytes(data).left(16), QByteArray(expected, 16));
    EXPECT_EQ(dataBytes(data).mid(16), QByteArray(1025 - 16, '\0'));
    EXPECT_EQ(dataSystemTime(data), QDateTime(QDate(2026, 3, 1), QTime(23, 59, 58, 999)));

    putSystemTime(data, QDateTime(QDate(2026, 3, 7), QTime(8, 0))); // a Saturday
    EXPECT_EQ(data[4], 6);

    TCafeRecord nonsense{};
    nonsense[2] = 13; // month 13
    // An impossible month gives an invalid QDateTime rather than a clamped one.
    EXPECT_FALSE(dataSystemTime(nonsense).isValid());
}

TEST(CafeRecord, CostIntegerAndTraffic) {
    TCafeRecord data{};
    putOnlineCost(data, 12.75);
    const char cost[] = {0, 0, 0, 0, 0, '\x80', '\x29', '\x40'};
    EXPECT_EQ(dataBytes(data).left(8), QByteArray(cost, 8));
    EXPECT_DOUBLE_EQ(onlineCost(data), 12.75);

    putDataInt(data, -30);
    EXPECT_EQ(dataBytes(data).left(4), QByteArray("\xE2\xFF\xFF\xFF"));
    EXPECT_EQ(dataInt(data), -30);

    const char report[] = {'\x10', '\x27', 0, 0, '\xFF', '\xFF', '\xFF', '\xFF'};
    // dataTraffic reads these eight bytes into Received and Sent, and putTraffic writes the same
    // eight bytes back.
    std::copy_n(report, 8, data.begin());
    const TrafficReport t = dataTraffic(data);
    EXPECT_EQ(t.Received, 10000u);
    EXPECT_EQ(t.Sent, 4294967295u);
    TCafeRecord again{};
    putTraffic(again, t);
    EXPECT_EQ(dataBytes(again).left(8), QByteArray(report, 8));
}
