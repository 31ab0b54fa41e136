/*
 * Tests the fixed 1337-byte client record. Encode places every field at a set offset, and
 * setCommonFields fills the key, MAC, protocol number and version and clears the reserved block.
 * SafeData bounds each short string's length byte to its field and cuts the text at its first
 * zero. readDatagram accepts plain or compressed datagrams, refuses anything that is not 1337
 * bytes after inflating, and repairs the strings. Expected buffers are built by hand with place()
 * and compared byte for byte.
 */
#include "net/cafe_record.h"
#include "net/client_data.h"
#include "platform/zlib.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lanora::net;

namespace {

QByteArray bytes(const char* s, qsizetype n) {
    return QByteArray(s, n);
}

// Writes bytes at a literal offset of an expected buffer.
void place(QByteArray& buffer, int offset, const QByteArray& b) {
    // Stops the test instead of writing past the end when the bytes would not fit at that offset.
    ASSERT_LE(offset + b.size(), buffer.size());
    std::memcpy(buffer.data() + offset, b.constData(), size_t(b.size()));
}

// Builds a record with the given command plus the fields setCommonFields fills, from a
// nine-character key and a MAC text.
TClientData builtRecord(TCafeCommand command) {
    TClientData record;
    record.Command = command;
    setCommonFields(record, TCafeKey::fromText(QStringLiteral("QWERTYUIO")),
                    TMacAdStr::fromText(QStringLiteral("00-1A-2B-3C-4D-5E")));
    return record;
}

} // namespace

TEST(ClientData, MessageRecordHasTheExactBytes) {
    TClientData record = builtRecord(cmMessage);
    ASSERT_TRUE(putDataText(record.Info.Data, QStringLiteral("Hello")));
    const QByteArray raw = record.encode();

    QByteArray expected(1337, '\0');
    // The key is a short string at offset 0, made of the length 9 and then its characters; byte 11
    // holds the command value, 7 for cmMessage.
    place(expected, 0, QByteArray("\x09QWERTYUIO"));
    expected[11] = 7;
    // The protocol field is little-endian: 9A 07 is 0x079A, which is 1946.
    place(expected, 12, bytes("\x9A\x07\x00\x00", 4)); // 1946
    place(expected, 82,
          QByteArray("\x11"
                     "00-1A-2B-3C-4D-5E"));
    place(expected, 246,
          QByteArray("\x06"
                     "4.1.16"));
    // Text put into Data starts at offset 312 and is followed by a zero byte.
    place(expected, 312, bytes("Hello\0", 6));
    EXPECT_EQ(raw, expected);
}

TEST(ClientData, CommonFieldsClearTheReservedBlockOfAReceivedRecord) {
    // The banner answers start from the client's own record.
    QByteArray received(1337, '\x5A');
    // Decoding 0x5A bytes gives a record whose every field holds junk, as a record taken from the
    // wire may.
    TClientData record = TClientData::decode(received);
    setCommonFields(record, TCafeKey::fromText(QStringLiteral("K")), TMacAdStr());
    const QByteArray raw = record.encode();
    // The 66 bytes from offset 16 up to the MAC at 82 are the reserved block, which
    // setCommonFields zeroes even when they arrived filled.
    EXPECT_EQ(raw.mid(16, 66), QByteArray(66, '\0'));
    EXPECT_EQ(raw.mid(12, 4), bytes("\x9A\x07\x00\x00", 4));
    EXPECT_EQ(raw.mid(246, 7), QByteArray("\x06"
                                          "4.1.16"));
}

