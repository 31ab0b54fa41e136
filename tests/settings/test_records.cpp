/*
 * Checks the fixed binary layouts that settings records take when encoded: texts as a length byte
 * plus a fixed field, 32-bit integers little-endian, and flags as single bytes. Each test encodes
 * a record, checks its size and the bytes at known offsets with two helpers, and, where decode
 * exists, round-trips it. decode refuses a buffer of the wrong size and then leaves the target as
 * it was.
 */
#include "settings/data_files.h"
#include "settings/records.h"

#include "support/temp_home.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace lanora::settings;

namespace {
// Little-endian signed 32-bit read at a byte offset; the caller keeps at + 4 within the buffer.
qint32 i32At(const QByteArray& b, int at) {
    return qFromLittleEndian<qint32>(b.constData() + at);
}
// The byte at `at` gives the length and the text follows it; mid stops at the buffer's end.
QByteArray shortStringAt(const QByteArray& b, int at) {
    return b.mid(at + 1, quint8(b[at]));
}
} // namespace

// The name takes a 256-byte field and the margins sit at 256 and 260. The font record starts at
// 264, with its name field first, integers at +76, +80 and +84 and a byte at +88, so 264 + 89 =
// 353.
TEST(Records, PrinterRecordLayoutWithItsFont) {
    TPrinterRecord r;
    r.Name = QStringLiteral("Front Desk");
    r.MarginX = 12;
    r.MarginY = -3;
    r.Font = {QStringLiteral("Arial"), 162, 9, 0x00FF00, 0x05};
    const QByteArray b = encode(r);
    ASSERT_EQ(b.size(), 353);
    EXPECT_EQ(shortStringAt(b, 0), QByteArray("Front Desk"));
    EXPECT_EQ(i32At(b, 256), 12);
    EXPECT_EQ(i32At(b, 260), -3);
    EXPECT_EQ(shortStringAt(b, 264), QByteArray("Arial"));
    EXPECT_EQ(i32At(b, 264 + 76), 162);
    EXPECT_EQ(i32At(b, 264 + 80), 9);
    EXPECT_EQ(i32At(b, 264 + 84), 0x00FF00);
    EXPECT_EQ(quint8(b[264 + 88]), 0x05);
    TPrinterRecord back;
    ASSERT_TRUE(decode(b, back));
    EXPECT_EQ(back, r);
}

// The first four bytes hold the record's own size, 781. Flag bytes sit at 4..7, with Active at 4
// and ShowReason3 at 7. Three 256-byte reason fields run from 8 to 775, BWEnabled is at 776 and
// BWidth at 777..780.
TEST(Records, FilterDataLayout) {
    TFilterData r;
    r.DataSize = 781;
    r.Active = true;
    r.ShowReason3 = true;
    r.Reason = QStringLiteral("one");
    r.Reason2 = QStringLiteral("two");
    r.Reason3 = QStringLiteral("three");
    r.BWEnabled = true;
    r.BWidth = -7;
    const QByteArray b = encode(r);
    ASSERT_EQ(b.size(), 781);
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData()), 781u);
    EXPECT_EQ(QByteArray(b.constData() + 4, 4), QByteArray("\x01\x00\x00\x01", 4));
    EXPECT_EQ(shortStringAt(b, 8), QByteArray("one"));
    EXPECT_EQ(shortStringAt(b, 264), QByteArray("two"));
    EXPECT_EQ(shortStringAt(b, 520), QByteArray("three"));
    EXPECT_EQ(quint8(b[776]), 1);
    EXPECT_EQ(i32At(b, 777), -7);
    TFilterData back;
    ASSERT_TRUE(decode(b, back));
    EXPECT_EQ(back, r);
}

