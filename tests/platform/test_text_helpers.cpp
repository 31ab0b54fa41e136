/*
 * Checks small platform helpers through their public functions: version strings compared as text,
 * zlib compression with inflation bounded by an output limit, conversion between the selected ANSI
 * code page and Unicode or UTF-16LE, and mapping relative paths onto one spelling under a home
 * folder. The code page is shared state set through the static AnsiCodePage::select, so the
 * Turkish test selects Windows-1252 again before it ends.
 */
#include "platform/ansi.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "platform/zlib.h"

#include <gtest/gtest.h>

#include <random>

using namespace lanora::platform;

TEST(Version, ComparedAsTextNotNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // The expected signs hold only for a text comparison. "10.0" sorts below "2.1.28 se" because
    // '1' comes before '2', and "3.3" sorts below "3.3.09" because it is a prefix of it.
    const Case cases[] = {
        {"4.0.40", "4.0.37", 1}, {"10.0", "2.1.28 se", -1}, {"3.3", "3.3.09", -1},
        {"1.2", "1.1.15", 1},    {"4.1.16", "4.1.16", 0},   {"2.1.27", "2.1.28 se", -1},
    };
    for (const Case& c : cases) {
        const int r = compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Only the sign is compared, folded to -1, 0 or 1 by (r > 0) - (r < 0), so a result of any
        // magnitude passes.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Zlib, RoundTripAndZlibHeader) {
    const QByteArray data(1337, 'x');
    const QByteArray z = zCompress(data);
    ASSERT_GE(z.size(), 2);
    EXPECT_EQ(uchar(z[0]), 0x78); // zlib stream, no length prefix
    // The second argument is the largest output allowed. Here it equals the 1337-byte input, so
    // reaching the limit exactly is accepted.
    EXPECT_EQ(zInflate(z, 1337), data);
}

TEST(Zlib, InflateRefusesOutputBeyondTheLimit) {
    // Ten MiB of zeros compress to under 20000 bytes. The small input would expand far past 1337
    // bytes, and zInflate gives no value instead of that output.
    const QByteArray bomb = zCompress(QByteArray(10 * 1024 * 1024, '\0'));
    EXPECT_LT(bomb.size(), 20000);
    EXPECT_FALSE(zInflate(bomb, 1337).has_value());
    // An output of 1338 bytes against a limit of 1337 is refused outright, not cut short.
    EXPECT_FALSE(zInflate(zCompress(QByteArray(1338, 'a')), 1337).has_value());
}

TEST(Zlib, GarbageAndTruncatedStreamsGiveNothing) {
    const QByteArray z = zCompress(QByteArray(500, 'q'));
    // Dropping the last 3 bytes removes the stream's end, so an incomplete stream yields nothing
    // rather than a partial result.
    EXPECT_FALSE(zInflate(z.left(z.size() - 3), 4096).has_value());
    EXPECT_FALSE(zInflate(QByteArray("not zlib at all"), 4096).has_value());
    EXPECT_FALSE(zInflate(QByteArray(), 4096).has_value());
    // The fixed seed 7 makes the 2000 random inputs the same on every run. Every odd-numbered
    // input starts with the two bytes of a zlib header.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        QByteArray junk(int(rng() % 64), '\0');
        for (char& c : junk)
            c = char(rng());
        if (i % 2)
            junk.prepend("\x78\x9c");
        const auto out = zInflate(junk, 1337);
        // Random bytes can happen to decode, and then only the output limit is checked.
        if (out) {
            EXPECT_LE(out->size(), 1337);
        }
    }
}

TEST(Ansi, Windows1252AndUtf16) {
    // In Windows-1252, byte 0x80 is the euro sign and 0xE9 is é.
    ASSERT_TRUE(AnsiCodePage::select(QStringLiteral("WINDOWS-1252")));
    EXPECT_EQ(fromAnsi("\x80\xE9"), QString::fromUtf8("€é"));
    EXPECT_EQ(toAnsi(QString::fromUtf8("€é")), QByteArray("\x80\xE9"));
    // A character the code page lacks becomes '?'.
    EXPECT_EQ(toAnsi(QString::fromUtf8("漢")), QByteArray("?"));
    EXPECT_EQ(fromAnsi("\x81").at(0).unicode(), 0x81); // undefined byte keeps its value
    // The second argument counts UTF-16 units including the terminating zero. "TL" with 3 gives T,
    // L and NUL in 6 bytes; "abcdef" is cut to two characters so that the zero still fits.
    EXPECT_EQ(toUtf16Le(QStringLiteral("TL"), 3), QByteArray("T\0L\0\0\0", 6));
    EXPECT_EQ(toUtf16Le(QStringLiteral("abcdef"), 3), QByteArray("a\0b\0\0\0", 6));
    // Reading stops at the first zero unit, so the x after it is dropped.
    EXPECT_EQ(fromUtf16Le(QByteArray("T\0L\0\0\0x\0", 8)), QStringLiteral("TL"));
}

TEST(Ansi, TurkishCodePage) {
    ASSERT_TRUE(AnsiCodePage::select(QStringLiteral("WINDOWS-1254")));
    EXPECT_EQ(AnsiCodePage::byteOf(QChar(0x0130)), 0xDD); // İ
    // UTF-8 and an unknown name are both refused by select.
    EXPECT_FALSE(AnsiCodePage::select(QStringLiteral("UTF-8")));
    EXPECT_FALSE(AnsiCodePage::select(QStringLiteral("NO-SUCH-PAGE")));
    // Restores the page that the other tests expect.
    ASSERT_TRUE(AnsiCodePage::select(QStringLiteral("WINDOWS-1252")));
}

TEST(Paths, OneSpellingPerFolder) {
    const HomeFolder home(QStringLiteral("/srv/lanora"));
    // Folder names match regardless of case and come out in one spelling, Data and Db, and
    // backslashes become slashes. A bare file name stays directly under the home folder.
    EXPECT_EQ(home.file(QStringLiteral("Data\\Data.ini")),
              QStringLiteral("/srv/lanora/Data/Data.ini"));
    EXPECT_EQ(home.file(QStringLiteral("data\\dbup.ini")),
              QStringLiteral("/srv/lanora/Data/dbup.ini"));
    EXPECT_EQ(home.file(QStringLiteral("DB/x.db")), QStringLiteral("/srv/lanora/Db/x.db"));
    EXPECT_EQ(home.file(QStringLiteral("Error.log")), QStringLiteral("/srv/lanora/Error.log"));
}
