#include "sync/folder_key.h"

#include <gtest/gtest.h>

namespace lanora::sync {
namespace {

TEST(FolderKey, IsTheMd5OfTheWholeUtf16LePathInUpperCaseHex) {
    // Digests worked out independently of the program.
    EXPECT_EQ(FolderKey(QStringLiteral("C:\\")),
              QStringLiteral("14A021895430EBDAB236174682A0C1BC"));
    EXPECT_EQ(FolderKey(QStringLiteral("/srv/games/")),
              QStringLiteral("922A43B65D8A992DCD5A0916EC03289D"));
}

TEST(FolderKey, PathsOfOneLengthAgreeingInTheirFirstHalfGetDifferentKeys) {
    // Same length, same first half: a digest over half of the bytes would take them for one.
    const QString a = QStringLiteral("/srv/games/aaaaaa/");
    const QString b = QStringLiteral("/srv/games/bbbbbb/");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.left(a.size() / 2), b.left(b.size() / 2));
    EXPECT_NE(FolderKey(a), FolderKey(b));
}

} // namespace
} // namespace lanora::sync
