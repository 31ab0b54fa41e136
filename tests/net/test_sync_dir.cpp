/*
 * Pins the fixed 4742-byte little-endian layout of a TSyncDir record. It holds two UTF-16 path
 * fields of 2050 bytes each, then 64-bit sizes and times, single-byte flags, arrays of 32- and
 * 64-bit numbers, and two length-prefixed text slots of 256 bytes each, and it ends with a 32-bit
 * version mark. The round trip of every field, the offset checks and the decoding of cut or
 * over-long input together show that encode and decode agree on this layout.
 */
#include "net/tcp_sync_records.h"

#include "support/text.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace lanora::net {
namespace {

using test::s;

// Reads a T stored little-endian at offset, whatever the host byte order.
template <typename T> T at(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// Gives every field a distinct non-default value, including non-ASCII path text and extreme
// numbers, so a field that encode drops or misplaces shows in the round trip.
TSyncDir everyFieldSet() {
    TSyncDir e;
    e.localDir = s("/srv/spiele/Größe.exe");
    e.remoteDir = s("C:\\Spiele\\Größe.exe");
    e.iSize = 0x0102030405060708;
    e.iSum = -2;
    e.crzaman = 0x1112131415161718;
    e.zaman = 0x2122232425262728;
    e.file_attr = 0x31323334;
    e.quit = true;
    e.isFolder = true;
    e.iType = stShortcut;
    e.bTerminate = true;
    e.bCreateShortcut = true;
    e.b = {true, false, true, false, true};
    e.c = {1, 2, 3, 4, 0xFFFFFFFF};
    e.a = {-1, 2, 3, 4, 0x7FFFFFFFFFFFFFFF};
    e.i = {-5, 6, 7, 8, 9};
    e.info = "info";
    e.sum = s("0123456789ABCDEF0123456789ABCDEF");
    e.d_ver = SyncVersionMark;
    return e;
}

TEST(TSyncDir, EveryFieldSurvivesEncodeAndDecode) {
    const TSyncDir e = everyFieldSet();
    const QByteArray bytes = e.encode();
    ASSERT_EQ(bytes.size(), 4742);
    EXPECT_EQ(TSyncDir::decode(bytes), e);
}

TEST(TSyncDir, FieldsLieAtTheirOffsetsLittleEndian) {
    const QByteArray bytes = everyFieldSet().encode();
    // Paths are stored as UTF-16 code units. 'ß' is the 16th character of the local path, at byte
    // 2 * 15, and the terminating zero follows its 21 characters.
    EXPECT_EQ(at<quint16>(bytes, 0), u'/');
    EXPECT_EQ(at<quint16>(bytes, 2 * 15), u'ß');
    EXPECT_EQ(at<quint16>(bytes, 2 * 21), 0); // the path's terminating zero
    // remoteDir starts at byte 2050, so each path field spans 1025 code units.
    EXPECT_EQ(at<quint16>(bytes, 2050), u'C');
    EXPECT_EQ(at<qint64>(bytes, 4100), 0x0102030405060708);
    EXPECT_EQ(at<qint64>(bytes, 4108), -2);
    // FILETIMEs: the low half first.
    EXPECT_EQ(at<quint32>(bytes, 4116), 0x15161718u);
    EXPECT_EQ(at<quint32>(bytes, 4120), 0x11121314u);
    EXPECT_EQ(at<quint64>(bytes, 4124), 0x2122232425262728u);
    EXPECT_EQ(at<quint32>(bytes, 4132), 0x31323334u);
    // Ten single bytes in field order: the flags from quit on, iType, and the five-entry bool
    // array.
    EXPECT_EQ(QByteArray(bytes.constData() + 4136, 10), QByteArray("\1\1\2\1\1\1\0\1\0\1", 10));
    // The 32-bit array starts at 4146, so its fifth entry lies at 4146 + 4 * 4. The 64-bit array
    // starts at 4166, so its fifth lies at 4166 + 8 * 4.
    EXPECT_EQ(at<quint32>(bytes, 4146 + 16), 0xFFFFFFFFu);
    EXPECT_EQ(at<qint64>(bytes, 4166), -1);
    EXPECT_EQ(at<qint64>(bytes, 4166 + 32), 0x7FFFFFFFFFFFFFFF);
    EXPECT_EQ(at<qint32>(bytes, 4206), -5);
    EXPECT_EQ(at<qint32>(bytes, 4206 + 16), 9);
    // Each text slot is a length byte followed by the bytes: info sits at 4226, and sum starts 256
    // bytes later at 4482.
    EXPECT_EQ(bytes.mid(4226, 5), QByteArray("\4info"));
    EXPECT_EQ(bytes.mid(4482, 33), QByteArray("\x20") + "0123456789ABCDEF0123456789ABCDEF");
    // SyncVersionMark encodes as 1247 in the last four bytes, 4738 to 4741.
    EXPECT_EQ(at<qint32>(bytes, 4738), 1247);
}

TEST(TSyncDir, LongPathsAreCutBeforeTheirZeroAndShortPiecesReadAsZero) {
    TSyncDir e;
    // 1100 characters do not fit: 1024 are kept, and the 1025th code unit holds the terminating
    // zero.
    e.localDir = QString(1100, u'a');
    const QByteArray bytes = e.encode();
    EXPECT_EQ(at<quint16>(bytes, 2 * 1023), u'a');
    EXPECT_EQ(at<quint16>(bytes, 2 * 1024), 0);
    EXPECT_EQ(TSyncDir::decode(bytes).localDir, QString(1024, u'a'));

    const TSyncDir whole = everyFieldSet();
    // 4108 bytes end right after iSize, so every later field decodes as zero or empty.
    const TSyncDir cut = TSyncDir::decode(whole.encode().first(4108));
    EXPECT_EQ(cut.localDir, whole.localDir);
    EXPECT_EQ(cut.iSize, whole.iSize);
    EXPECT_EQ(cut.zaman, 0u);
    EXPECT_TRUE(cut.sum.isEmpty());
    EXPECT_EQ(cut.d_ver, 0);
}

} // namespace
} // namespace lanora::net