// One byte per letter from C to Z, each holding its letter when selected and zero otherwise: C at
// 0, E at 2, Z at 23. letters() returns them upper-cased in order, and a refused input leaves the
// record unchanged.
TEST(Records, DirsHoldTheLettersOfTheSelectedDrives) {
    TDirs r;
    ASSERT_TRUE(r.setLetters(QStringLiteral("zcE")));
    const QByteArray b = encode(r);
    ASSERT_EQ(b.size(), 24);
    QByteArray expected(24, '\0');
    expected[0] = 'C';
    expected[2] = 'E';
    expected[23] = 'Z';
    EXPECT_EQ(b, expected);
    EXPECT_EQ(r.letters(), QStringLiteral("CEZ"));
    for (const char* bad : {"AB", "C:", "1"}) {
        TDirs d = r;
        EXPECT_FALSE(d.setLetters(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(d, r) << bad;
    }
}

// Four 256-byte text fields at 0, 256, 512 and 768, an unsigned size at 1024 and two flag bytes at
// 1028 and 1029, 1030 bytes in all.
TEST(Records, DownloadInfoLayout) {
    TDownloadInfo r{QStringLiteral("client.zip"),
                    QStringLiteral("http://x/y"),
                    QStringLiteral("ABC"),
                    QStringLiteral("4.1.16"),
                    123456,
                    true,
                    false};
    const QByteArray b = encode(r);
    ASSERT_EQ(b.size(), 1030);
    EXPECT_EQ(shortStringAt(b, 0), QByteArray("client.zip"));
    EXPECT_EQ(shortStringAt(b, 256), QByteArray("http://x/y"));
    EXPECT_EQ(shortStringAt(b, 512), QByteArray("ABC"));
    EXPECT_EQ(shortStringAt(b, 768), QByteArray("4.1.16"));
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 1024), 123456u);
    EXPECT_EQ(quint8(b[1028]), 1);
    EXPECT_EQ(quint8(b[1029]), 0);
}

// A byte, two integers at 1 and 5, a 256-byte name from 9 to 264, a byte at 265, an integer at 266
// and a byte at 270: 271 bytes.
TEST(Records, DialogFontLayout) {
    DialogFont f{204, 0x112233, -11, QStringLiteral("DejaVu Sans"), 2, 10, 0x03};
    const QByteArray b = encode(f);
    ASSERT_EQ(b.size(), 271);
    EXPECT_EQ(quint8(b[0]), 204);
    EXPECT_EQ(i32At(b, 1), 0x112233);
    EXPECT_EQ(i32At(b, 5), -11);
    EXPECT_EQ(shortStringAt(b, 9), QByteArray("DejaVu Sans"));
    EXPECT_EQ(quint8(b[265]), 2);
    EXPECT_EQ(i32At(b, 266), 10);
    EXPECT_EQ(quint8(b[270]), 0x03);
}

// The font record is 89 bytes, so 88 and 90 are both refused. Its name field holds 75 characters:
// a longer name is cut to 75, and a forged length byte of 200 still reads only 75.
TEST(Records, WrongSizesAreRefusedAndLongTextIsCut) {
    TFontInfo font{QStringLiteral("Keep"), 1, 2, 3, 4};
    const TFontInfo before = font;
    EXPECT_FALSE(decode(QByteArray(88, 'x'), font));
    EXPECT_FALSE(decode(QByteArray(90, 'x'), font));
    EXPECT_EQ(font, before);

    // Text longer than the field keeps the field's length, and a length byte that claims
    // more than the field holds reads only the field.
    TFontInfo longName;
    longName.FontName = QString(100, QLatin1Char('n'));
    QByteArray b = encode(longName);
    EXPECT_EQ(quint8(b[0]), 75);
    b[0] = char(200);
    TFontInfo back;
    ASSERT_TRUE(decode(b, back));
    EXPECT_EQ(back.FontName, QString(75, QLatin1Char('n')));
}

// No file gives an empty optional. One appended byte makes the file a size other than the
// record's, so it is ignored in the same way.
TEST(DataFiles, DialogFontFileOfAnotherSizeIsIgnored) {
    lanora::test::TempHome home;
    EXPECT_FALSE(readDialogFont(home.home()));
    const DialogFont f{0, 1, 2, QStringLiteral("Sans"), 1, 9, 1};
    ASSERT_TRUE(writeDialogFont(home.home(), f));
    EXPECT_EQ(readDialogFont(home.home()), f);

    QFile file(home.file(QStringLiteral("Data/Font.dat")));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    EXPECT_FALSE(readDialogFont(home.home()));
}
