/*
 * Checks three file forms built around a restriction record. The config file is the encoded record
 * followed by a 4-byte little-endian trailer that holds the whole file size. restrictions.dat,
 * written into a given directory, holds the bare record. The application list is plain text with
 * one name per line. Writers and readers are run against a temporary home, and a file that is not
 * there reads back as no value rather than a default one.
 */
#include "net/restriction_files.h"

#include "support/files.h"
#include "support/temp_home.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::net;

namespace {

// Four bytes of v in little-endian order, the form used by the config trailer and the record's
// name count.
QByteArray le32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Encodes to the 179 fixed record bytes plus 31 for each of the two names, 241 in all, so a whole
// config file is 245 bytes.
TRestrictionRecord twoApps() {
    TRestrictionRecord rec;
    rec.General[3] = 1;
    rec.HiddenDrives = AllLettersMask;
    rec.AppRestrictions = true;
    rec.Apps = {TAppName::fromText(QStringLiteral("game.exe")),
                TAppName::fromText(QStringLiteral("chat.exe"))};
    return rec;
}

} // namespace

TEST(RestrictionFiles, ConfigFileIsCheckedAgainstItsTrailer) {
    const QByteArray body = twoApps().encode();
    ASSERT_EQ(body.size(), 179 + 2 * 31);
    // The trailer must equal the full file size, the record plus its own four bytes: 241 + 4 =
    // 245.
    const QByteArray good = body + le32(245);
    const auto read = decodeConfigFile(good);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, twoApps());

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // A trailer that matches the length is not enough. "trailer only" (4 bytes saying 4) and the
    // 104-byte case both agree with their own size, yet each is shorter than a 179-byte record
    // plus trailer.
    const Case refused[] = {
        {"wrong trailer", body + le32(244)},
        {"cut file", good.first(200)},
        {"trailer only", le32(4)},
        {"record without trailer", body.first(179)},
        {"shorter than record and trailer", body.first(100) + le32(104)},
        {"empty", {}},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(decodeConfigFile(c.bytes)) << c.what;
}

TEST(RestrictionFiles, ConfigFileWrittenAndReadBack) {
    test::TempHome home;
    const QString path = home.file(QStringLiteral("set.lnf"));
    ASSERT_TRUE(writeConfigFile(path, twoApps()));
    const QByteArray bytes = test::readAll(path);
    ASSERT_EQ(bytes.size(), 245);
    EXPECT_EQ(bytes.last(4), le32(245));
    EXPECT_EQ(readConfigFile(path), twoApps());
    // A file that cannot be read gives no record at all, not a default one.
    EXPECT_FALSE(readConfigFile(home.file(QStringLiteral("missing.lnf"))));
}

TEST(RestrictionFiles, RestrictionFileReplacesTheLastSet) {
    test::TempHome home;
    const QString path = home.file(QStringLiteral("restrictions.dat"));
    // writeRestrictionFile takes the directory and names the file itself; unlike the config file
    // it has no trailer, so its size is the bare record.
    ASSERT_TRUE(writeRestrictionFile(home.home(), twoApps()));
    EXPECT_EQ(test::readAll(path).size(), 179 + 2 * 31);

    TRestrictionRecord off = twoApps();
    off.AppRestrictions = false;
    // The second write must replace the file, not append to it. With restrictions off no names are
    // encoded, so the file shrinks to 179 bytes and the name count at offset 175 reads zero.
    ASSERT_TRUE(writeRestrictionFile(home.home(), off));
    const QByteArray bytes = test::readAll(path);
    ASSERT_EQ(bytes.size(), 179);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 175), 0);
}

TEST(RestrictionFiles, ApplicationListIsTrimmedLowerCaseAndUnique) {
    // Lines are split with the CR of CRLF dropped, then trimmed and lower-cased. Blank lines are
    // skipped, and a repeated name is removed while the first one keeps its place.
    EXPECT_EQ(parseAppList("  Game.EXE \r\n\r\nnotepad.exe\n   \ngame.exe\nCalc.exe"),
              (QStringList{QStringLiteral("game.exe"), QStringLiteral("notepad.exe"),
                           QStringLiteral("calc.exe")}));

    test::TempHome home;
    const QString path = home.file(QStringLiteral("apps.lnf"));
    const QStringList names{QStringLiteral("game.exe"), QStringLiteral("chat.exe")};
    ASSERT_TRUE(writeAppList(path, names));
    EXPECT_EQ(readAppList(path), names);
    EXPECT_FALSE(readAppList(home.file(QStringLiteral("missing.lnf"))));
}