TEST(ClientData, EveryFieldSitsAtItsOffsetAndReadsBack) {
    TClientData r;
    r.Key = TCafeKey::fromText(QStringLiteral("KEY"));
    r.Command = cmDirList;
    r.Info.Protocol = 0x01020304;
    r.Info.Reserved[65] = 'r';
    r.Info.Mac = TMacAdStr::fromText(QStringLiteral("AA-BB"));
    r.Info.Host = THostName::fromText(QStringLiteral("PC07"));
    r.Info.User = THostName::fromText(QStringLiteral("m\u00fcller")); // one ANSI byte for ü
    r.Info.Password = THostName::fromText(QStringLiteral("pw"));
    r.Info.WinUser = THostName::fromText(QStringLiteral("win"));
    r.Info.Status = TClientState(-2); // a state the list does not name travels as it is
    r.Info.StartTime = 1.5;
    r.Info.RemainTime = -1;
    r.Info.AccountType = atAnonLimited;
    r.Info.UsedTime = 0x11223344;
    r.Info.SendMode = smServer;
    r.Info.Version = TCafeKey::fromText(QStringLiteral("4.0.40"));
    r.Info.ResInt1 = 712;
    r.Info.ResInt2 = -5;
    r.Info.ExpireDate = 2.0;
    r.Info.Cost = -0.5;
    r.Info.ResStr = THostName::fromText(QStringLiteral("PC08"));
    r.Info.Data[0] = 'd';
    r.Info.Data[1024] = 'z';

    const QByteArray raw = r.encode();
    // Every field lies at a fixed offset, so the record is 1337 bytes whatever its texts hold.
    ASSERT_EQ(raw.size(), 1337);
    struct At {
        int offset;
        QByteArray bytes;
    };
    // Each row pairs a field's offset with its expected bytes; integers and doubles are
    // little-endian, so Status -2 appears as FE FF FF FF and RemainTime -1 as four FF bytes.
    const At table[] = {
        {0, QByteArray("\x03KEY")},
        {11, QByteArray("\x4C")}, // 76
        {12, bytes("\x04\x03\x02\x01", 4)},
        {81, QByteArray("r")},
        {82, QByteArray("\x05"
                        "AA-BB")},
        {100, QByteArray("\x04PC07")},
        {131, QByteArray("\x06m\xFCller")},
        {162, QByteArray("\x02pw")},
        {193, QByteArray("\x03win")},
        {224, QByteArray("\xFE\xFF\xFF\xFF")},
        {228, bytes("\x00\x00\x00\x00\x00\x00\xF8\x3F", 8)}, // 1.5
        {236, QByteArray("\xFF\xFF\xFF\xFF")},
        {240, QByteArray("\x08")},
        {241, QByteArray("\x44\x33\x22\x11")},
        {245, QByteArray("\x04")},
        {246, QByteArray("\x06"
                         "4.0.40")},
        {257, bytes("\xC8\x02\x00\x00", 4)},
        {261, QByteArray("\xFB\xFF\xFF\xFF")},
        {265, bytes("\x00\x00\x00\x00\x00\x00\x00\x40", 8)}, // 2.0
        {273, bytes("\x00\x00\x00\x00\x00\x00\xE0\xBF", 8)}, // -0.5
        {281, QByteArray("\x04PC08")},
        {312, QByteArray("d")},
        {1336, QByteArray("z")},
    };
    for (const At& at : table)
        EXPECT_EQ(raw.mid(at.offset, at.bytes.size()), at.bytes) << "offset " << at.offset;

    const TClientData back = TClientData::decode(raw);
    // Re-encoding the decoded record gives the same bytes, so for this record decode keeps every
    // byte, including the reserved block and Data.
    EXPECT_EQ(back.encode(), raw);
    EXPECT_EQ(back.Info.User.text(), QStringLiteral("m\u00fcller"));
    EXPECT_EQ(back.Info.Status, TClientState(-2));
    EXPECT_EQ(back.Info.AccountType, atAnonLimited);
    EXPECT_DOUBLE_EQ(back.Info.StartTime, 1.5);
}

