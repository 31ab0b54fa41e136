/*
 * Pins the byte layout of an encoded restriction record and how decoding copes with short or
 * inconsistent input. The fixed part is 179 bytes: three flag arrays, two 64-bit drive masks,
 * single-byte flags and a little-endian name count at offset 175. When application restrictions
 * are on, each name follows in a 31-byte slot holding a length byte and its text. Decoding reads
 * missing bytes as zero and takes no more names than the count allows or the stream holds whole.
 */
#include "net/restriction_record.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace lanora::net;

namespace {

TAppName app(const char* name) {
    return TAppName::fromText(QString::fromLatin1(name));
}

// Sets scattered elements of the three arrays, so their offsets can be checked in the encoding.
// PreventedDrives carries only drive C, bit 'C' - 'A' = 2, value 4.
TRestrictionRecord sampleRecord() {
    TRestrictionRecord rec;
    rec.InternetExplorer[0] = 1;
    rec.InternetExplorer[58] = 1;
    rec.ControlPanel[0] = 1;
    rec.ControlPanel[66] = 1;
    rec.General[29] = 1;
    rec.HiddenDrives = AllDrivesMask;
    rec.PreventedDrives = quint64(1) << ('C' - 'A');
    rec.Reboot = true;
    rec.AppRestrictions = true;
    rec.Apps = {app("notepad.exe"), app("calc.exe")};
    return rec;
}

// A record stream claiming `count` names, followed by `names` whole names.
QByteArray streamWithCount(qint32 count, int names) {
    TRestrictionRecord rec;
    rec.AppRestrictions = true;
    for (int i = 0; i < names; ++i)
        rec.Apps.append(app("game.exe"));
    QByteArray bytes = rec.encode();
    // Overwrites only the count field and leaves the encoded names as they are, so the count and
    // the names present can disagree.
    qToLittleEndian(count, bytes.data() + TRestrictionRecord::AppCountAt);
    return bytes;
}

} // namespace

TEST(RestrictionRecord, NamesTravelAfterTheRecordAtTheirOffsets) {
    const TRestrictionRecord rec = sampleRecord();
    const QByteArray bytes = rec.encode();
    // 179 fixed bytes plus two 31-byte name slots: 241.
    ASSERT_EQ(bytes.size(), 179 + 2 * 31);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[58], 1);
    // ControlPanel starts right after InternetExplorer's index 58, at byte 59. General[29] lands
    // at 155, so General starts at 126, and byte 126 stays zero.
    EXPECT_EQ(bytes[59], 1);
    EXPECT_EQ(bytes[125], 1);
    EXPECT_EQ(bytes[126], 0);
    EXPECT_EQ(bytes[155], 1);
    // HiddenDrives at 156 holds AllDrivesMask, 2^27 - 1; PreventedDrives at 164 holds only drive
    // C's bit. Byte 172 stays zero, while the two flags set by sampleRecord show as ones at 173
    // and 174.
    EXPECT_EQ(qFromLittleEndian<quint64>(bytes.constData() + 156), 134217727u);
    EXPECT_EQ(qFromLittleEndian<quint64>(bytes.constData() + 164), 4u);
    EXPECT_EQ(bytes[172], 0);
    EXPECT_EQ(bytes[173], 1);
    EXPECT_EQ(bytes[174], 1);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 175), 2);
    // Each name slot is a length byte followed by the text. The second slot starts at 179 + 31 =
    // 210, whatever the first name's length.
    EXPECT_EQ(bytes.mid(179, 12), QByteArray("\x0bnotepad.exe"));
    EXPECT_EQ(bytes.mid(210, 9), QByteArray("\x08"
                                            "calc.exe"));

    EXPECT_EQ(TRestrictionRecord::decode(bytes), rec);
}

TEST(RestrictionRecord, WithoutApplicationRestrictionsNoNamesAreSent) {
    TRestrictionRecord rec = sampleRecord();
    rec.AppRestrictions = false;
    const QByteArray bytes = rec.encode();
    // With AppRestrictions off, no names are encoded and the count reads zero, even though the
    // record still lists two.
    ASSERT_EQ(bytes.size(), 179);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 175), 0);
    EXPECT_TRUE(TRestrictionRecord::decode(bytes).Apps.isEmpty());
}

TEST(RestrictionRecord, NamesReadAreBoundedByTheBytesPresent) {
    struct Case {
        qint32 count;
        int namesPresent;
        qsizetype cutBytes; // taken off the end of the stream
        qsizetype namesRead;
    };
    // The names read are the smaller of the count and the whole names present, and none for a
    // negative count. For example, cutting 10 bytes off three 31-byte slots leaves two whole ones,
    // so a count of 3 yields 2.
    const Case cases[] = {
        {1000, 2, 0, 2}, {-5, 2, 0, 0},
        {1, 2, 0, 1},    {3, 3, 10, 2}, // the last name is cut: only whole names count
        {2, 2, 0, 2},
    };
    for (const Case& c : cases) {
        QByteArray bytes = streamWithCount(c.count, c.namesPresent);
        bytes.chop(c.cutBytes);
        const TRestrictionRecord rec = TRestrictionRecord::decode(bytes);
        EXPECT_EQ(rec.Apps.size(), c.namesRead) << "count " << c.count;
        for (const TAppName& name : rec.Apps)
            EXPECT_EQ(name, app("game.exe"));
    }
}

TEST(RestrictionRecord, MissingBytesReadAsZero) {
    const QByteArray full = sampleRecord().encode();
    TRestrictionRecord expected;
    expected.InternetExplorer = sampleRecord().InternetExplorer;
    expected.ControlPanel[0] = 1;
    // Sixty bytes cover InternetExplorer (bytes 0 to 58) and ControlPanel[0] at 59; everything
    // past them decodes as zero, and an empty input gives a default record.
    EXPECT_EQ(TRestrictionRecord::decode(full.first(60)), expected);
    EXPECT_EQ(TRestrictionRecord::decode({}), TRestrictionRecord{});
}

TEST(RestrictionRecord, DriveMasks) {
    // AllDrivesMask is 2^27 - 1: the letters mask plus the bit at AllDrivesBit.
    EXPECT_EQ(AllDrivesMask, 134217727u);
    EXPECT_EQ(AllDrivesMask, AllLettersMask | (quint64(1) << AllDrivesBit));
    // Holds for 67108863 (2^26 - 1) but not when the all-drives bit is added, when the lowest bit
    // is missing, or for zero.
    EXPECT_TRUE(isAllLetters(67108863));
    EXPECT_FALSE(isAllLetters(134217727));
    EXPECT_FALSE(isAllLetters(67108863 >> 1));
    EXPECT_FALSE(isAllLetters(0));
}
