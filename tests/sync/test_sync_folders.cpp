/*
 * Checks the rules for which server folders may be published and how paths map onto the PC.
 * folderRefusal runs against a table of accepted and refused folders, some reached through links,
 * and against the holding folders of this machine; then come the replacement of the leading root
 * by remotePathOf and the separator and folder-name helpers.
 */
#include "sync/sync_folders.h"

#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lanora::sync {
namespace {

using test::s;

// A scratch folder in the temporary folder: a folder below /tmp may be mirrored.
class ScratchFolder : public ::testing::Test {
protected:
    // Builds a home with its Data folder, a publishable games tree and two links, one into the
    // home and one to /etc, so refusals are also checked through links.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(root()).mkpath(QStringLiteral("home/Data")));
        ASSERT_TRUE(QDir(root()).mkpath(QStringLiteral("games/racing")));
        ASSERT_TRUE(QFile::link(root() + QStringLiteral("/home"),
                                root() + QStringLiteral("/link-to-home")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), root() + QStringLiteral("/link-to-etc")));
    }
    QString root() const { return dir_.path(); }

    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/sync-folders-XXXXXX")};
};

TEST_F(ScratchFolder, FoldersThatMustNotBePublishedAreRefusedWithTheirReason) {
    const QString home = root() + QStringLiteral("/home");
    const QString games = s("C:\\Games\\");
    const struct {
        QString local;
        QString remote;
        const char* reason; // part of the refusal; "" when the folder is accepted
    } cases[] = {
        {root() + QStringLiteral("/games"), games, ""},
        {root() + QStringLiteral("/games/racing/"), s("D:\\Racing"), ""},
        {root() + QStringLiteral("/missing"), games, "does not exist"},
        {QString(), games, "does not exist"},
        {s("/"), games, "root folder"},
        {s("/etc"), games, "System folders"},
        {s("/usr/share"), games, "System folders"},
        {s("/proc/self"), games, "System folders"},
        {s("/tmp"), games, "holds other folders"},
        {s("/var/"), games, "System folders"},
        {root() + QStringLiteral("/link-to-etc"), games, "System folders"},
        {s("/home"), games, "holds other folders"},
        {home, games, "own folder"},
        {home + QStringLiteral("/Data"), games, "own folder"},
        {root(), games, "own folder"},
        {root() + QStringLiteral("/link-to-home/"), games, "own folder"},
        {root() + QStringLiteral("/games"), s("C:\\"), "below a drive"},
        {root() + QStringLiteral("/games"), s("C:"), "below a drive"},
        {root() + QStringLiteral("/games"), QString(), "below a drive"},
    };
    for (const auto& c : cases) {
        // An empty reason expects no refusal; otherwise the refusal text must contain the reason,
        // whatever else it says.
        const QString refusal = folderRefusal(c.local, c.remote, home);
        if (*c.reason == 0)
            EXPECT_TRUE(refusal.isEmpty()) << qPrintable(c.local) << ": " << qPrintable(refusal);
        else
            EXPECT_TRUE(refusal.contains(QLatin1String(c.reason)))
                << qPrintable(c.local) << " -> '" << qPrintable(refusal) << "'";
    }
}

TEST(SyncFolders, OnlyTheHoldingFolderItselfIsRefusedNotAFolderBelowIt) {
    for (const char* holding : {"/home", "/opt", "/srv", "/mnt", "/media", "/tmp"}) {
        const QDir dir(QString::fromLatin1(holding));
        // Holding folders absent on this machine are passed over; the home lies under /nowhere, so
        // the own-folder rule never applies here.
        if (!dir.exists())
            continue;
        EXPECT_FALSE(folderRefusal(dir.path(), s("C:\\Games\\"), s("/nowhere/home")).isEmpty())
            << holding;
        const QStringList below = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Links are passed over, since one could lead to a system folder and be refused for that.
        if (!below.isEmpty() && !QFileInfo(dir.filePath(below.first())).isSymLink()) {
            EXPECT_EQ(
                folderRefusal(dir.filePath(below.first()), s("C:\\Games\\"), s("/nowhere/home")),
                QString())
                << holding;
        }
    }
}

TEST(SyncFolders, RemotePathReplacesOnlyTheLeadingRoot) {
    const struct {
        const char* local;
        const char* remote;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/data/games/", "C:\\Games\\", "/data/games/setup.exe", "C:\\Games\\setup.exe"},
        {"/data/games", "C:\\Games", "/data/games/a/b.dat", "C:\\Games\\a\\b.dat"},
        // a nested folder that repeats the root's path keeps it
        {"/data/games/", "C:\\Games\\", "/data/games/data/games/x.pak",
         "C:\\Games\\data\\games\\x.pak"},
        {"/data/games/", "C:\\Games\\", "/data/games/old/data/games/x.pak",
         "C:\\Games\\old\\data\\games\\x.pak"},
        {"/data/games/", "C:\\Games\\", "/data/games/games/", "C:\\Games\\games\\"},
        {"/data/games/", "C:\\Games\\", "/data/games", "C:\\Games\\"},
        {"/data/games/", "C:\\Games\\", "/data/gamesX/a", ""},
        {"/data/games/", "C:\\Games\\", "/other/data/games/a", ""},
    };
    // The local root must lead the path and end at a separator: "/data/gamesX/a" and
    // "/other/data/games/a" give an empty result, while later repeats of the root are kept and
    // slashes become backslashes.
    for (const auto& c : cases)
        EXPECT_EQ(remotePathOf(s(c.local), s(c.remote), s(c.path)), s(c.expected)) << c.path;
}

TEST(SyncFolders, SeparatorsAndFolderNames) {
    // Adding a separator twice changes nothing, and folderName gives the last segment with or
    // without a trailing slash.
    EXPECT_EQ(withLocalSeparator(s("/srv/games")), s("/srv/games/"));
    EXPECT_EQ(withLocalSeparator(s("/srv/games/")), s("/srv/games/"));
    EXPECT_EQ(withRemoteSeparator(s("C:\\Games")), s("C:\\Games\\"));
    EXPECT_EQ(withRemoteSeparator(s("C:\\Games\\")), s("C:\\Games\\"));
    EXPECT_EQ(folderName(s("/srv/games/")), s("games"));
    EXPECT_EQ(folderName(s("/srv/games")), s("games"));
    EXPECT_EQ(folderName(s("/srv/")), s("srv"));
}

} // namespace
} // namespace lanora::sync