TEST(ClientData, SafeDataBoundsAndCutsEveryShortString) {
    struct Case {
        const char* field;
        int offset;
        int declared;
        QByteArray wire; // length byte and characters as received
        QByteArray expected;
    };
    // Thirty 'H's fill a 30-character field with nothing to spare.
    const QByteArray full30(30, 'H');
    // Each case writes a length byte and characters at a field's offset, and expected is what
    // SafeData leaves. Lengths 200 and 31 on Host and ResStr drop to 30, and length 255 on the
    // 10-byte key drops to 10. A zero cuts the text, and length 11 on Version keeps its first 10
    // characters.
    const Case cases[] = {
        {"Host, length 200", 100, 30, QByteArray(1, char(200)) + full30, full30},
        {"Key, zero inside", 0, 10,
         bytes("\x05"
               "AB\0CD",
               6),
         "AB"},
        {"Key, length 255", 0, 10, QByteArray(1, char(255)) + "0123456789", "0123456789"},
        {"Mac, zero first", 82, 17,
         bytes("\x11\0"
               "0-1A",
               6),
         ""},
        {"User, exact", 131, 30,
         QByteArray("\x05"
                    "alice"),
         "alice"},
        {"Password, zero past length", 162, 30,
         bytes("\x02"
               "pw\0",
               4),
         "pw"},
        {"WinUser, length 0", 193, 30,
         QByteArray("\x00"
                    "junk",
                    5),
         ""},
        {"Version, length 11", 246, 10,
         QByteArray("\x0B"
                    "4.1.16abcde"),
         "4.1.16abcd"},
        {"ResStr, length 31", 281, 30, QByteArray(1, char(31)) + full30, full30},
    };
    for (const Case& c : cases) {
        QByteArray raw(1337, '\0');
        // What lies beyond the declared length belongs to the next field and must survive.
        raw.replace(c.offset, c.wire.size(), c.wire);
        // Saves the bytes past the field's declared area before the repair, so the test can check
        // that SafeData left them unchanged.
        const QByteArray after = raw.mid(c.offset + 1 + c.declared);
        SafeData(raw);
        // After the repair the length byte equals the length of the kept text.
        EXPECT_EQ(uchar(raw[c.offset]), c.expected.size()) << c.field;
        EXPECT_EQ(raw.mid(c.offset + 1, c.expected.size()), c.expected) << c.field;
        EXPECT_EQ(raw.mid(c.offset + 1 + c.declared), after) << c.field;
    }
}

TEST(ClientData, SafeDataLeavesOtherSizesAlone) {
    // A 100-byte buffer full of length-like bytes stays as it is, because it is not the record
    // size.
    QByteArray shortOne(100, char(200));
    SafeData(shortOne);
    EXPECT_EQ(shortOne, QByteArray(100, char(200)));
}

TEST(ClientData, ReadDatagramInflatesChecksSizeAndRepairs) {
    TClientData sent = builtRecord(cmPing);
    sent.Info.Host = THostName::fromText(QStringLiteral("PC01"));
    QByteArray plain = sent.encode();
    // UserAt is the user field's length byte; 200 exceeds the field, and "Bob" is followed by the
    // record's zero bytes.
    plain[TAddInfo::UserAt] = char(200); // an unterminated user name as a broken client sends it
    plain.replace(TAddInfo::UserAt + 1, 3, "Bob");

    struct Case {
        const char* what;
        QByteArray datagram;
        bool accepted;
    };
    // Compressed input must inflate to exactly 1337 bytes; one byte more or less is refused, like
    // a plain datagram one byte short, an empty one, or bytes that are no stream.
    const Case cases[] = {
        {"plain", plain, true},
        {"compressed", lanora::platform::zCompress(plain), true},
        {"plain, one byte short", plain.left(1336), false},
        {"compressed, one byte short", lanora::platform::zCompress(plain.left(1336)), false},
        {"compressed, one byte long", lanora::platform::zCompress(plain + 'x'), false},
        {"empty", QByteArray(), false},
        {"not a stream", QByteArray(40, 'x'), false},
    };
    for (const Case& c : cases) {
        // Returns no value for refused input, and a repaired record otherwise.
        const std::optional<TClientData> got = readDatagram(c.datagram);
        ASSERT_EQ(got.has_value(), c.accepted) << c.what;
        if (!got)
            continue;
        EXPECT_EQ(got->Command, cmPing) << c.what;
        EXPECT_EQ(got->Info.Host.text(), QStringLiteral("PC01")) << c.what;
        // Length 200 counts as 30: the three letters and the zero bytes that follow them,
        // cut at the first zero.
        EXPECT_EQ(got->Info.User.text(), QStringLiteral("Bob")) << c.what;
    }
}
